#include "race/terrain/SpriteShapeOpenCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/ChainCollider.h"
#include "engine/sprites/SpriteShape.h"

namespace korvex {

namespace {

using engine::Vec2;

Vec2 Left(Vec2 v) {
    return {-v.y, v.x};
}

/// Where the line through `from` + d L(a) along a meets the line through `at` + d L(b) along b;
/// nothing for parallel directions.
bool Miter(Vec2 from, Vec2 at, Vec2 a, Vec2 b, float d, Vec2& out) {
    float denominator = Vec2::Cross(a, b);
    if (std::fabs(denominator) < 1e-6f) return false;
    Vec2 p = from + Left(a) * d, q = at + Left(b) * d;
    // p + s a = q + t b  =>  s = cross(q - p, b) / cross(a, b)
    float s = Vec2::Cross(q - p, b) / denominator;
    out = p + a * s;
    float reach = SpriteShapeOpenCollider::kMiterLimit * std::fabs(d);
    Vec2 spike = out - at;
    if (spike.Length() > reach) out = at + spike.Normalized() * reach;
    return true;
}

}  // namespace

std::vector<Vec2> OpenPathBand(const std::vector<Vec2>& input, float d, float e) {
    // Repeated points have no direction; they would only fold the band.
    std::vector<Vec2> p;
    for (Vec2 v : input)
        if (p.empty() || (v - p.back()).LengthSquared() > 1e-12f) p.push_back(v);
    const size_t n = p.size();
    std::vector<Vec2> band;
    if (n < 2) return band;
    auto dir = [&](size_t i) { return (p[i + 1] - p[i]).Normalized(); };  // segment i
    const Vec2 u0 = dir(0), w = dir(n - 2);
    band.push_back(p[0] - u0 * e + Left(u0) * d);
    for (size_t i = 1; i + 1 < n; ++i) {
        Vec2 v;
        if (Miter(p[i - 1], p[i], dir(i - 1), dir(i), d, v)) band.push_back(v);
    }
    band.push_back(p[n - 1] + w * e + Left(w) * d);
    band.push_back(p[n - 1] + w * e - Left(w) * d);
    for (size_t i = n - 2; i >= 1; --i) {
        Vec2 v;
        if (Miter(p[i + 1], p[i], -dir(i), -dir(i - 1), d, v)) band.push_back(v);
    }
    band.push_back(p[0] - u0 * e - Left(u0) * d);
    return band;
}

void SpriteShapeOpenCollider::OnStart() {
    spriteShape = GetComponent<engine::SpriteShape>();
    polygonCollider = GetComponent<engine::ChainCollider>();
    UpdateCollider();
}

void SpriteShapeOpenCollider::OnFrame() {
    if (updateCollider) UpdateCollider();
}

void SpriteShapeOpenCollider::UpdateCollider() {
    if (!spriteShape || !polygonCollider) return;
    std::vector<Vec2> path;
    for (const auto& point : spriteShape->spline.points) path.push_back(point.position + offset);
    std::vector<Vec2> band = OpenPathBand(path, polygonDistance, endExtents);
    if (band == last_) return;
    last_ = band;
    if (band.size() < 3) {
        polygonCollider->SetEnabled(false);
        return;
    }
    // The band runs clockwise; the chain is solid when it runs the other way.
    std::reverse(band.begin(), band.end());
    polygonCollider->SetPoints(std::move(band));
    polygonCollider->SetEnabled(true);
}

}  // namespace korvex
