#pragma once

#include <optional>

#include <QString>

class QMimeData;

// The text file a drag carries: exactly one local file, a regular file whose type (by name,
// else by content) is plain text or a kind of it. Nothing for anything else (several files, a
// folder, a picture, a web address, bare text).
std::optional<QString> droppedTextFile(const QMimeData& data);
