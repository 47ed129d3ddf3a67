// The line reader and cutter on arbitrary bytes and widths 2 to 400: the pieces of every input
// line concatenate back to exactly its bytes, no piece is wider than the width, a piece never
// ends inside a two-byte character, and the read always terminates.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "document/linereader.h"
#include "document/linestore.h"
#include "platform/cp932.h"

namespace {

bool isTrail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// The input's lines as the reader must see them: CR LF, lone CR and lone LF end a line.
std::vector<std::string_view> splitLines(std::string_view s) {
    std::vector<std::string_view> lines;
    size_t start = 0, i = 0;
    while (i < s.size()) {
        if (s[i] == '\r' || s[i] == '\n') {
            lines.push_back(s.substr(start, i - start));
            i += (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < s.size()) lines.push_back(s.substr(start));
    return lines;
}

// Offsets at which a two-byte character starts in a line.
std::vector<bool> pairStarts(std::string_view line) {
    std::vector<bool> starts(line.size(), false);
    for (size_t i = 0; i < line.size();) {
        const auto b = static_cast<unsigned char>(line[i]);
        if (cp932::isLeadByte(b) && i + 1 < line.size() &&
            isTrail(static_cast<unsigned char>(line[i + 1]))) {
            starts[i] = true;
            i += 2;
        } else {
            ++i;
        }
    }
    return starts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int width = 2 + data[0] % 399;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    const int fd = memfd_create("fuzz", 0);
    if (fd < 0) return 0;
    if (!text.empty() && write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        std::abort();
    lseek(fd, 0, SEEK_SET);
    LineStore store;
    ReadOptions options;
    options.width = width;
    const ReadResult r = readLines(fd, static_cast<std::int64_t>(text.size()), store, options);
    close(fd);
    if (r.status != ReadResult::Status::Done) std::abort();

    std::int64_t piece = 0;
    for (std::string_view line : splitLines(text)) {
        const std::vector<bool> starts = pairStarts(line);
        size_t used = 0;
        do {
            if (piece >= store.size()) std::abort();  // pieces ran out before the line did
            const std::string_view p = store.bytes(piece++);
            if (p.size() > static_cast<size_t>(width)) std::abort();
            if (line.substr(used, p.size()) != p) std::abort();
            used += p.size();
            if (used < line.size() && used > 0 && starts[used - 1]) std::abort();  // split pair
            if (p.empty() && !line.empty()) std::abort();  // no progress
        } while (used < line.size());
    }
    if (piece != store.size()) std::abort();  // pieces the input has no line for
    return 0;
}
