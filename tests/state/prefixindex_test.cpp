/*
 * Checks an index over a list of counts, which gives the sum before an item and finds the item
 * that holds a position, against a plain vector. The test makes the same random changes to both,
 * and after each step the helper works out the expected answers again with a running sum.
 */
#include "state/prefixindex.h"

#include <gtest/gtest.h>
#include <numeric>
#include <random>

namespace {

// Every query against the counts themselves.
void expectIndexOf(const PrefixIndex& index, const std::vector<int>& counts) {
    ASSERT_EQ(index.size(), static_cast<std::int64_t>(counts.size()));
    std::int64_t before = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        ASSERT_EQ(index.at(static_cast<std::int64_t>(i)), counts[i]) << i;
        ASSERT_EQ(index.sumBefore(static_cast<std::int64_t>(i)), before) << i;
        // With counts 2, 0, 3, positions 0 and 1 belong to item 0 and positions 2 to 4 to item 2.
        // The item with count 0 holds no position, so find must step over it.
        for (int k = 0; k < counts[i]; ++k) {
            std::int64_t within = -1;
            ASSERT_EQ(index.find(before + k, &within), static_cast<std::int64_t>(i));
            ASSERT_EQ(within, k);
        }
        before += counts[i];
    }
    EXPECT_EQ(index.total(), before);
    if (!counts.empty()) {
        // A position past the total must give the last item.
        EXPECT_EQ(index.find(before + 5), index.size() - 1);
    }
}

// Random replacements of every size, across blocks of three, against a plain vector; counts of
// nothing (an empty last line) among them.
TEST(PrefixIndex, FollowsEveryReplacementAsAVectorWould) {
    std::mt19937 random(11);
    for (int blockSize : {1, 3, 1024}) {
        SCOPED_TRACE(blockSize);
        PrefixIndex index(blockSize);
        std::vector<int> counts(20);
        std::iota(counts.begin(), counts.end(), 1);
        index.assign(counts);
        expectIndexOf(index, counts);
        for (int step = 0; step < 300; ++step) {
            // May equal the size, which makes the replacement an append; removed is then cut to 0.
            const auto first = static_cast<std::int64_t>(random() % (counts.size() + 1));
            const auto removed = std::min<std::int64_t>(
                static_cast<std::int64_t>(random() % (step % 20 == 0 ? 15 : 3)),
                static_cast<std::int64_t>(counts.size()) - first);
            std::vector<int> added(random() % (step % 25 == 0 ? 12 : 3));
            for (int& a : added) a = static_cast<int>(random() % 4) + (step % 7 == 0 ? 0 : 1);
            counts.erase(counts.begin() + first, counts.begin() + first + removed);
            counts.insert(counts.begin() + first, added.begin(), added.end());
            index.replace(first, removed, added);
            if (!counts.empty() && step % 3 == 0) {
                const auto at = static_cast<std::int64_t>(random() % counts.size());
                counts[static_cast<std::size_t>(at)] = static_cast<int>(random() % 5) + 1;
                index.set(at, counts[static_cast<std::size_t>(at)]);
            }
            expectIndexOf(index, counts);
            // A failed ASSERT leaves only the helper, so the loop has to end the test itself.
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
