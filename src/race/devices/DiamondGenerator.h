#pragma once

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace korvex {

/// Course-building help: strings diamonds along a line, one every distanceBetweenDiamonds. The
/// diamonds it leaves are ordinary children; in play it does nothing by itself.
class DiamondGenerator : public engine::Component {
public:
    float distanceBetweenDiamonds = 0.5f;
    engine::ObjectTemplateRef diamondTemplate;
    /// The object whose line (its EdgeCollider's points) carries the diamonds.
    engine::Ref<engine::GameObject> spriteShape;
    /// Length of the line when last measured; -1 before.
    float splineDistance = -1;
    ENGINE_FIELDS(DiamondGenerator, distanceBetweenDiamonds, diamondTemplate, spriteShape, splineDistance)
    ENGINE_METHODS(DiamondGenerator, GeneratePoints, UpdatePointPositions, CleanPoints)

    /// Rebuilds every diamond from scratch.
    void GeneratePoints();
    /// Drops diamonds past the line's end, adds the missing ones and puts each in its place.
    void UpdatePointPositions();
    void CleanPoints();
};

}  // namespace korvex
