#pragma once

#include <cmath>
#include <vector>

#include "engine/core/Math.h"

namespace korvex::test {

/// A course line that doubles back: vertical arms in a width x height box, joined alternately at
/// the top and the bottom, sampled evenly at `points` points with a small wiggle; a blocking line
/// between each pair of arms runs from their open end to short of their turn.
struct SnakeCourse {
    std::vector<engine::Vec2> line;
    std::vector<std::vector<engine::Vec2>> blockers;

    SnakeCourse(int arms, float width, float height, int points) {
        using engine::Vec2;
        const float spacing = width / static_cast<float>(arms);
        const float margin = 0.05f * height;
        std::vector<Vec2> corners;
        for (int i = 0; i < arms; ++i) {
            float x = spacing * (static_cast<float>(i) + 0.5f);
            bool up = i % 2 == 0;
            corners.push_back({x, up ? margin : height - margin});
            corners.push_back({x, up ? height - margin : margin});
        }
        std::vector<float> along{0};
        for (size_t i = 1; i < corners.size(); ++i)
            along.push_back(along.back() + Vec2::Distance(corners[i - 1], corners[i]));
        size_t leg = 1;
        for (int k = 0; k < points; ++k) {
            float s = along.back() * static_cast<float>(k) / static_cast<float>(points - 1);
            while (leg + 1 < corners.size() && along[leg] < s) ++leg;
            float t = (s - along[leg - 1]) / (along[leg] - along[leg - 1]);
            Vec2 p = corners[leg - 1] + (corners[leg] - corners[leg - 1]) * t;
            p.x += 0.3f * std::sin(0.7f * static_cast<float>(k));
            line.push_back(p);
        }
        for (int i = 0; i + 1 < arms; ++i) {
            float x = spacing * static_cast<float>(i + 1);
            bool turnAtTop = i % 2 == 0;
            float open = turnAtTop ? 0.0f : height, shut = turnAtTop ? height - 2 * margin : 2 * margin;
            blockers.push_back({{x, open}, {x + 0.4f, (open + shut) * 0.5f}, {x, shut}});
        }
    }
};

}  // namespace korvex::test
