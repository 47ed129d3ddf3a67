// The line reader and cutter on arbitrary bytes and widths 2 to 400: the pieces of every input
// line concatenate back to exactly its bytes, no piece of two or more characters is wider than
// the width (in columns: code page 932 bytes, a tab up to the next multiple of 8), a piece never
// ends inside a character, and the read always terminates. Input that is
// UTF-8 (a byte-order mark, or valid UTF-8 with a multi-byte sequence) is cut by characters, its
// mark dropped; anything else by Shift-JIS bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "document/encoding.h"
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

// A UTF-8 sequence at s[i]: its length (1 for a byte that starts no valid sequence), width and
// character (none for a bad byte).
size_t utf8Char(std::string_view s, size_t i, int& width, char32_t& character) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t len = b < 0x80                   ? 1
                 : (b >= 0xC2 && b <= 0xDF) ? 2
                 : (b >= 0xE0 && b <= 0xEF) ? 3
                 : (b >= 0xF0 && b <= 0xF4) ? 4
                                            : 0;
    width = 1;
    character = len == 1 ? b : 0x110000;
    if (len <= 1 || i + len > s.size()) return 1;
    char32_t c = b & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) {
        const auto t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) return 1;
        c = (c << 6) | (t & 0x3F);
    }
    const char32_t min = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 1;
    width = encoding::cp932Width(c);
    character = c;
    return len;
}

// For each byte of a line: whether a character (in UTF-8 a grapheme cluster) continues past it
// (a cut there would split it), and the width of the character or cluster that starts there (0
// inside one).
struct Layout {
    std::vector<bool> inside;
    std::vector<int> width;
};

Layout layoutOf(std::string_view line, bool utf8) {
    Layout l{std::vector<bool>(line.size(), false), std::vector<int>(line.size(), 0)};
    const std::vector<bool> pairs = utf8 ? std::vector<bool>() : pairStarts(line);
    cp932::ClusterScan clusters;
    for (size_t i = 0; i < line.size();) {
        int w = 1;
        char32_t c = 0;
        size_t len = utf8 ? utf8Char(line, i, w, c) : (pairs[i] ? 2 : 1);
        if (!utf8) w = static_cast<int>(len);
        if (utf8 && c > 0x10FFFF) {
            clusters.reset();
        } else if (utf8 && !clusters.startsCluster(c) && i > 0) {
            w = 0;  // continues the cluster before it: one cell of its base's width
            l.inside[i - 1] = true;
        }
        l.width[i] = w;
        for (size_t k = i; k + 1 < i + len; ++k) l.inside[k] = true;
        i += len;
    }
    return l;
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
    const TextEncoding detected = encoding::detect(text);
    // Recognised encodings that are not read are refused, the store left empty.
    if (r.status == ReadResult::Status::Unreadable) {
        if (r.encoding != detected || encoding::isReadable(detected) || store.size() != 0)
            std::abort();
        return 0;
    }
    if (r.status != ReadResult::Status::Done) std::abort();

    const bool utf8 = detected == TextEncoding::Utf8;
    if ((store.encoding() == TextEncoding::Utf8) != utf8) std::abort();
    const std::string_view body = utf8 && encoding::hasUtf8Bom(text) ? text.substr(3) : text;

    std::int64_t piece = 0;
    for (std::string_view line : splitLines(body)) {
        const Layout layout = layoutOf(line, utf8);
        size_t used = 0;
        do {
            if (piece >= store.size()) std::abort();  // pieces ran out before the line did
            const std::string_view p = store.bytes(piece++);
            if (line.substr(used, p.size()) != p) std::abort();
            // Columns from the piece's start: a tab advances to the next multiple of 8.
            int columns = 0;
            int characters = 0;
            for (size_t k = used; k < used + p.size(); ++k) {
                if (layout.width[k] == 0) continue;
                ++characters;
                columns += line[k] == '\t' ? 8 - columns % 8 : layout.width[k];
            }
            if (columns > width && characters > 1) std::abort();  // wider than the line allows
            used += p.size();
            if (used < line.size() && used > 0 && layout.inside[used - 1]) std::abort();  // split
            if (p.empty() && !line.empty()) std::abort();  // no progress
        } while (used < line.size());
    }
    if (piece != store.size()) std::abort();  // pieces the input has no line for
    return 0;
}
