#include "windows/editor/editorfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "document/encoding.h"
#include "platform/cp932.h"

QString toCrLfLineEnds(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 16);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\r\n");
            if (i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

LineEnds detectLineEnds(const QByteArray& bytes, TextEncoding encoding) {
    // CR and LF are never part of a two-byte character in either encoding.
    qsizetype lf = 0, other = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c == '\n') {
            ++lf;
        } else if (c == '\r') {
            ++other;
            if (i + 1 < n && bytes[i + 1] == '\n') ++i;
        }
    }
    const bool lfOnly = other == 0 && (lf > 0 || encoding == TextEncoding::Utf8);
    return lfOnly ? LineEnds::Lf : LineEnds::CrLf;
}

TextFileFormat detectFormat(const QByteArray& bytes) {
    TextFileFormat format;
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    format.encoding = encoding::detect(view);
    format.bom = encoding::hasUtf8Bom(view);
    format.lineEnds = detectLineEnds(bytes, format.encoding);
    return format;
}

QByteArray encodeText(const QString& text, const TextFileFormat& format, bool* ok) {
    QString body = text;
    if (format.lineEnds == LineEnds::Lf) body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (format.encoding == TextEncoding::Cp932) return cp932::encode(body, ok);
    if (ok) *ok = true;
    QByteArray out;
    if (format.bom) out = QByteArray(encoding::kUtf8Bom.data(), encoding::kUtf8Bom.size());
    return out + body.toUtf8();
}

std::optional<QString> readPlainTextFile(const QString& path, QString* error,
                                         TextFileFormat* format) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = f.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error) *error = f.errorString();
        return std::nullopt;
    }
    const TextFileFormat read = detectFormat(bytes);
    if (format) *format = read;
    if (read.encoding == TextEncoding::Utf8) {
        std::string_view body(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        if (read.bom) body.remove_prefix(encoding::kUtf8Bom.size());
        return toCrLfLineEnds(encoding::decodeUtf8(body));
    }
    return toCrLfLineEnds(cp932::decode(bytes));
}

bool createEmptyFile(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    f.close();
    return true;
}

bool writeFileReplacing(const QString& path, const QByteArray& bytes, QString* error) {
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        if (error) *error = QStringLiteral("通常のファイルではありません。");
        return false;
    }
    QSaveFile f(path);
    // Unbuffered, so that a full disk fails the write itself: a buffered tail that fails to
    // flush inside commit() is not reported by it, and the old file would be replaced by a
    // short one.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (error) *error = f.errorString();
        return false;
    }
    if (f.write(bytes) != bytes.size()) {
        if (error) *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}
