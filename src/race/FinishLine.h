#pragma once

#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"

namespace korvex {

class Stickman;

/// The finish line: a runner whose front reaches the near side of its area completes a lap,
/// at any height, so the line cannot be jumped over. The course runs toward the line object's
/// right (a mirrored line faces left). A runner counts again only after it has gone back a
/// whole line width behind it. Its gate (doorCollider, best on a child object) keeps runners
/// off the line until the last checkpoint is passed.
class FinishLine : public engine::Component {
public:
    /// The scene's finish line.
    static engine::Ref<FinishLine>& Instance();

    /// Where the line stands: its area's near side is the line, its width the way back a
    /// runner must go to count again.
    engine::Ref<engine::BoxCollider> box;
    /// Not read by the race.
    bool lapMode = false;
    engine::Ref<engine::Collider> doorCollider;
    ENGINE_FIELDS(FinishLine, box, lapMode, doorCollider)

    /// Lets runners through the gate.
    void OpenDoor();
    /// Makes the gate solid again.
    void CloseDoor();
    /// How far `runner`'s front is past the line along the course (negative before it).
    float DistancePast(Stickman& runner) const;
    /// The way back a runner must go behind the line to count again.
    float Width() const;

protected:
    void OnCreate() override;
    void OnFrame() override;

private:
    struct Approach {
        engine::Ref<Stickman> runner;
        /// Half the runner's width: its front is this far ahead of its centre.
        float reach = 0;
        /// Signed distance of the runner's front past the line, as of the last frame.
        float past = 0;
        bool behind = false;
    };
    /// How far `approach`'s runner is past the line now, along the course.
    float Past(const Approach& approach) const;
    static float Reach(const Stickman& runner);
    void Track();

    std::vector<Approach> approaches_;
    bool tracking_ = false;
    float lastRaceTime_ = 0;

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

}  // namespace korvex
