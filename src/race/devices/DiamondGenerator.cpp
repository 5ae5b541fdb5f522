/*
 * Places diamonds at even steps along the points of another object's edge collider. The
 * generator's live children are the diamonds, so no separate list is kept. GeneratePoints clears
 * them and then runs the same update that can also be called alone to fit the existing ones to a
 * changed line.
 */
#include "race/devices/DiamondGenerator.h"

#include <cmath>
#include <vector>

#include "engine/content/ObjectTemplate.h"
#include "engine/core/Engine.h"
#include "engine/physics/EdgeCollider.h"
#include "race/devices/PathUtils.h"
#include "race/devices/RunnerContact.h"

namespace korvex {

namespace {

// Gives an empty line when the shape is gone or has no EdgeCollider. The points are taken as
// stored, without the shape's own transform.
std::vector<engine::Vec3> LineOf(const engine::GameObject* shape) {
    std::vector<engine::Vec3> line;
    const auto* edge = shape ? shape->GetComponent<engine::EdgeCollider>() : nullptr;
    if (!edge) return line;
    for (engine::Vec2 p : edge->points) line.emplace_back(p, 0.0f);
    return line;
}

// Children already being destroyed do not count: a rebuild in one frame must not see them.
std::vector<engine::GameObject*> LiveChildren(engine::GameObject& parent) {
    std::vector<engine::GameObject*> out;
    for (const auto& child : parent.children())
        if (!child->IsPendingDestroy()) out.push_back(child.get());
    return out;
}

}  // namespace

void DiamondGenerator::GeneratePoints() {
    CleanPoints();
    UpdatePointPositions();
}

void DiamondGenerator::CleanPoints() {
    // LiveChildren returns its own list, so destroying does not disturb the loop.
    for (engine::GameObject* child : LiveChildren(gameObject())) engine::Destroy(child);
}

void DiamondGenerator::UpdatePointPositions() {
    // Written as a negation so that NaN is refused too; the division below needs a positive step.
    if (!(distanceBetweenDiamonds > 0)) {
        ContentError(*this, "DiamondGenerator", "distanceBetweenDiamonds must be above 0");
        return;
    }
    const std::vector<engine::Vec3> line = LineOf(spriteShape.Get());
    splineDistance = PathUtils::GetPathTotalDistance(line);
    const auto wanted = static_cast<size_t>(std::floor(splineDistance / distanceBetweenDiamonds));
    std::vector<engine::GameObject*> diamonds = LiveChildren(gameObject());
    // Distances grow with the index, so the walk from the back can stop at the first diamond that
    // still fits. With a step of 0.5 and a line cut to 1.2, index 3 (1.5) goes and index 2 (1.0)
    // stays.
    for (size_t i = diamonds.size(); i-- > 0;) {
        if (distanceBetweenDiamonds * static_cast<float>(i) <= splineDistance) break;
        engine::Destroy(diamonds[i]);
        diamonds.pop_back();
    }
    while (diamonds.size() < wanted) {
        auto made = engine::Instantiate(diamondTemplate, &gameObject());
        if (!made) {
            ContentError(*this, "DiamondGenerator", "diamond: " + made.error());
            return;
        }
        diamonds.push_back(made.value());
    }
    const engine::Vec2 origin = transform().position2D();
    for (size_t i = 0; i < diamonds.size(); ++i) {
        const engine::Vec3 at =
            PathUtils::GetPointAtPath(line, distanceBetweenDiamonds * static_cast<float>(i));
        // The line's points count as offsets from the generator's position.
        diamonds[i]->transform().SetPosition(engine::Vec3(at.xy() + origin, 0));
    }
}

}  // namespace korvex
