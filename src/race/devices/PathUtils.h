#pragma once

#include <span>

#include "engine/core/Math.h"

namespace korvex::PathUtils {

/// Length of segment i (point i to i+1); 0 outside the path.
float GetPathSegmentDistance(std::span<const engine::Vec3> path, int i);
float GetPathTotalDistance(std::span<const engine::Vec3> path);
/// The segment holding distance d (clamped to the path): 0 at the start, the last at the end.
int GetSegment(std::span<const engine::Vec3> path, float d);
/// How much of GetSegment's segment d covers, 0..1; 0 for a segment of no length.
float GetSegmentAlpha(std::span<const engine::Vec3> path, float d);
/// The point at distance d (clamped); z is 0 past the first point.
engine::Vec3 GetPointAtPath(std::span<const engine::Vec3> path, float d);

}  // namespace korvex::PathUtils
