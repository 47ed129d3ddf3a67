#pragma once

#include <cstdint>
#include <vector>

// A sequence of counts (the lengths of a text's lines, the rows each line takes) with the sum
// of those before any of them, and the one a running sum falls in, found in microseconds for
// tens of millions: the counts in blocks with their sums, so that a count added or taken in the
// middle moves one block and the blocks' sums, never the counts after it.
class PrefixIndex {
public:
    explicit PrefixIndex(int blockSize = 1024);

    void assign(const std::vector<int>& counts);
    std::int64_t size() const { return firsts_.back(); }
    std::int64_t total() const { return sums_.back(); }
    int at(std::int64_t i) const;
    // The sum of the counts before i (i may be size()).
    std::int64_t sumBefore(std::int64_t i) const;
    // The i whose span [sumBefore(i), sumBefore(i + 1)) holds `sum` (the last one for a sum at or
    // past the total), and how far into it the sum falls.
    std::int64_t find(std::int64_t sum, std::int64_t* within = nullptr) const;
    void set(std::int64_t i, int count);
    // The counts [first, first + removed) become `counts`.
    void replace(std::int64_t first, std::int64_t removed, const std::vector<int>& counts);

    std::size_t memoryBytes() const;

private:
    // The block that holds index i (the last one for i = size()), and i's place in it.
    std::size_t blockOf(std::int64_t i, std::int64_t* inBlock) const;
    // Splits the blocks [from, to] that grew past twice the block size, drops the empty ones,
    // and sums the blocks again.
    void settle(std::size_t from, std::size_t to);

    struct Block {
        std::vector<int> counts;
        std::int64_t sum = 0;
        void resum();
    };
    int blockSize_;
    std::vector<Block> blocks_;
    // Counts and sums before each block; one more than the blocks, the last the totals.
    std::vector<std::int64_t> firsts_{0};
    std::vector<std::int64_t> sums_{0};
};
