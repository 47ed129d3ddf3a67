#pragma once

#include <cstdint>
#include <array>
#include <vector>

#include "search/matcher.h"

class LineStore;

// Finds the first stored line that holds a match, working on the store's bytes: the lines are
// not decoded one by one, only those whose bytes could hold a match, and each of those is
// confirmed by the matcher on its decoded text. The answer is the one that decoding every line
// and asking the matcher would give. A matcher whose matches span lines is not for this.
class LineFilter {
public:
    LineFilter(const LineStore& store, const Matcher& matcher);

    // The first index in [from, to) whose line holds a match, or -1.
    std::int64_t firstLine(std::int64_t from, std::int64_t to) const;

private:
    bool lineMatches(std::int64_t index) const;
    std::int64_t lineAt(const char* byte, std::int64_t from, std::int64_t to) const;
    // The first place in [at, end) where the bytes fit every class of the pattern, or end.
    std::int64_t nextCandidate(const unsigned char* bytes, std::int64_t at,
                               std::int64_t end) const;
    std::int64_t horspool(const unsigned char* bytes, std::int64_t at, std::int64_t end) const;
    bool fits(const unsigned char* bytes) const;
    std::int64_t scanBytes(std::int64_t from, std::int64_t to) const;
    std::int64_t scanDecoded(std::int64_t from, std::int64_t to) const;

    const LineStore& store_;
    const Matcher& matcher_;
    BytePattern pattern_;
    std::int64_t length_ = 0;  // bytes of a match
    // Two places of a match whose classes hold few bytes: a block of the store is tested at
    // both at once (32 bytes a step), and only where both fit is the whole pattern tried.
    // Empty when a class is too wide for that; then Horspool's skip table finds candidates.
    std::int64_t probe1_ = 0, probe2_ = 0;
    std::vector<unsigned char> bytes1_, bytes2_;
    std::array<std::int64_t, 256> shift_{};
};
