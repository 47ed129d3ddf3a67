#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "document/linestore.h"

// The read-and-wrap core of the loading commands, without any window: reads an open file into
// a line store and cuts every line at a byte width. A line ends at CR LF, a lone CR or a lone
// LF; a last line without an ending is a line. Pieces are cut at `width` bytes, one byte
// shorter where the cut would split a two-byte character. A byte that cannot start a valid
// two-byte character (a lead byte at the end of a line or before a bad trail byte, NUL, ...)
// counts as a one-byte character, so every byte of the file is stored and the cut always
// advances. A tab is stored as it is but counts the half-width columns it advances to the next
// multiple of 8 from the start of its piece, so that every piece prints (and shows) within the
// width.
//
// A file that is UTF-8 (it starts with the byte-order mark, or encoding::detect finds it UTF-8,
// a few damaged bytes allowed) is stored as it is, without the mark, and its lines are cut at
// character boundaries by code page 932 widths (a character code page 932 cannot hold counts 2), so
// that it gives the same pieces as its Shift-JIS twin. The store's encoding tells which was read.
struct ReadOptions {
    int width = 0;
    // Stops after the input line whose pieces bring the count above this; 0 = no limit.
    std::int64_t stopAbove = 0;
    // Called after the first input line and then after every few hundred; the argument is the
    // number of stored lines. Before that, while a large file that may be UTF-8 is checked, it
    // is called every few megabytes with 0. Returning false ends the read (status Aborted).
    std::function<bool(std::int64_t)> progress;
    // A Shift-JIS file of at least parallelFrom bytes read whole (no stopAbove) is stored and cut
    // on this many threads; 0: one for each core the process may run on, at most 8.
    int threads = 0;
    std::int64_t parallelFrom = 16 << 20;
};

struct ReadResult {
    // Unreadable: the file is in an encoding that is recognised but not read (UTF-16, EUC-JP).
    enum class Status { Done, Stopped, Aborted, ReadError, OutOfMemory, Unreadable };
    Status status = Status::Done;
    int error = 0;                                // errno of a read error
    TextEncoding encoding = TextEncoding::Cp932;  // the file's, for Unreadable
    int threads = 1;                              // the threads that stored and cut the lines
};

// Empties the store and fills it from fd (a regular file, positioned at its start). sizeHint is
// the file's length: the store reserves that room once and the text goes straight into it.
// Throws std::bad_alloc when there is no memory for the text.
ReadResult readLines(int fd, std::int64_t sizeHint, LineStore& store, const ReadOptions& options);

// Appends one line (bytes without its line end, in the store's encoding) cut at width; returns
// the pieces stored.
std::int64_t appendWrapped(LineStore& store, std::string_view line, int width);
