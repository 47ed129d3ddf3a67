#include "document/linereader.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <sched.h>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

#include "document/encoding.h"
#include "document/linestore.h"
#include "platform/cp932.h"

namespace {

// Reads are this large: big enough that system calls cost little, small enough that the buffer
// they come into stays in the cache.
constexpr std::int64_t kChunk = 128 << 10;
// Room past the file's length: for the whole-block stores at its end, and a file that grew
// since its length was taken.
constexpr std::int64_t kSlack = 1 << 16;
// Input lines between two progress calls.
constexpr int kProgressEvery = 256;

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

constexpr int kTabColumns = 8;

bool hasTab(const char* line, std::int64_t n) {
    return n > 0 && std::memchr(line, '\t', static_cast<std::size_t>(n)) != nullptr;
}

// Cuts a Shift-JIS line that holds a tab by columns: a tab advances to the next multiple of 8
// from the start of its piece, as print and the views expand it, so a piece never prints wider
// than the width. A piece takes at least one character, so the cut always advances. `endAt` is
// told where each piece ends, counted from the line's start.
template <class EndAt>
std::int64_t cutTabbedLine(const unsigned char* line, std::int64_t n, int width, EndAt&& endAt) {
    std::int64_t pieces = 0;
    std::int64_t start = 0;
    int column = 0;
    for (std::int64_t i = 0; i < n;) {
        const bool pair = i + 1 < n && cp932::isLeadByte(line[i]) && isTrailByte(line[i + 1]);
        const int len = pair ? 2 : 1;
        const int w = line[i] == '\t' ? kTabColumns - column % kTabColumns : len;
        if (column + w > width && i > start) {
            endAt(i);
            ++pieces;
            start = i;
            column = 0;
            continue;
        }
        column += w;
        i += len;
    }
    endAt(n);
    return pieces + 1;
}

// Cuts a Shift-JIS line of n bytes into its pieces. `mayHoldTab` false promises that the line
// holds no tab; a line without one that is cut by columns gives the same pieces, only slower.
template <class EndAt>
std::int64_t cutCp932Line(const unsigned char* line, std::int64_t n, int width, bool mayHoldTab,
                          EndAt&& endAt) {
    if (n == 0) {
        endAt(0);
        return 1;
    }
    if (mayHoldTab && hasTab(reinterpret_cast<const char*>(line), n))
        return cutTabbedLine(line, n, width, endAt);
    std::int64_t pieces = 0;
    std::int64_t p = 0;
    while (n - p > width) {
        const std::int64_t last = p + width - 1;
        const std::int64_t end = startsTwoByte(line, p, last) ? last : last + 1;
        endAt(end);
        ++pieces;
        p = end;
    }
    endAt(n);
    return pieces + 1;
}

// Closes the pieces of a line whose n bytes stand at [at, at + n) of the store's buffer.
std::int64_t cutLine(LineStore& store, std::int64_t at, std::int64_t n, int width) {
    const auto* line = reinterpret_cast<const unsigned char*>(store.rawData() + at);
    return cutCp932Line(line, n, width, true,
                        [&store, at](std::int64_t end) { store.endLineAt(at + end); });
}

// The same for a UTF-8 line: pieces end at character boundaries and hold as many characters as
// fit `width` code page 932 bytes, so the pieces are those of the line's Shift-JIS twin. A UTF-8
// character never has fewer bytes than its code page 932 width: a line of at most `width` bytes
// is one piece.
std::int64_t cutUtf8Line(LineStore& store, std::int64_t at, std::int64_t n, int width) {
    std::int64_t pieces = 0;
    std::int64_t p = 0;
    // A tab takes up to 8 columns for its one byte: such a line is cut by columns throughout.
    const bool tabs = hasTab(store.rawData() + at, n);
    while (tabs ? p < n : n - p > width) {
        const std::string_view rest(store.rawData() + at + p, static_cast<std::size_t>(n - p));
        const auto len = static_cast<std::int64_t>(encoding::utf8CutLength(rest, width));
        if (len >= n - p) break;
        p += len;
        store.endLineAt(at + p);
        ++pieces;
    }
    store.endLineAt(at + n);
    return pieces + 1;
}

std::int64_t cutLine(LineStore& store, std::int64_t at, std::int64_t n, int width, TextEncoding e) {
    return e == TextEncoding::Utf8 ? cutUtf8Line(store, at, n, width)
                                   : cutLine(store, at, n, width);
}

// The file's encoding, from a pass over its bytes (read with pread, so the file position stays
// at the start) before anything is cut. A Shift-JIS file stops the pass within its first
// non-ASCII characters, which are bad bytes as UTF-8 throughout; a file that is UTF-8 (a few
// bad bytes allowed), or ASCII with a few stray bytes, is read through.
//
// A large UTF-8 file takes a while: the progress is called every few megabytes (with no lines
// stored yet) so that events run; nothing when it ends the read.
std::optional<TextEncoding> detectFile(int fd, bool& bom, const ReadOptions& options) {
    constexpr std::size_t kCarry = 4;  // a sequence cut short by the end of a chunk goes on
    constexpr int kChunksPerProgress = 64;
    int untilProgress = kChunksPerProgress;
    std::vector<char> buf(static_cast<std::size_t>(kChunk) + kCarry);
    std::size_t have = 0;
    off_t offset = 0;
    encoding::Utf8Tally tally;
    bool first = true;
    bom = false;
    // The file's start, to judge text that may be read several ways by.
    std::string start;
    auto judged = [&]() {
        if (tally.isUtf8() && encoding::readsAsUtf8(start)) return TextEncoding::Utf8;
        if (!tally.isUtf8() && encoding::readsAsEucJp(start)) return TextEncoding::EucJp;
        return TextEncoding::Cp932;
    };
    for (;;) {
        const ssize_t got =
            ::pread(fd, buf.data() + have, static_cast<std::size_t>(kChunk), offset);
        if (got < 0) {
            if (errno == EINTR) continue;
            return TextEncoding::Cp932;  // the read proper reports the error
        }
        have += static_cast<std::size_t>(got);
        offset += got;
        std::string_view bytes(buf.data(), have);
        if (first && (have >= encoding::kUtf8Bom.size() || got == 0)) {
            first = false;
            // The mark decides; invalid bytes after it become replacement characters.
            if (encoding::hasUtf8Bom(bytes)) {
                bom = true;
                return TextEncoding::Utf8;
            }
            if (std::optional<TextEncoding> utf16 = encoding::utf16Bom(bytes)) return *utf16;
        }
        if (start.size() < encoding::kJudgedBytes)
            start.append(std::string_view(buf.data() + have - got, static_cast<std::size_t>(got))
                             .substr(0, encoding::kJudgedBytes - start.size()));
        if (got == 0) {
            encoding::tallyUtf8(bytes, tally, true);
            return judged();
        }
        const std::size_t taken = encoding::tallyUtf8(bytes, tally, false);
        if (tally.hopeless()) return judged();
        std::memmove(buf.data(), buf.data() + taken, have - taken);
        have -= taken;
        if (options.progress && --untilProgress == 0) {
            untilProgress = kChunksPerProgress;
            if (!options.progress(0)) return std::nullopt;
        }
    }
}

// Sixteen bytes at a time, in the compiler's portable vector types (SSE2, NEON or plain
// words, whatever the machine has).
using Bytes16 = unsigned char __attribute__((vector_size(16)));
using Words16 = std::uint64_t __attribute__((vector_size(16)));

// Index (0-15) of the first CR or LF among the 16 bytes, or 16 when there is none.
inline int firstLineEnd(Bytes16 v) {
    const Words16 m = reinterpret_cast<Words16>((v == '\r') | (v == '\n'));
    const std::uint64_t first = m[0];
    const std::uint64_t second = m[1];
    if constexpr (std::endian::native == std::endian::little) {
        if (first) return std::countr_zero(first) >> 3;
        if (second) return 8 + (std::countr_zero(second) >> 3);
    } else {
        if (first) return std::countl_zero(first) >> 3;
        if (second) return 8 + (std::countl_zero(second) >> 3);
    }
    return 16;
}

// Maps the pages of a large store's room on a helper thread, a little ahead of the loader's
// writes: taking fresh pages from the system costs about as much as reading the file, and this
// way the two overlap. The thread touches nothing but the page tables of the room; the room
// must not move or go while it runs (stop it first).
class Prefaulter {
public:
    Prefaulter(LineStore& store, std::int64_t room) : store_(store), room_(room) {
        thread_ = std::thread([this] { run(); });
    }
    ~Prefaulter() { stop(); }
    Prefaulter(const Prefaulter&) = delete;
    Prefaulter& operator=(const Prefaulter&) = delete;

    // The loader has written up to here.
    void advance(std::int64_t written) {
        written_.store(written, std::memory_order_relaxed);
        written_.notify_one();
    }
    void stop() {
        if (!thread_.joinable()) return;
        written_.store(kStop);
        written_.notify_one();
        thread_.join();
    }

private:
    static constexpr std::int64_t kStop = -1;
    static constexpr std::int64_t kStep = 1 << 20;
    static constexpr std::int64_t kAhead = 16 << 20;

    void run() {
        std::int64_t mapped = 0;
        while (mapped < room_) {
            const std::int64_t written = written_.load();
            if (written == kStop) return;
            if (mapped >= written + kAhead) {
                written_.wait(written);
                continue;
            }
            const std::int64_t n = std::min(kStep, room_ - mapped);
            store_.prefault(mapped, n);
            mapped += n;
        }
    }

    LineStore& store_;
    const std::int64_t room_;
    std::atomic<std::int64_t> written_{0};
    std::thread thread_;
};

// Below this a file is read before a thread would have started.
constexpr std::int64_t kPrefaultThreadFrom = 8 << 20;

// A large Shift-JIS file read whole is stored and cut on several threads. The file is split
// into ranges, each holding the input lines that start in it, and read twice with pread: the
// first pass counts each range's line-end bytes, which places its text in the store; the second
// stores and cuts its lines there, each thread keeping its piece ends, which are then put into
// the store's table in order. Nothing is mapped, so a file that another program truncates or
// rewrites meanwhile cannot fault the program: a range whose bytes no longer fit the place the
// first pass gave it is seen, and the file is read again by the one-thread path.
constexpr std::int64_t kRangeBuffer = 256 << 10;
constexpr int kMostThreads = 8;
// Below this the store's offsets need no wrap marks, which only the one-thread path keeps.
constexpr std::int64_t kParallelBelow = (std::int64_t{1} << 32) - kSlack;
// A piece is never longer than the width: up to this one, its length fits two bytes.
constexpr int kParallelWidest = 0xFFFF;

int threadsToUse(int asked) {
    if (asked > 0) return asked;
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::clamp(cores, 1, kMostThreads);
}

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Reads [from, to) of the file in buffer-sized parts, each handed to part(bytes, count);
// false (with err) on a read error, or when the file ends before `to` or `stop` is set.
template <class Part>
bool readRange(int fd, std::int64_t from, std::int64_t to, std::vector<char>& buf,
               const std::atomic<bool>& stop, int& err, Part&& part) {
    for (std::int64_t at = from; at < to;) {
        if (stop.load(std::memory_order_relaxed)) return false;
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(to - at, kRangeBuffer));
        const ssize_t got = ::pread(fd, buf.data(), want, static_cast<off_t>(at));
        if (got < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        if (got == 0) return false;  // shorter than it was
        if (!part(buf.data(), got)) return false;
        at += got;
    }
    return true;
}

// The first line start at or after `at`: the byte after an LF, or after a CR that no LF follows.
// `length` where none is.
std::int64_t lineStartFrom(int fd, std::int64_t at, std::int64_t length, std::vector<char>& buf) {
    if (at <= 0) return 0;
    bool afterCr = false;
    for (std::int64_t q = at - 1; q < length;) {
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(length - q, kRangeBuffer));
        const ssize_t got = ::pread(fd, buf.data(), want, static_cast<off_t>(q));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return length;  // the second pass sees what went wrong
        for (ssize_t i = 0; i < got; ++i) {
            const char c = buf[static_cast<std::size_t>(i)];
            if (afterCr && c != '\n') return q + i;
            if (c == '\n') return q + i + 1;
            afterCr = c == '\r';
        }
        q += got;
    }
    return length;
}

struct Range {
    std::int64_t from = 0, to = 0;  // the file's bytes: its lines
    std::int64_t out = 0;           // where their text starts in the store
    std::int64_t text = 0;          // bytes of text (the range less its line ends)
    // The length of each of its pieces, in order from `out`: two bytes a piece while the
    // threads run, half of what the store's own table takes.
    PodArray<std::uint16_t> lengths;
    std::atomic<std::int64_t> pieces{0};
    bool ok = false;
    bool outOfMemory = false;
    int error = 0;
};

// The first pass over a range: its text bytes.
void countRange(int fd, Range& r, const std::atomic<bool>& stop) {
    std::vector<char> buf(static_cast<std::size_t>(kRangeBuffer));
    std::int64_t ends = 0;
    r.ok = readRange(fd, r.from, r.to, buf, stop, r.error, [&](const char* p, ssize_t n) {
        // Each block's line-end bytes are counted in 16 byte-wide counters, summed before they
        // can overflow: no per-block population count (a library call without POPCNT).
        constexpr int kBlocksPerSum = 255;
        Bytes16 counts{};
        int blocks = 0;
        auto sum = [&] {
            for (int k = 0; k < 16; ++k) ends += counts[k];
            counts = Bytes16{};
            blocks = 0;
        };
        ssize_t i = 0;
        for (; i + 16 <= n; i += 16) {
            Bytes16 v;
            std::memcpy(&v, p + i, 16);
            // A match is all ones, so subtracting it adds one.
            counts -= reinterpret_cast<Bytes16>((v == '\r') | (v == '\n'));
            if (++blocks == kBlocksPerSum) sum();
        }
        sum();
        for (; i < n; ++i) ends += isLineEnd(p[i]);
        return true;
    });
    r.text = r.to - r.from - ends;
}

// The second pass over a range: its text into the store at r.out, its lines cut; the pieces'
// lengths are kept in r.lengths. Fails when the bytes are no longer those the first pass counted.
void storeRange(int fd, Range& r, char* store, int width, bool last,
                const std::atomic<bool>& stop) {
    try {
        std::vector<char> buf(static_cast<std::size_t>(kRangeBuffer));
        r.lengths.reserve(static_cast<std::size_t>((r.to - r.from) / 16 + 16));
        std::int64_t pieceStart = r.out;
        const std::int64_t outEnd = r.out + r.text;
        std::int64_t written = r.out;
        std::int64_t lineStart = r.out;
        bool afterCr = false;
        bool tab = false;  // the line being stored may hold a tab
        auto closeLine = [&]() {
            const auto* line = reinterpret_cast<const unsigned char*>(store + lineStart);
            const std::int64_t n =
                cutCp932Line(line, written - lineStart, width, tab, [&](std::int64_t end) {
                    r.lengths.push_back(static_cast<std::uint16_t>(lineStart + end - pieceStart));
                    pieceStart = lineStart + end;
                });
            r.pieces.fetch_add(n, std::memory_order_relaxed);
            lineStart = written;
            tab = false;
        };
        const bool read =
            readRange(fd, r.from, r.to, buf, stop, r.error, [&](const char* src, ssize_t got) {
                ssize_t scan = 0;
                if (afterCr && src[0] == '\n') scan = 1;
                afterCr = false;
                // Whole 16-byte blocks are stored as they are while they stay within the range's
                // place; `written` moves on only over the bytes before a line end.
                while (scan + 16 <= got && written + 16 <= outEnd) {
                    Bytes16 v;
                    std::memcpy(&v, src + scan, 16);
                    std::memcpy(store + written, &v, 16);
                    const Bytes16 t = v == '\t';
                    std::uint64_t tw[2];
                    std::memcpy(tw, &t, 16);
                    tab = tab || (tw[0] | tw[1]) != 0;
                    const int k = firstLineEnd(v);
                    if (k == 16) {
                        scan += 16;
                        written += 16;
                        continue;
                    }
                    written += k;
                    scan += k + 1;
                    if (src[scan - 1] == '\r') {
                        if (scan == got)
                            afterCr = true;
                        else if (src[scan] == '\n')
                            ++scan;
                    }
                    closeLine();
                }
                while (scan < got) {
                    const char c = src[scan++];
                    if (!isLineEnd(c)) {
                        if (written >= outEnd) return false;  // the file changed
                        tab = tab || c == '\t';
                        store[written++] = c;
                        continue;
                    }
                    if (c == '\r') {
                        if (scan == got)
                            afterCr = true;
                        else if (src[scan] == '\n')
                            ++scan;
                    }
                    closeLine();
                }
                return true;
            });
        // Only the file's last range may end without a line end.
        if (read && last && written > lineStart) closeLine();
        r.ok = read && written == outEnd && lineStart == written;
    } catch (const std::bad_alloc&) {
        r.outOfMemory = true;
        r.ok = false;
    }
}

// Runs job(i) for i in [0, n) on threads of their own while the calling thread reports the
// progress every few milliseconds; false when a thread could not be had.
template <class Job>
bool runOnThreads(int n, Job&& job, const std::function<void()>& progress) {
    std::vector<std::thread> threads;
    std::atomic<int> left{n};
    std::mutex m;
    std::condition_variable done;
    try {
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&, i] {
                job(i);
                if (left.fetch_sub(1) == 1) {
                    std::lock_guard lock(m);
                    done.notify_all();
                }
            });
    } catch (const std::system_error&) {
        left.fetch_sub(n - static_cast<int>(threads.size()));
        for (std::thread& t : threads) t.join();
        return false;
    }
    {
        std::unique_lock lock(m);
        while (!done.wait_for(lock, std::chrono::milliseconds(10), [&] { return left == 0; }))
            if (progress) {
                lock.unlock();
                progress();
                lock.lock();
            }
    }
    for (std::thread& t : threads) t.join();
    return true;
}

// The parallel read of a whole Shift-JIS file of `length` bytes into an empty store sized for
// it. Nothing when it could not be done (the file changed, no threads): the store is then empty
// again for the one-thread path.
std::optional<ReadResult> readInRanges(int fd, std::int64_t length, LineStore& store, int width,
                                       const ReadOptions& options) {
    const int n = static_cast<int>(std::min<std::int64_t>(threadsToUse(options.threads),
                                                          std::max<std::int64_t>(1, length >> 16)));
    std::vector<Range> ranges(static_cast<std::size_t>(n));
    {
        std::vector<char> buf(static_cast<std::size_t>(kRangeBuffer));
        std::int64_t from = 0;
        for (int i = 0; i < n; ++i) {
            Range& r = ranges[static_cast<std::size_t>(i)];
            r.from = from;
            r.to = i + 1 == n
                       ? length
                       : std::max(from, lineStartFrom(fd, length / n * (i + 1), length, buf));
            from = r.to;
        }
    }
    std::atomic<bool> stop{false};
    bool aborted = false;
    auto report = [&] {
        if (!options.progress || aborted) return;
        std::int64_t pieces = 0;
        for (const Range& r : ranges) pieces += r.pieces.load(std::memory_order_relaxed);
        if (!options.progress(pieces)) {
            aborted = true;
            stop = true;
        }
    };
    auto giveUp = [&](std::optional<ReadResult> result) {
        store.reset(std::max<std::int64_t>(length / 10, 10000) + 1, length + kSlack);
        return result;
    };
    report();
    if (aborted) return giveUp(ReadResult{ReadResult::Status::Aborted, 0});
    if (!runOnThreads(
            n, [&](int i) { countRange(fd, ranges[static_cast<std::size_t>(i)], stop); }, report))
        return giveUp(std::nullopt);
    std::int64_t text = 0;
    for (Range& r : ranges) {
        if (aborted) return giveUp(ReadResult{ReadResult::Status::Aborted, 0});
        if (!r.ok)
            return giveUp(r.error
                              ? std::optional(ReadResult{ReadResult::Status::ReadError, r.error})
                              : std::nullopt);
        r.out = text;
        text += r.text;
    }
    store.adviseLargePages();
    char* data = store.rawData();
    if (!runOnThreads(
            n,
            [&](int i) {
                storeRange(fd, ranges[static_cast<std::size_t>(i)], data, width, i + 1 == n, stop);
            },
            report))
        return giveUp(std::nullopt);
    std::int64_t pieces = 0;
    for (const Range& r : ranges) {
        if (aborted) return giveUp(ReadResult{ReadResult::Status::Aborted, 0});
        if (r.outOfMemory) throw std::bad_alloc();
        if (!r.ok)
            return giveUp(r.error
                              ? std::optional(ReadResult{ReadResult::Status::ReadError, r.error})
                              : std::nullopt);
        pieces += static_cast<std::int64_t>(r.lengths.size());
    }
    // A file that grew since its length was taken is read whole by the one-thread path.
    char more = 0;
    if (::pread(fd, &more, 1, static_cast<off_t>(length)) != 0) return giveUp(std::nullopt);
    std::uint32_t* ends = store.setLineEnds(pieces);
    for (Range& r : ranges) {
        auto end = static_cast<std::uint32_t>(r.out);
        for (std::size_t i = 0; i < r.lengths.size(); ++i) *ends++ = end += r.lengths[i];
        r.lengths.clear();
    }
    store.setByteCount(text);
    store.shrinkToFit();
    ReadResult done{ReadResult::Status::Done, 0};
    done.threads = n;
    return done;
}

}  // namespace

std::int64_t appendWrapped(LineStore& store, std::string_view line, int width) {
    const std::int64_t at = store.byteCount();
    store.appendRaw(line);
    return cutLine(store, at, static_cast<std::int64_t>(line.size()), std::max(width, 2),
                   store.encoding());
}

ReadResult readLines(int fd, std::int64_t sizeHint, LineStore& store, const ReadOptions& options) {
    // A width below 2 could not hold a two-byte character and would never advance.
    const int width = std::max(options.width, 2);
    const std::int64_t length = std::max<std::int64_t>(sizeHint, 0);
    store.reset(std::max<std::int64_t>(length / 10, 10000) + 1, length + kSlack);
    bool bom = false;
    const std::optional<TextEncoding> detected = detectFile(fd, bom, options);
    if (!detected) return ReadResult{ReadResult::Status::Aborted, 0};
    const TextEncoding textEncoding = *detected;
    if (!encoding::isReadable(textEncoding))
        return ReadResult{ReadResult::Status::Unreadable, 0, textEncoding};
    store.setEncoding(textEncoding, bom);
    // The mark is no text: the first line starts after it.
    if (bom && ::lseek(fd, static_cast<off_t>(encoding::kUtf8Bom.size()), SEEK_CUR) < 0)
        return ReadResult{ReadResult::Status::ReadError, errno};

    if (textEncoding == TextEncoding::Cp932 && options.stopAbove == 0 &&
        length >= options.parallelFrom && length < kParallelBelow && width <= kParallelWidest) {
        if (std::optional<ReadResult> r = readInRanges(fd, length, store, width, options))
            return *r;
        store.setEncoding(textEncoding, bom);
    }

    // The file comes in through a small buffer that stays in the cache; its bytes go once, line
    // ends dropped, into the store's room. The store's buffer is the only copy of the text.
    std::vector<char> in(static_cast<std::size_t>(kChunk) + 16);
    std::int64_t written = 0;    // stored bytes
    std::int64_t lineStart = 0;  // where the input line being read starts in the store
    std::int64_t faulted = 0;    // room mapped so far
    std::int64_t lines = 0;
    bool afterCr = false;  // the previous read ended in CR: an LF at the start belongs to it
    int untilProgress = 1;
    ReadResult::Status stop = ReadResult::Status::Done;
    std::optional<Prefaulter> prefaulter;
    if (store.rawCapacity() >= kPrefaultThreadFrom) {
        try {
            prefaulter.emplace(store, store.rawCapacity());
            faulted = store.rawCapacity();
        } catch (const std::system_error&) {
            // No thread to be had: the pages come as the text is written.
        }
    }

    auto finish = [&](ReadResult::Status status, int err) {
        prefaulter.reset();
        store.setByteCount(written);
        store.shrinkToFit();
        return ReadResult{status, err};
    };

    // Closes the input line that ends at `written`; false when the read is to stop here.
    auto closeLine = [&]() {
        lines += cutLine(store, lineStart, written - lineStart, width, textEncoding);
        lineStart = written;
        if (options.stopAbove > 0 && lines > options.stopAbove) {
            stop = ReadResult::Status::Stopped;
            return false;
        }
        if (options.progress && --untilProgress == 0) {
            untilProgress = kProgressEvery;
            store.setByteCount(written);
            if (!options.progress(lines)) {
                stop = ReadResult::Status::Aborted;
                return false;
            }
        }
        return true;
    };

    for (;;) {
        const ssize_t got = ::read(fd, in.data(), static_cast<std::size_t>(kChunk));
        if (got < 0) {
            if (errno == EINTR) continue;
            return finish(ReadResult::Status::ReadError, errno);
        }
        if (got == 0) break;

        // Room for these bytes and for a whole-block store past them.
        const std::int64_t need = written + got + 16;
        if (need > store.rawCapacity()) {
            prefaulter.reset();  // the room is about to move
            store.reserveRaw(std::max(need, store.rawCapacity() + store.rawCapacity() / 2));
        }
        if (need > faulted) {
            store.prefault(faulted, need - faulted);
            faulted = need;
        }
        if (prefaulter) prefaulter->advance(written);
        char* out = store.rawData();
        const char* src = in.data();
        std::int64_t scan = 0;
        if (afterCr && src[0] == '\n') scan = 1;
        afterCr = false;

        // Whole 16-byte blocks are stored as they are; `written` moves on only over the bytes
        // before a line end, so the rest of a block is overwritten by what follows.
        while (scan + 16 <= got) {
            Bytes16 v;
            std::memcpy(&v, src + scan, 16);
            std::memcpy(out + written, &v, 16);
            const int k = firstLineEnd(v);
            if (k == 16) {
                scan += 16;
                written += 16;
                continue;
            }
            written += k;
            scan += k + 1;
            if (src[scan - 1] == '\r') {
                if (scan == got)
                    afterCr = true;
                else if (src[scan] == '\n')
                    ++scan;
            }
            if (!closeLine()) return finish(stop, 0);
        }
        // The last few bytes of this read.
        while (scan < got) {
            const char c = src[scan++];
            if (c != '\r' && c != '\n') {
                out[written++] = c;
                continue;
            }
            if (c == '\r') {
                if (scan == got)
                    afterCr = true;
                else if (src[scan] == '\n')
                    ++scan;
            }
            if (!closeLine()) return finish(stop, 0);
        }
    }
    // A last line without an ending.
    if (written > lineStart && !closeLine()) return finish(stop, 0);
    return finish(ReadResult::Status::Done, 0);
}
