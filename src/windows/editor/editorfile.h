#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// Plain-text files of the editor: code page 932 on disk, CR LF between lines in the edit box.

// Every line end (CR LF, a lone CR, a lone LF) becomes CR LF.
QString toCrLfLineEnds(const QString& text);

// Reads a whole file and decodes it from code page 932 with CR LF line ends. Nothing when the
// file cannot be read; error then says why.
std::optional<QString> readPlainTextFile(const QString& path, QString* error);

// Creates a new empty file; never empties an existing one. False with error when it fails.
bool createEmptyFile(const QString& path, QString* error);

// Replaces the file's content with the bytes through a temporary file in the same folder, so a
// failure leaves the old file as it was. Refuses targets that are not regular files (a device
// or a pipe would be replaced by the rename). False with error when it fails.
bool writeFileReplacing(const QString& path, const QByteArray& bytes, QString* error);
