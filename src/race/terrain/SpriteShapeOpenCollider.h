#pragma once

#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class ChainCollider;
class SpriteShape;
}  // namespace engine

namespace korvex {

/// The outline of a band 2 x `halfWidth` wide around the open path `points`, stretched by
/// `endExtents` past both ends: along the left side forward, round the far end, back along the
/// right side (clockwise for a path running right). Inner corners are where the offset sides of
/// the two segments cross; a straight-on or exactly reversing corner adds no vertex, and a corner
/// so sharp its crossing lies more than kMiterLimit half widths out is pulled in to that. Fewer
/// than 2 points give no outline.
std::vector<engine::Vec2> OpenPathBand(const std::vector<engine::Vec2>& points, float halfWidth,
                                       float endExtents);

/// Gives the chain collider of its object the band around its sprite shape's path, so thin open
/// shapes (ledges, bridges) are solid. Rebuilt every frame while `updateCollider`.
class SpriteShapeOpenCollider : public engine::Component {
public:
    static constexpr float kMiterLimit = 4;

    float polygonDistance = 0.1f;
    float endExtents = 0;
    engine::Vec2 offset;
    bool updateCollider = true;
    ENGINE_FIELDS(SpriteShapeOpenCollider, polygonDistance, endExtents, offset, updateCollider)

    /// Found on the same object before the first frame.
    engine::SpriteShape* spriteShape = nullptr;
    engine::ChainCollider* polygonCollider = nullptr;

    /// Builds the band now and hands it to the collider (an unchanged band is not rebuilt).
    void UpdateCollider();

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    std::vector<engine::Vec2> last_;
};

}  // namespace korvex
