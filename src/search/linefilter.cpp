#include "search/linefilter.h"

#include <algorithm>
#include <string_view>

#include <cstring>

#include "document/linestore.h"

namespace {

// A probe's class may hold this many bytes: a letter in either case, a character with two or
// three codes. Wider classes test too many bytes per block to be worth it.
constexpr size_t kMaxProbeBytes = 4;

std::vector<unsigned char> members(const BytePattern::ByteSet& set) {
    std::vector<unsigned char> out;
    for (int b = 0; b < 256; ++b)
        if (set[static_cast<size_t>(b)]) out.push_back(static_cast<unsigned char>(b));
    return out;
}

// A block of the store tested at once, in the compiler's vector types, so that the same code
// runs on any machine; on x86 a second copy uses AVX2 where the processor has it.
using Block = unsigned char __attribute__((vector_size(32)));
using Lanes = signed char __attribute__((vector_size(32)));  // all ones where a test holds
constexpr std::int64_t kBlock = sizeof(Block);

#if defined(__x86_64__) && defined(__GNUC__)
#define ZELV_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ZELV_VECTOR_CLONES
#endif

struct Probes {
    std::int64_t place1, place2;
    const unsigned char* bytes1;  // the bytes of each place's class
    size_t count1;
    const unsigned char* bytes2;
    size_t count2;
};

struct BlockHit {
    bool found;
    std::int64_t at;  // the start found, or where fewer than a whole block is left
};

// The first start in [at, end) whose bytes at both probe places are in their classes; a block
// of starts at a time, while a whole block of them lies before `end`.
ZELV_VECTOR_CLONES BlockHit probeBlocks(const unsigned char* bytes, std::int64_t at,
                                        std::int64_t end, const Probes& p) {
    for (; at + kBlock <= end; at += kBlock) {
        Block one, two;
        std::memcpy(&one, bytes + at + p.place1, sizeof one);
        std::memcpy(&two, bytes + at + p.place2, sizeof two);
        Lanes in1 = one == p.bytes1[0];
        for (size_t k = 1; k < p.count1; ++k) in1 |= one == p.bytes1[k];
        Lanes in2 = two == p.bytes2[0];
        for (size_t k = 1; k < p.count2; ++k) in2 |= two == p.bytes2[k];
        const Lanes both = in1 & in2;
        std::uint64_t words[kBlock / 8];
        std::memcpy(words, &both, sizeof words);
        if (!(words[0] | words[1] | words[2] | words[3])) continue;
        for (std::int64_t k = 0; k < kBlock; ++k)
            if (both[k]) return {true, at + k};
    }
    return {false, at};
}

}  // namespace

LineFilter::LineFilter(const LineStore& store, const Matcher& matcher)
    : store_(store), matcher_(matcher), pattern_(matcher.bytePattern(store.encoding())) {
    const std::vector<BytePattern::ByteSet>& classes = pattern_.classes;
    length_ = static_cast<std::int64_t>(classes.size());
    if (classes.empty()) return;
    // Horspool's skip table, for stores too small for a block and for wide classes.
    const size_t last = classes.size() - 1;
    shift_.fill(length_);
    for (size_t j = 0; j < last; ++j)
        for (int b = 0; b < 256; ++b)
            if (classes[j][static_cast<size_t>(b)])
                shift_[static_cast<size_t>(b)] = static_cast<std::int64_t>(last - j);
    // The probes: the last byte of a match and, of the others, the one with the fewest bytes
    // (the first among equals), so that the two lie far apart and rarely fit together by chance.
    std::vector<std::vector<unsigned char>> sets;
    for (const BytePattern::ByteSet& c : classes) sets.push_back(members(c));
    size_t first = 0;
    for (size_t j = 1; j < last; ++j)
        if (sets[j].size() < sets[first].size()) first = j;
    if (sets[first].size() > kMaxProbeBytes || sets[last].size() > kMaxProbeBytes) return;
    probe1_ = static_cast<std::int64_t>(first);
    probe2_ = static_cast<std::int64_t>(last);
    bytes1_ = sets[first];
    bytes2_ = sets[last];
}

bool LineFilter::lineMatches(std::int64_t index) const {
    return matcher_.find(store_.line(index), 0).has_value();
}

std::int64_t LineFilter::lineAt(const char* byte, std::int64_t from, std::int64_t to) const {
    // The last line starting at or before the byte; empty lines before it share its start.
    std::int64_t lo = from, hi = to - 1;
    while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo + 1) / 2;
        if (store_.bytes(mid).data() <= byte)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

bool LineFilter::fits(const unsigned char* bytes) const {
    for (std::int64_t j = 0; j < length_; ++j)
        if (!pattern_.classes[static_cast<size_t>(j)][bytes[j]]) return false;
    return true;
}

std::int64_t LineFilter::horspool(const unsigned char* bytes, std::int64_t at,
                                  std::int64_t end) const {
    // `end` is the first start past the last whole match.
    const BytePattern::ByteSet& lastClass = pattern_.classes.back();
    while (at < end) {
        const unsigned char b = bytes[at + length_ - 1];
        if (lastClass[b] && fits(bytes + at)) return at;
        at += shift_[b];
    }
    return end;
}

std::int64_t LineFilter::nextCandidate(const unsigned char* bytes, std::int64_t at,
                                       std::int64_t end) const {
    if (!bytes1_.empty()) {
        const Probes probes{probe1_, probe2_, bytes1_.data(), bytes1_.size(), bytes2_.data(),
                            bytes2_.size()};
        for (;;) {
            const BlockHit hit = probeBlocks(bytes, at, end, probes);
            at = hit.at;
            if (!hit.found) break;
            if (fits(bytes + at)) return at;
            ++at;
        }
    }
    return horspool(bytes, at, end);
}

std::int64_t LineFilter::scanBytes(std::int64_t from, std::int64_t to) const {
    // Lines lie end to end in the store, so one pass covers them all, and a candidate is
    // confirmed on its decoded line.
    const std::string_view first = store_.bytes(from);
    const std::string_view last = store_.bytes(to - 1);
    if (!first.data()) return -1;
    const auto* bytes = reinterpret_cast<const unsigned char*>(first.data());
    const std::int64_t size = (last.data() + last.size()) - first.data();
    // The starts of every whole match lie in [0, end).
    const std::int64_t end = size - length_ + 1;
    std::int64_t at = 0;
    while (at < end) {
        at = nextCandidate(bytes, at, end);
        if (at >= end) break;
        const std::int64_t line = lineAt(first.data() + at, from, to);
        if (lineMatches(line)) return line;
        // The whole line holds no match: go on after it.
        if (line + 1 >= to) return -1;
        at = store_.bytes(line + 1).data() - first.data();
    }
    return -1;
}

std::int64_t LineFilter::scanDecoded(std::int64_t from, std::int64_t to) const {
    for (std::int64_t i = from; i < to; ++i)
        if (lineMatches(i)) return i;
    return -1;
}

std::int64_t LineFilter::firstLine(std::int64_t from, std::int64_t to) const {
    from = std::max<std::int64_t>(from, 0);
    to = std::min(to, store_.size());
    if (from >= to || pattern_.impossible) return -1;
    return pattern_.classes.empty() ? scanDecoded(from, to) : scanBytes(from, to);
}
