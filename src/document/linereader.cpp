#include "document/linereader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "document/linestore.h"
#include "platform/cp932.h"

namespace {

// Reads are this large: big enough that system calls cost nothing, small enough that the bytes
// just read are still in the cache when the lines are cut.
constexpr std::int64_t kChunk = 1 << 20;
// Room past the file's length, so the read that reports the end needs no growth.
constexpr std::int64_t kSlack = 1 << 16;
// Input lines between two progress calls.
constexpr int kProgressEvery = 256;
constexpr std::int64_t kNone = -1;

constexpr bool isTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// Whether the byte at x starts a two-byte character, for a line whose bytes from `from` on are
// known to start at a character boundary and which goes on past x.
//
// Any byte outside the lead ranges ends a character (it is a one-byte character or a trail
// byte), so the character boundary nearest before x is found by walking back over lead-range
// bytes only; every lead-range byte is also a valid trail byte, so from that boundary on they
// pair up, and x starts a character exactly when an even number of them stand before it.
bool startsTwoByte(const unsigned char* line, std::int64_t from, std::int64_t x) {
    if (!cp932::isLeadByte(line[x]) || !isTrailByte(line[x + 1])) return false;
    std::int64_t q = x;
    while (q > from && cp932::isLeadByte(line[q - 1])) --q;
    return ((x - q) & 1) == 0;
}

// Closes the pieces of a line whose n bytes stand at [at, at + n) of the store's buffer.
std::int64_t cutLine(LineStore& store, std::int64_t at, std::int64_t n, int width) {
    if (n == 0) {
        store.endLineAt(at);
        return 1;
    }
    const auto* line = reinterpret_cast<const unsigned char*>(store.rawData() + at);
    std::int64_t pieces = 0;
    std::int64_t p = 0;
    while (n - p > width) {
        const std::int64_t last = p + width - 1;
        const std::int64_t end = startsTwoByte(line, p, last) ? last : last + 1;
        store.endLineAt(at + end);
        ++pieces;
        p = end;
    }
    store.endLineAt(at + n);
    return pieces + 1;
}

// The next position of a character in the buffer, remembering how far it has been searched so
// that a file of CR LF ends is scanned once for each of the two characters.
class Finder {
public:
    explicit Finder(char c) : c_(c) {}
    std::int64_t next(const char* buf, std::int64_t from, std::int64_t end) {
        if (found_ >= from) return found_;
        const std::int64_t start = std::max(from, searched_);
        if (start >= end) return kNone;
        const void* hit = std::memchr(buf + start, c_, static_cast<std::size_t>(end - start));
        if (hit) {
            found_ = static_cast<const char*>(hit) - buf;
            searched_ = found_ + 1;
        } else {
            found_ = kNone;
            searched_ = end;
        }
        return found_;
    }

private:
    char c_;
    std::int64_t found_ = kNone;
    std::int64_t searched_ = 0;
};

}  // namespace

std::int64_t appendWrapped(LineStore& store, std::string_view line, int width) {
    const std::int64_t at = store.byteCount();
    store.appendRaw(line);
    return cutLine(store, at, static_cast<std::int64_t>(line.size()), std::max(width, 2));
}

ReadResult readLines(int fd, std::int64_t sizeHint, LineStore& store, const ReadOptions& options) {
    // A width below 2 could not hold a two-byte character and would never advance.
    const int width = std::max(options.width, 2);
    store.reset(std::max<std::int64_t>(sizeHint / 10, 10000) + 1, std::max<std::int64_t>(sizeHint, 0) + kSlack);

    // The buffer holds [0, written) stored lines, [scan, filled) bytes read but not yet cut.
    // Line ends are dropped by moving each line down to `written`, so the file's bytes are
    // never held twice.
    std::int64_t written = 0;
    std::int64_t scan = 0;
    std::int64_t filled = 0;
    bool atEnd = false;
    std::int64_t lines = 0;
    int untilProgress = 1;
    Finder cr('\r');
    Finder lf('\n');

    auto finish = [&](ReadResult::Status status, int err) {
        store.setByteCount(written);
        store.shrinkToFit();
        return ReadResult{status, err};
    };

    auto storeLine = [&](std::int64_t begin, std::int64_t end) {
        const std::int64_t n = end - begin;
        char* buf = store.rawData();
        if (begin != written && n > 0) std::memmove(buf + written, buf + begin, static_cast<std::size_t>(n));
        store.setByteCount(written + n);
        lines += cutLine(store, written, n, width);
        written += n;
    };

    for (;;) {
        // Cut every complete line of the bytes read so far.
        for (;;) {
            const char* buf = store.rawData();
            const std::int64_t c = cr.next(buf, scan, filled);
            const std::int64_t l = lf.next(buf, scan, filled);
            std::int64_t e = c == kNone ? l : (l == kNone ? c : std::min(c, l));
            if (e == kNone) {
                if (!atEnd || scan == filled) break;
                storeLine(scan, filled);  // the last line, without an ending
                scan = filled;
            } else {
                std::int64_t next = e + 1;
                if (buf[e] == '\r') {
                    if (next == filled && !atEnd) break;  // an LF may follow in the next read
                    if (next < filled && buf[next] == '\n') ++next;
                }
                storeLine(scan, e);
                scan = next;
            }
            if (options.stopAbove > 0 && lines > options.stopAbove) {
                return finish(ReadResult::Status::Stopped, 0);
            }
            if (options.progress && --untilProgress == 0) {
                untilProgress = kProgressEvery;
                if (!options.progress(lines)) {
                    return finish(ReadResult::Status::Aborted, 0);
                }
            }
        }
        if (atEnd) break;

        if (store.rawCapacity() - filled < kChunk / 4)
            store.reserveRaw(std::max(store.rawCapacity() + store.rawCapacity() / 2, filled + kChunk));
        const std::int64_t room = std::min(kChunk, store.rawCapacity() - filled);
        const ssize_t got = ::read(fd, store.rawData() + filled, static_cast<std::size_t>(room));
        if (got < 0) {
            if (errno == EINTR) continue;
            return finish(ReadResult::Status::ReadError, errno);
        }
        if (got == 0)
            atEnd = true;
        else
            filled += got;
    }
    return finish(ReadResult::Status::Done, 0);
}
