/*
 * Checks the ranking index: where a window around a player starts, and whether offers, lookups and
 * slices agree with a plain map sorted afterwards. Positions count from zero, with the best score
 * first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "backend/service/LeaderboardIndex.h"

namespace korvex::backend::test {
namespace {

TEST(BackendLeaderboardIndex, AroundStartCentresAndStaysInsideTheBoard) {
    // With room on both sides, (count - 1) / 2 entries stand above the player: for position 50 and
    // count 100 that is 49, so the start is 1. Near either end the window shifts to stay full, and
    // a board smaller than count starts at 0.
    const struct {
        int64_t position, size;
        int count;
        int64_t start;
    } cases[] = {
        {0, 10, 5, 0},     {5, 10, 5, 3},        {9, 10, 5, 5},  {2, 3, 100, 0},        {49, 200, 100, 0},
        {50, 200, 100, 1}, {199, 200, 100, 100}, {0, 0, 100, 0}, {150, 1000, 100, 101}, {7, 8, 1, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AroundStart(c.position, c.size, c.count), c.start)
            << c.position << " of " << c.size << ", " << c.count;
}

// The index against a sorted list, over a fixed random sequence of offers with many ties.
TEST(BackendLeaderboardIndex, AgreesWithASortedListUnderRandomOffers) {
    LeaderboardIndex index;
    std::map<PlayerKey, ScoreRecord> model;
    std::mt19937 random(1234);
    for (int step = 0; step < 4000; ++step) {
        // Braced initialisers are evaluated left to right and mt19937 is fixed by the standard, so
        // every run draws the same offers.
        ScoreRecord offer{static_cast<PlayerKey>(random() % 300 + 1), static_cast<int32_t>(random() % 50),
                          static_cast<int64_t>(random() % 20)};
        auto [it, inserted] = model.try_emplace(offer.player, offer);
        // An equal value is not better: the stored record stays, even if the offer carries an
        // earlier time.
        bool better = inserted || offer.value > it->second.value;
        if (better) it->second = offer;
        EXPECT_EQ(index.Offer(offer), better);
    }
    std::vector<ScoreRecord> sorted;
    for (const auto& [player, score] : model) sorted.push_back(score);
    // Higher values come first, then earlier times, then lower player keys. Keys are unique, so no
    // two entries tie and the expected order is fully determined.
    std::sort(sorted.begin(), sorted.end(), [](const ScoreRecord& a, const ScoreRecord& b) {
        if (a.value != b.value) return a.value > b.value;
        if (a.updatedMs != b.updatedMs) return a.updatedMs < b.updatedMs;
        return a.player < b.player;
    });
    ASSERT_EQ(index.size(), static_cast<int64_t>(sorted.size()));
    for (size_t i = 0; i < sorted.size(); ++i) {
        auto found = index.Find(sorted[i].player);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->position, static_cast<int64_t>(i));
    }
    auto slice = index.Range(37, 100);
    ASSERT_EQ(slice.size(), 100u);
    for (size_t i = 0; i < slice.size(); ++i) EXPECT_EQ(slice[i].score.player, sorted[37 + i].player);
    EXPECT_TRUE(index.Range(static_cast<int64_t>(sorted.size()), 10).empty());

    std::optional<RankedScore> own;
    auto around = index.Around(sorted[5].player, 21, own);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->position, 5);
    ASSERT_EQ(around.size(), 21u);
    // Ten entries above position 5 would start at -5, so the window moves to 0 and still holds 21.
    EXPECT_EQ(around.front().position, 0);
    // Keys run from 1 to 300, so 9999 is not on the board. The call clears own and returns the
    // last 20 entries, one fewer than the count asked for.
    around = index.Around(9999, 21, own);
    EXPECT_FALSE(own);
    ASSERT_EQ(around.size(), 20u);
    EXPECT_EQ(around.back().position, static_cast<int64_t>(sorted.size()) - 1);
}

}  // namespace
}  // namespace korvex::backend::test
