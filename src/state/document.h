#pragma once

#include <cstdint>
#include <string_view>

#include <QString>

#include "document/linestore.h"

// The text file the preview, find and the print job work on: its lines as read and cut, how many
// of them can be used now, the file they came from and whether the read stopped early.
struct Document {
    LineStore store;
    // The lines that can be used: during a read the lines read so far, else all stored lines.
    std::int64_t totalLines = 0;
    // The file last read into the store (completely, or its first 50,000 lines).
    QString loadedFile;
    // The read stopped after the first 50,000 lines, as the user chose.
    bool loadTruncated = false;

    // Line i; empty at and past totalLines.
    QString line(std::int64_t i) const;
    // The stored bytes of line i; empty at and past totalLines.
    std::string_view bytes(std::int64_t i) const;
    // Whether the store holds path's lines, so that a command may use them without a new read.
    bool holds(const QString& path) const { return totalLines != 0 && path == loadedFile; }

    // No line can be used until the next read ends; the store keeps its room for that read.
    void forgetLines() { totalLines = 0; }
    // Before a read: an empty store with room for `lines` lines.
    void prepareRead(std::int64_t lines);
    // A read that ended well: all its lines can be used and the file is recorded.
    void finishRead(const QString& path, bool stoppedEarly);
    // A read that failed: nothing half-read stays behind, so the next command reads again.
    void dropRead();
};
