#include "windows/editor/editorfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

std::optional<QString> readPlainTextFile(const QString& path, QString* error) {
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
