#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

#include "document/linestore.h"

// Plain-text files of the editor: code page 932 or UTF-8 on disk, CR LF between lines in the
// edit box.

// How a file's text is written: its encoding (with the byte-order mark or not) and the line
// end between its lines. The default is a new file's: code page 932 with CR LF.
enum class LineEnds { CrLf, Lf };
struct TextFileFormat {
    TextEncoding encoding = TextEncoding::Cp932;
    bool bom = false;
    LineEnds lineEnds = LineEnds::CrLf;
    bool operator==(const TextFileFormat&) const = default;
};

// The format of a file's bytes: the encoding as encoding::detect decides; LF when every line end
// is a lone LF (or, in UTF-8, when there is none), else CR LF.
TextFileFormat detectFormat(const QByteArray& bytes);
// The line-end half of it, for bytes of a known encoding (the start of a file will do).
LineEnds detectLineEnds(const QByteArray& bytes, TextEncoding encoding);

// The bytes of a text of the box (CR LF between lines) in a format. ok tells whether the
// encoding could hold every character (code page 932 writes "?" for those it cannot).
QByteArray encodeText(const QString& text, const TextFileFormat& format, bool* ok = nullptr);

// Every line end (CR LF, a lone CR, a lone LF) becomes CR LF.
QString toCrLfLineEnds(const QString& text);

// Reads a whole file and decodes it in its encoding with CR LF line ends; format (when given)
// receives how it was written. Nothing when the file cannot be read; error then says why.
std::optional<QString> readPlainTextFile(const QString& path, QString* error,
                                         TextFileFormat* format = nullptr);

// Creates a new empty file; never empties an existing one. False with error when it fails.
bool createEmptyFile(const QString& path, QString* error);

// Replaces the file's content with the bytes through a temporary file in the same folder, so a
// failure leaves the old file as it was. Refuses targets that are not regular files (a device
// or a pipe would be replaced by the rename). False with error when it fails.
bool writeFileReplacing(const QString& path, const QByteArray& bytes, QString* error);
