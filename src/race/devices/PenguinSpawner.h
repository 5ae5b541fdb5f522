#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/EdgeCollider.h"

namespace korvex {

/// Sends penguins along the line of its edge collider, one every `spawnInterval` seconds of race
/// time, so where the penguins are depends only on the race clock. Which kind comes is drawn
/// from smooth noise of the race time.
class PenguinSpawner : public engine::Component {
public:
    uint32_t scenarioMask = 0;
    /// Drops each point of the line onto the ground below it.
    bool projectDown = false;
    float spawnInterval = 4;
    /// Units per second along the path.
    float travelSpeed = 2;
    /// 0..1.
    float rarePenguinProbability = 0;
    engine::ObjectTemplateRef penguinTemplate;
    engine::ObjectTemplateRef rarePenguinTemplate;
    ENGINE_FIELDS(PenguinSpawner, scenarioMask, projectDown, spawnInterval, travelSpeed,
                  rarePenguinProbability, penguinTemplate, rarePenguinTemplate)

    /// Farthest a point is dropped with projectDown.
    static constexpr float kProjectDistance = 1000;

    engine::Ref<engine::EdgeCollider> edgeCollider;
    std::vector<engine::Vec3> path;
    std::vector<engine::Vec2> pathNormals;
    /// Each live penguin with the distance it has travelled, oldest first.
    std::vector<std::pair<engine::Ref<engine::GameObject>, float>> penguinProgresses;
    float totalPathDistance = 0;
    int32_t step = 0;
    int32_t lastStep = 0;

    /// The spawn and travel of race time `gameTime`, `dt` seconds after the last.
    void Step(float gameTime, float dt);

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    int32_t StepAt(float gameTime) const;
    void Spawn(float gameTime);
};

}  // namespace korvex
