#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "race/TileCell.h"

namespace korvex {

/// The outlines of the union of `cells` (each cellSize square, cell (0, 0) at the origin), one
/// closed loop per boundary: counter-clockwise around solid ground, clockwise around holes.
/// Straight runs are one edge however many cells they cross, so nothing snags on cell seams;
/// cells that touch only at a corner give separate loops.
std::vector<std::vector<engine::Vec2>> TileOutlines(const std::vector<TileCell>& cells, float cellSize);

}  // namespace korvex
