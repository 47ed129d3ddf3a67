#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

#include "document/linestore.h"
#include "document/textfile.h"

// Plain-text files of the editor: code page 932 or UTF-8 on disk, CR LF between lines in the
// edit box.

// How a file's text is written: its encoding (with the byte-order mark or not) and the line
// end between its lines. The default is a new file's: code page 932 with CR LF.
enum class LineEnds { CrLf, Lf };
// The file a text was read from or last written to, as it was then: a save writes back the
// bytes and line ends the user did not change, and asks before replacing the file when it
// changed on disk since.
struct TextOrigin {
    QString path;  // absolute
    FileStamp stamp;
    CarriedText read;
};
struct TextFileFormat {
    TextEncoding encoding = TextEncoding::Cp932;
    bool bom = false;
    LineEnds lineEnds = LineEnds::CrLf;
    std::shared_ptr<const TextOrigin> origin;
    bool operator==(const TextFileFormat&) const = default;
};

// The format of a file's bytes: the encoding as encoding::detect decides; LF when every line end
// is a lone LF (or, in UTF-8, when there is none), else CR LF.
TextFileFormat detectFormat(const QByteArray& bytes);
// The line-end half of it, for bytes of a known encoding (the start of a file will do).
LineEnds detectLineEnds(const QByteArray& bytes, TextEncoding encoding);

// The bytes of a text of the box (CR LF between lines) in a format: what is unchanged from the
// format's origin is written as it was read (bytes that are no characters, each line's own line
// end). ok tells whether the encoding could hold every character (code page 932 writes "?" for
// those it cannot).
QByteArray encodeText(const QString& text, const TextFileFormat& format, bool* ok = nullptr);

// What the edit box takes while its keys stay under 16 ms: a key in a line moves the text's gap
// across it and cuts it into rows anew from the row before (some 10 ms for a megabyte, over
// 100 ms for ten); a line break costs under a millisecond in 20,000,000 lines, which open in
// some 1.2 s and take some 12 bytes a line besides the text. A file's line is counted in bytes,
// a clipboard line in characters.
inline constexpr qsizetype kEditBoxMaxLine = 1000000;
inline constexpr qsizetype kEditBoxMaxLines = 20000000;

// The message that refuses a clipboard text for the edit box, or empty text when the box takes
// it.
QString clipboardRefusal(const QString& text);

// Reads a whole regular file for the edit box and decodes it in its encoding with CR LF line
// ends; format (when given) receives how it was written and its origin. Nothing when the file
// cannot be read, is not a regular file, or has lines too long or too many for the edit box to
// lay out in reasonable time; error then is the whole message for the user.
std::optional<QString> readPlainTextFile(const QString& path, QString* error,
                                         TextFileFormat* format = nullptr);
// The format of bytes just written to path, with them as its new origin.
TextFileFormat writtenFormat(const QString& path, const QByteArray& bytes,
                             const TextFileFormat& format);

class ProgramInfo;
// Where the editor's saves record their temporary and backup files while they exist (the user's
// configuration folder); the next start reports what a save cut short left there.
QString savingRecordsFolder(const ProgramInfo& info);

// Creates a new empty file; never empties an existing one. False with error when it fails.
bool createEmptyFile(const QString& path, QString* error);
