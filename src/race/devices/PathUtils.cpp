/*
 * Measures polylines by walking their segments from the first point and adding up lengths. Locate
 * turns a distance into a segment and a fraction, and the segment, alpha and point queries all go
 * through it, so they agree on joints and ends. Nothing is cached: each query measures the path
 * again.
 */
#include "race/devices/PathUtils.h"

#include <algorithm>
#include <cmath>

namespace korvex::PathUtils {

namespace {

struct Place {
    int segment = 0;
    float alpha = 0;
};

// Where d falls, walking the segments once; zero-length segments are passed over, never divided by.
Place Locate(std::span<const engine::Vec3> path, float d) {
    const int segments = static_cast<int>(path.size()) - 1;
    if (segments <= 0) return {};
    d = std::clamp(d, 0.0f, GetPathTotalDistance(path));
    float walked = 0;
    for (int i = 0; i < segments; ++i) {
        const float length = GetPathSegmentDistance(path, i);
        // A distance on a joint belongs to the earlier segment. With lengths 5 and 6, d = 8 passes
        // the first and gives segment 1, alpha (8 - 5) / 6 = 0.5, while d = 5 gives segment 0,
        // alpha 1. The last segment takes whatever rounding leaves over.
        if (d <= walked + length || i == segments - 1)
            return {i, length > 0 ? std::clamp((d - walked) / length, 0.0f, 1.0f) : 0.0f};
        walked += length;
    }
    return {segments - 1, 1};
}

}  // namespace

float GetPathSegmentDistance(std::span<const engine::Vec3> path, int i) {
    if (i < 0 || i + 1 >= static_cast<int>(path.size())) return 0;
    const engine::Vec3 a = path[static_cast<size_t>(i)], b = path[static_cast<size_t>(i) + 1];
    return std::hypot(b.x - a.x, b.y - a.y, b.z - a.z);
}

float GetPathTotalDistance(std::span<const engine::Vec3> path) {
    float total = 0;
    for (int i = 0; i + 1 < static_cast<int>(path.size()); ++i) total += GetPathSegmentDistance(path, i);
    return total;
}

int GetSegment(std::span<const engine::Vec3> path, float d) {
    return Locate(path, d).segment;
}

float GetSegmentAlpha(std::span<const engine::Vec3> path, float d) {
    return Locate(path, d).alpha;
}

engine::Vec3 GetPointAtPath(std::span<const engine::Vec3> path, float d) {
    if (path.empty()) return {};
    // One point makes no segment, so reading segment + 1 below would run off the path.
    if (path.size() == 1 || d <= 0) return path.front();
    const Place at = Locate(path, d);
    const engine::Vec3 a = path[static_cast<size_t>(at.segment)],
                       b = path[static_cast<size_t>(at.segment) + 1];
    return {a.x + (b.x - a.x) * at.alpha, a.y + (b.y - a.y) * at.alpha, 0};
}

}  // namespace korvex::PathUtils
