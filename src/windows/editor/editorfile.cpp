/*
 * Turns a file's bytes into the edit box's text and back. Reading measures the raw bytes against
 * the box's limits, detects encoding, byte-order mark and line ends, then decodes the body and
 * keeps the result with path and stamp in a shared origin. Encoding hands that origin's text back
 * to the encoder, and after a write a new origin is built from the written bytes, so the next save
 * starts from what is on disk. Clipboard text goes through the same line measurement, counted in
 * characters.
 */
#include "windows/editor/editorfile.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>

#include "document/encoding.h"
#include "platform/cp932.h"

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
    // A single CR anywhere rules out LF: "a\nb\r\n" counts lf 1 and other 1, so it is CR LF. With
    // no line end at all, UTF-8 gives LF and code page 932 gives CR LF.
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

namespace {

const QString kCannotRead = QStringLiteral("を読み込めませんでした。");
const QString kLineTooLong =
    QStringLiteral("は１行が長すぎるため、編集画面に表示できません。（１行 %1 バイトまで）");
const QString kTooManyLines =
    QStringLiteral("は行数が多すぎるため、編集画面に表示できません。（%1 行まで）");

const QString kClipboardLineTooLong = QStringLiteral(
    "クリップボードの内容は１行が長すぎるため、編集画面に表示できません。（１行 %1 文字まで）");
const QString kClipboardTooManyLines = QStringLiteral(
    "クリップボードの内容は行数が多すぎるため、編集画面に表示できません。（%1 行まで）");

// Past this the text would not fit a QString.
constexpr std::int64_t kMaxFileBytes = std::int64_t{1} << 30;

struct LineShape {
    // Starts at 1 because what follows the last line end is a line even when empty: "ab\r\n" gives
    // 2 lines with longest 2, and empty input gives 1 and 0.
    qsizetype lines = 1;
    qsizetype longest = 0;
};

// Lines end at CR LF, a lone CR or a lone LF, as the edit box breaks them.
template <typename Char>
LineShape shapeOf(const Char* data, qsizetype n) {
    LineShape shape;
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (data[i] != u'\r' && data[i] != u'\n') continue;
        shape.longest = std::max(shape.longest, i - start);
        // Steps over the LF of a pair, which would otherwise count as a second line end.
        if (data[i] == u'\r' && i + 1 < n && data[i + 1] == u'\n') ++i;
        ++shape.lines;
        start = i + 1;
    }
    shape.longest = std::max(shape.longest, n - start);
    return shape;
}

std::string_view bodyOf(const QByteArray& bytes, const TextFileFormat& format) {
    std::string_view body(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // The mark is taken off here so that it does not become part of the text; encodeText puts it
    // back from format.bom.
    if (format.bom && body.starts_with(encoding::kUtf8Bom))
        body.remove_prefix(encoding::kUtf8Bom.size());
    return body;
}

LineEnd newLineEnd(const TextFileFormat& format) {
    return format.lineEnds == LineEnds::Lf ? LineEnd::Lf : LineEnd::CrLf;
}

}  // namespace

QByteArray encodeText(const QString& text, const TextFileFormat& format, bool* ok) {
    bool unencodable = false;
    // Points into the origin that format keeps alive during the call; null for a new text, which
    // has nothing to carry over.
    const CarriedText* original = format.origin ? &format.origin->read : nullptr;
    QByteArray out;
    if (format.encoding == TextEncoding::Utf8 && format.bom)
        out = QByteArray(encoding::kUtf8Bom.data(), encoding::kUtf8Bom.size());
    out += encodeCarrying(text, format.encoding, newLineEnd(format), original, &unencodable);
    // The bytes are returned even when characters were lost, so a caller that must not lose any
    // has to check ok before writing them.
    if (ok) *ok = !unencodable;
    return out;
}

TextFileFormat writtenFormat(const QString& path, const QByteArray& bytes,
                             const TextFileFormat& format) {
    TextFileFormat written = format;
    auto origin = std::make_shared<TextOrigin>();
    origin->path = QFileInfo(path).absoluteFilePath();
    origin->stamp = fileStamp(path).value_or(FileStamp{});
    origin->read = decodeCarrying(bodyOf(bytes, format), format.encoding);
    written.origin = std::move(origin);
    return written;
}

std::optional<QString> readPlainTextFile(const QString& path, QString* error,
                                         TextFileFormat* format) {
    QString reason;
    ReadRefusal refusal = ReadRefusal::None;
    std::optional<FileBytes> file = readRegularFile(path, kMaxFileBytes, &reason, &refusal);
    auto refuse = [&](const QString& message) {
        if (error) *error = message;
        return std::nullopt;
    };
    if (!file) {
        if (refusal == ReadRefusal::NotRegular) return refuse(reason);
        return refuse(path + kCannotRead + QStringLiteral("\r\n") + reason);
    }
    // A character takes at least a byte: counted in bytes, a line is never longer than its
    // characters, and a file the box cannot show is refused before it is decoded.
    const LineShape shape = shapeOf(file->bytes.constData(), file->bytes.size());
    // Both limits are inclusive, and a byte-order mark counts towards the first line, since the
    // measurement runs over the whole file.
    if (shape.lines > kEditBoxMaxLines) return refuse(path + kTooManyLines.arg(kEditBoxMaxLines));
    if (shape.longest > kEditBoxMaxLine) return refuse(path + kLineTooLong.arg(kEditBoxMaxLine));

    TextFileFormat read = detectFormat(file->bytes);
    if (!encoding::isReadable(read.encoding))
        return refuse(path + encoding::refusedEncodingText(read.encoding));
    auto origin = std::make_shared<TextOrigin>();
    origin->path = QFileInfo(path).absoluteFilePath();
    origin->stamp = file->stamp;
    origin->read = decodeCarrying(bodyOf(file->bytes, read), read.encoding);
    // Taken before the move below, which leaves origin null.
    const QString text = origin->read.text;
    read.origin = std::move(origin);
    // Reached only on success: after a refusal the caller's format is unchanged.
    if (format) *format = read;
    return text;
}

QString clipboardRefusal(const QString& text) {
    const LineShape shape = shapeOf(text.constData(), text.size());
    if (shape.lines > kEditBoxMaxLines) return kClipboardTooManyLines.arg(kEditBoxMaxLines);
    if (shape.longest > kEditBoxMaxLine) return kClipboardLineTooLong.arg(kEditBoxMaxLine);
    return QString();
}

bool createEmptyFile(const QString& path, QString* error) {
    QFile f(path);
    // NewOnly makes the open itself fail when the file exists, so no separate check is needed
    // beforehand.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    f.close();
    return true;
}
