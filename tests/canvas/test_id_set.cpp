#include "canvas/IdSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quom {
namespace {

// A long session: a large tag keeps the items of the drawing opened at the
// start while a thousand items at a time are deleted and made anew (undo
// and redo of a delete), so ids rise far past the table's size. Every
// operation must stay as short as in the first round: the lookup of a new
// id reads about a group of neighbouring slots (one cache line), not a run
// of old ones.
TEST(FlatIdSet, RisingIdsReplacedAThousandAtATimeKeepEveryLookupShort) {
    constexpr int kKept = 100000, kBatch = 1000, kLast = 1000000;
    FlatIdSet set;
    for (int id = 1; id <= kKept; ++id) set.insert(id);
    int next = kKept + 1;
    std::vector<int> batch;
    for (; next <= kKept + kBatch; ++next) batch.push_back(next);
    for (int id : batch) set.insert(id);

    std::size_t rounds = 0, worst_round_total = 0, longest = 0;
    while (next + kBatch - 1 <= kLast) {
        for (int id : batch) set.erase(id);
        batch.clear();
        std::size_t total = 0;
        for (int i = 0; i < kBatch; ++i, ++next) {
            const std::size_t probes = set.probe_length(next);
            total += probes;
            longest = std::max(longest, probes);
            set.insert(next);
            batch.push_back(next);
        }
        worst_round_total = std::max(worst_round_total, total);
        ++rounds;
        // Stop at the first long round: the old layout took minutes here.
        ASSERT_LE(total, std::size_t{16} * kBatch) << "round " << rounds << ", ids up to " << next - 1;
        ASSERT_EQ(set.size(), std::size_t{kKept + kBatch});
    }
    EXPECT_EQ(rounds, std::size_t{(kLast - kKept) / kBatch - 1});
    EXPECT_LE(longest, 64u);
    RecordProperty("worst_round_probes", static_cast<int>(worst_round_total));

    // And it still holds exactly the kept ids and the last batch.
    std::vector<int> held;
    set.for_each([&](int id) { held.push_back(id); });
    std::sort(held.begin(), held.end());
    std::vector<int> expected;
    for (int id = 1; id <= kKept; ++id) expected.push_back(id);
    expected.insert(expected.end(), batch.begin(), batch.end());
    EXPECT_EQ(held, expected);
    EXPECT_TRUE(set.contains(kKept));
    EXPECT_FALSE(set.contains(kKept + 1));
    EXPECT_TRUE(set.contains(batch.back()));
}

// Inserting twice, erasing what is not there and erasing everything leave
// the set as a set of those ids would be.
TEST(FlatIdSet, BehavesAsASetThroughGrowthAndTombstones) {
    FlatIdSet set;
    EXPECT_TRUE(set.empty());
    set.erase(5);  // nothing there yet
    for (int id = 1; id <= 5000; ++id) set.insert(id);
    for (int id = 1; id <= 5000; id += 2) set.insert(id);
    EXPECT_EQ(set.size(), 5000u);
    for (int id = 2; id <= 5000; id += 2) set.erase(id);
    set.erase(6001);
    EXPECT_EQ(set.size(), 2500u);
    for (int id = 1; id <= 5000; ++id) ASSERT_EQ(set.contains(id), id % 2 == 1) << id;
    for (int id = 1; id <= 5000; id += 2) set.erase(id);
    EXPECT_TRUE(set.empty());
    std::size_t seen = 0;
    set.for_each([&](int) { ++seen; });
    EXPECT_EQ(seen, 0u);
}

}  // namespace
}  // namespace quom
