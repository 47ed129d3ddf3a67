/*
 * Keeps a long list of counts in blocks, so that an index or a running sum is found without
 * walking the whole list. For each block, firsts_ and sums_ hold how many counts stand before it
 * and what they add up to, with a closing entry for the whole list. Lookups search these tables,
 * then walk inside one block. Every edit must bring the tables up to date: set() does it in place,
 * assign() and replace() through settle().
 */
#include "state/prefixindex.h"

#include <algorithm>
#include <numeric>

// At least 1, since assign() and settle() step by this size and would not advance at 0.
PrefixIndex::PrefixIndex(int blockSize) : blockSize_(std::max(blockSize, 1)) {}

void PrefixIndex::Block::resum() {
    sum = std::accumulate(counts.begin(), counts.end(), std::int64_t{0});
}

void PrefixIndex::assign(const std::vector<int>& counts) {
    blocks_.clear();
    const auto size = static_cast<std::size_t>(blockSize_);
    for (std::size_t at = 0; at < counts.size(); at += size) {
        const auto end = std::min(counts.size(), at + size);
        Block b;
        b.counts.assign(counts.begin() + static_cast<std::ptrdiff_t>(at),
                        counts.begin() + static_cast<std::ptrdiff_t>(end));
        b.resum();
        blocks_.push_back(std::move(b));
    }
    // The blocks are already cut to size, 10 counts at size 4 giving 4, 4 and 2; this call builds
    // the tables, and gives an empty list its one empty block.
    settle(0, 0);
}

std::size_t PrefixIndex::blockOf(std::int64_t i, std::int64_t* inBlock) const {
    // The last block whose first index is at or before i.
    const auto it = std::upper_bound(firsts_.begin(), firsts_.end() - 1, i);
    // The search leaves out the closing entry, so an index just past the end falls in the last
    // block: with firsts_ {0, 4, 8}, index 8 gives block 1, place 4, where replace() can append.
    std::size_t block = static_cast<std::size_t>(it - firsts_.begin());
    block = block > 0 ? block - 1 : 0;
    if (inBlock) *inBlock = i - firsts_[block];
    return block;
}

int PrefixIndex::at(std::int64_t i) const {
    std::int64_t in = 0;
    const std::size_t block = blockOf(i, &in);
    return blocks_[block].counts[static_cast<std::size_t>(in)];
}

std::int64_t PrefixIndex::sumBefore(std::int64_t i) const {
    if (i >= size()) return total();
    std::int64_t in = 0;
    const std::size_t block = blockOf(i, &in);
    const std::vector<int>& c = blocks_[block].counts;
    return sums_[block] + std::accumulate(c.begin(), c.begin() + in, std::int64_t{0});
}

std::int64_t PrefixIndex::find(std::int64_t sum, std::int64_t* within) const {
    const std::int64_t last = size() - 1;
    // A sum at or past the total belongs to the last count, even when that is 0; this puts the end
    // of a text on its last line.
    if (last < 0 || sum >= total()) {
        if (within) *within = last < 0 ? 0 : sum - sumBefore(last);
        return std::max<std::int64_t>(last, 0);
    }
    sum = std::max<std::int64_t>(sum, 0);
    // The last block whose sum before it is at or below `sum` (blocks of no count passed over),
    // then along its counts: the sum ends inside it, since the total lies past it.
    const auto it = std::upper_bound(sums_.begin(), sums_.end() - 1, sum);
    const std::size_t block = static_cast<std::size_t>(it - sums_.begin()) - 1;
    std::int64_t left = sum - sums_[block];
    const std::vector<int>& c = blocks_[block].counts;
    // With counts {4, 0, 3} and 4 left, the 4 and the 0 are used up and the third count is found
    // with 0 within it.
    std::size_t k = 0;
    while (k + 1 < c.size() && left >= c[k]) left -= c[k++];
    if (within) *within = left;
    return firsts_[block] + static_cast<std::int64_t>(k);
}

void PrefixIndex::set(std::int64_t i, int count) {
    std::int64_t in = 0;
    const std::size_t block = blockOf(i, &in);
    int& now = blocks_[block].counts[static_cast<std::size_t>(in)];
    const std::int64_t delta = count - now;
    now = count;
    if (delta == 0) return;
    blocks_[block].sum += delta;
    // Later blocks and the closing total shift by the change; firsts_ stays, as no count was added
    // or removed.
    for (std::size_t k = block + 1; k < sums_.size(); ++k) sums_[k] += delta;
}

void PrefixIndex::replace(std::int64_t first, std::int64_t removed,
                          const std::vector<int>& counts) {
    if (blocks_.empty()) blocks_.emplace_back();
    std::int64_t in = 0;
    const std::size_t touched = blockOf(first, &in);
    std::size_t block = touched;
    // What goes stands in this block and the ones after it.
    for (std::int64_t left = removed; left > 0 && block < blocks_.size();) {
        std::vector<int>& c = blocks_[block].counts;
        const std::int64_t here =
            std::min<std::int64_t>(left, static_cast<std::int64_t>(c.size()) - in);
        c.erase(c.begin() + in, c.begin() + in + here);
        blocks_[block].resum();
        left -= here;
        if (left > 0) {
            ++block;
            in = 0;
        }
    }
    // The new counts go where the first one went.
    std::vector<int>& into = blocks_[touched].counts;
    // Entries of firsts_ for later blocks may be out of date by now, but nothing before this block
    // changed, so its own still holds.
    const std::int64_t at =
        std::min<std::int64_t>(first - firsts_[touched], static_cast<std::int64_t>(into.size()));
    into.insert(into.begin() + at, counts.begin(), counts.end());
    blocks_[touched].resum();
    settle(touched, std::min(block, blocks_.size() - 1));
}

void PrefixIndex::settle(std::size_t from, std::size_t to) {
    const std::size_t size = static_cast<std::size_t>(blockSize_);
    std::vector<Block> settled;
    for (std::size_t k = from; k <= to && k < blocks_.size(); ++k) {
        std::vector<int>& c = blocks_[k].counts;
        // Up to twice the size stays whole, so that not every insert into a full block splits it:
        // at size 4 a block of 8 stays and one of 9 becomes 4, 4 and 1.
        if (c.size() <= 2 * size) {
            if (!c.empty()) settled.push_back(std::move(blocks_[k]));
            continue;
        }
        for (std::size_t at = 0; at < c.size(); at += size) {
            Block piece;
            piece.counts.assign(
                c.begin() + static_cast<std::ptrdiff_t>(at),
                c.begin() + static_cast<std::ptrdiff_t>(std::min(c.size(), at + size)));
            piece.resum();
            settled.push_back(std::move(piece));
        }
    }
    if (from < blocks_.size()) {
        const auto begin = blocks_.begin() + static_cast<std::ptrdiff_t>(from);
        const auto end =
            blocks_.begin() + static_cast<std::ptrdiff_t>(std::min(to + 1, blocks_.size()));
        const auto at = blocks_.erase(begin, end);
        blocks_.insert(at, std::make_move_iterator(settled.begin()),
                       std::make_move_iterator(settled.end()));
    }
    // blockOf() needs a block to return even when no count is left.
    if (blocks_.empty()) blocks_.emplace_back();
    firsts_.resize(blocks_.size() + 1);
    sums_.resize(blocks_.size() + 1);
    firsts_[0] = sums_[0] = 0;
    for (std::size_t k = 0; k < blocks_.size(); ++k) {
        firsts_[k + 1] = firsts_[k] + static_cast<std::int64_t>(blocks_[k].counts.size());
        sums_[k + 1] = sums_[k] + blocks_[k].sum;
    }
}

std::size_t PrefixIndex::memoryBytes() const {
    std::size_t bytes = sizeof(std::int64_t) * (firsts_.capacity() + sums_.capacity()) +
                        sizeof(Block) * blocks_.capacity();
    for (const Block& b : blocks_) bytes += sizeof(int) * b.counts.capacity();
    return bytes;
}
