/*
 * Keeps one leaderboard in memory as two views of the same scores: an order-statistics tree sorted
 * best first, and a hash map from each player to the exact key under which that player sits in the
 * tree. Offer changes both views under the exclusive lock, so they agree whenever a reader holds
 * the shared one. Readers go from player to key through the map, from key to position with
 * order_of_key, and from position to entries with find_by_order.
 */
#include "backend/service/LeaderboardIndex.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <mutex>
#include <unordered_map>

namespace korvex::backend {
namespace {

struct RankKey {
    int32_t value;
    int64_t updatedMs;
    PlayerKey player;
};

// The player is the last tie-breaker, so two players never compare equal; the tree holds unique
// keys and would drop the second of two equal ones. SqliteStorage ranks with the same order in
// SQL, so a change here has to be made there too.
struct RanksBefore {
    bool operator()(const RankKey& a, const RankKey& b) const {
        if (a.value != b.value) return a.value > b.value;
        if (a.updatedMs != b.updatedMs) return a.updatedMs < b.updatedMs;
        return a.player < b.player;
    }
};

using OrderedTree = __gnu_pbds::tree<RankKey, __gnu_pbds::null_type, RanksBefore, __gnu_pbds::rb_tree_tag,
                                     __gnu_pbds::tree_order_statistics_node_update>;

}  // namespace

struct LeaderboardIndex::Tree {
    OrderedTree ranked;
    std::unordered_map<PlayerKey, RankKey> byPlayer;
};

// On a board of 100 with count 5, position 10 gives 10 - 2 = 8, and position 99 gives 97, which is
// pulled back to 95 so that five entries remain. With size 3 and count 5 the shift gives -2, which
// becomes 0.
int64_t AroundStart(int64_t position, int64_t size, int count) {
    int64_t start = position - (count - 1) / 2;
    if (start + count > size) start = size - count;
    return start < 0 ? 0 : start;
}

LeaderboardIndex::LeaderboardIndex() : tree_(std::make_unique<Tree>()) {}
LeaderboardIndex::~LeaderboardIndex() = default;

bool LeaderboardIndex::Offer(const ScoreRecord& score) {
    std::unique_lock lock(mutex_);
    RankKey key{score.value, score.updatedMs, score.player};
    auto [it, inserted] = tree_->byPlayer.try_emplace(score.player, key);
    if (!inserted) {
        // Values only improve; among equal values the first time reached stands.
        if (it->second.value >= score.value) return false;
        // The tree finds an entry by its full key, so the old key must be erased before the map
        // forgets it. Otherwise the player would stay on the board twice.
        tree_->ranked.erase(it->second);
        it->second = key;
    }
    tree_->ranked.insert(key);
    return true;
}

int64_t LeaderboardIndex::size() const {
    std::shared_lock lock(mutex_);
    return static_cast<int64_t>(tree_->ranked.size());
}

std::vector<RankedScore> LeaderboardIndex::Range(int64_t start, int count) const {
    std::shared_lock lock(mutex_);
    std::vector<RankedScore> entries;
    if (start < 0 || count <= 0 || start >= static_cast<int64_t>(tree_->ranked.size())) return entries;
    auto it = tree_->ranked.find_by_order(static_cast<size_t>(start));
    for (int64_t position = start; it != tree_->ranked.end() && position < start + count; ++it, ++position)
        entries.push_back(RankedScore{position, ScoreRecord{it->player, it->value, it->updatedMs}});
    return entries;
}

std::optional<RankedScore> LeaderboardIndex::Find(PlayerKey player) const {
    std::shared_lock lock(mutex_);
    auto it = tree_->byPlayer.find(player);
    if (it == tree_->byPlayer.end()) return std::nullopt;
    const RankKey& key = it->second;
    // order_of_key counts the keys that rank before this one, which is exactly the zero-based
    // position.
    return RankedScore{static_cast<int64_t>(tree_->ranked.order_of_key(key)),
                       ScoreRecord{key.player, key.value, key.updatedMs}};
}

std::vector<RankedScore> LeaderboardIndex::Around(PlayerKey player, int count,
                                                  std::optional<RankedScore>& own) const {
    std::shared_lock lock(mutex_);
    int64_t size = static_cast<int64_t>(tree_->ranked.size());
    auto found = tree_->byPlayer.find(player);
    own.reset();
    int64_t start;
    if (found != tree_->byPlayer.end()) {
        const RankKey& key = found->second;
        own = RankedScore{static_cast<int64_t>(tree_->ranked.order_of_key(key)),
                          ScoreRecord{key.player, key.value, key.updatedMs}};
        start = AroundStart(own->position, size, count);
    } else {
        // A player without a value is treated as standing just past the last entry of a board one
        // longer. With 10 entries and count 5 the start is 11 - 5 = 6, so the slice holds
        // positions 6 to 9 and leaves one place for the player.
        start = AroundStart(size, size + 1, count);
    }
    std::vector<RankedScore> entries;
    // Reached on an empty board, and also with count 1 for a player without a value, where the
    // start equals the size.
    if (start >= size) return entries;
    auto it = tree_->ranked.find_by_order(static_cast<size_t>(start));
    for (int64_t position = start; it != tree_->ranked.end() && position < start + count; ++it, ++position)
        entries.push_back(RankedScore{position, ScoreRecord{it->player, it->value, it->updatedMs}});
    return entries;
}

}  // namespace korvex::backend
