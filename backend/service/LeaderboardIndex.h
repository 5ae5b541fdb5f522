#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <vector>

#include "backend/storage/Storage.h"

namespace korvex::backend {

struct RankedScore {
    /// 0 is the best.
    int64_t position = 0;
    ScoreRecord score;
};

/// Where a slice of `count` entries around `position` starts on a board of `size` entries: the
/// position in the middle (one more entry after it than before for an even count), moved inward at
/// the edges so the slice stays full when the board is long enough.
int64_t AroundStart(int64_t position, int64_t size, int count);

/// One version of one statistic held in memory in rank order: higher values first, then the
/// earlier time, then the older account. Position lookups, slices and updates are O(log n).
/// Safe from any thread; readers run side by side.
class LeaderboardIndex {
public:
    LeaderboardIndex();
    ~LeaderboardIndex();

    /// Keeps the better of the player's value and this one; true when the board changed.
    bool Offer(const ScoreRecord& score);
    int64_t size() const;
    /// At most `count` entries from `start`.
    std::vector<RankedScore> Range(int64_t start, int count) const;
    std::optional<RankedScore> Find(PlayerKey player) const;
    /// The player's slice (AroundStart) and its own entry; the entry is empty when the player has
    /// no value, and the slice is then the end of the board.
    std::vector<RankedScore> Around(PlayerKey player, int count, std::optional<RankedScore>& own) const;

private:
    struct Tree;
    mutable std::shared_mutex mutex_;
    std::unique_ptr<Tree> tree_;
};

}  // namespace korvex::backend
