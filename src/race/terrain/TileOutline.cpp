#include "race/terrain/TileOutline.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>

namespace korvex {

namespace {

struct Corner {
    int32_t x, y;
    auto operator<=>(const Corner&) const = default;
};

// Directions in counter-clockwise order: right, up, left, down.
constexpr int kDx[4] = {1, 0, -1, 0};
constexpr int kDy[4] = {0, 1, 0, -1};

int64_t Key(int32_t x, int32_t y) {
    return (static_cast<int64_t>(x) << 32) ^ static_cast<uint32_t>(y);
}

}  // namespace

std::vector<std::vector<engine::Vec2>> TileOutlines(const std::vector<TileCell>& cells, float cellSize) {
    std::unordered_set<int64_t> solid;
    for (TileCell c : cells) solid.insert(Key(c.x, c.y));
    auto isSolid = [&](int32_t x, int32_t y) { return solid.count(Key(x, y)) > 0; };

    // Boundary edges with the solid side on their left, keyed by start corner and direction.
    std::map<Corner, std::set<int>> outgoing;
    for (int64_t key : solid) {
        auto x = static_cast<int32_t>(key >> 32), y = static_cast<int32_t>(static_cast<uint32_t>(key));
        if (!isSolid(x, y - 1)) outgoing[{x, y}].insert(0);
        if (!isSolid(x + 1, y)) outgoing[{x + 1, y}].insert(1);
        if (!isSolid(x, y + 1)) outgoing[{x + 1, y + 1}].insert(2);
        if (!isSolid(x - 1, y)) outgoing[{x, y + 1}].insert(3);
    }

    // Each edge leads to exactly one next edge: at a corner where two cells meet only diagonally
    // the left turn is taken, which keeps each one's loop apart. Following that from any edge
    // comes back to it.
    auto nextDir = [&](Corner at, int dir) {
        auto dirs = outgoing.find(at);
        if (dirs == outgoing.end()) return -1;
        for (int turn : {1, 0, 3})
            if (dirs->second.count((dir + turn) % 4)) return (dir + turn) % 4;
        return -1;
    };
    std::set<std::pair<Corner, int>> used;
    std::vector<std::vector<engine::Vec2>> loops;
    for (const auto& [first, dirs] : outgoing)
        for (int firstDir : dirs) {
            if (used.count({first, firstDir})) continue;
            std::vector<Corner> corners;
            Corner at = first;
            int dir = firstDir;
            do {
                used.insert({at, dir});
                corners.push_back(at);
                at = {at.x + kDx[dir], at.y + kDy[dir]};
                dir = nextDir(at, dir);
            } while (dir >= 0 && !(at == first && dir == firstDir));
            // Keep only the corners where the outline turns.
            std::vector<engine::Vec2> loop;
            const size_t n = corners.size();
            for (size_t i = 0; i < n; ++i) {
                Corner prev = corners[(i + n - 1) % n], here = corners[i], next = corners[(i + 1) % n];
                int64_t cross = static_cast<int64_t>(here.x - prev.x) * (next.y - here.y) -
                                static_cast<int64_t>(here.y - prev.y) * (next.x - here.x);
                if (cross != 0) loop.push_back({here.x * cellSize, here.y * cellSize});
            }
            if (loop.size() >= 3) loops.push_back(std::move(loop));
        }
    return loops;
}

}  // namespace korvex
