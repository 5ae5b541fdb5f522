#pragma once

#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/particles/ParticleSystem.h"

namespace engine {
class Animator;
}

namespace demo {

/// Which way a parade step turns the runner.
ENGINE_ENUM(ParadeFacing, Keep, Right, Left)

/// One stretch of the parade: an animator state held for a while, and how the runner moves in it.
struct ParadeStep {
    /// Base-layer state of the animator ("Movement", "Jump 2").
    std::string state;
    float seconds = 1;
    /// The animator float "Speed" meanwhile: how fast the run cycle turns (low values walk).
    float speed = 1;
    /// Units per second the way the runner faces.
    float run = 0;
    /// Upward speed the step starts with; any other step starts from rest vertically.
    float jump = 0;
    /// Multiplies the parade's gravity: 0 holds the height (a zip line), a little slides (a wall).
    float gravity = 1;
    /// Ends the step as soon as the feet touch the ground, `seconds` at the latest.
    bool land = false;
    ParadeFacing face = ParadeFacing::Keep;
    /// Fires the parade's burst as the step starts.
    bool burst = false;
    ENGINE_FIELDS(ParadeStep, state, seconds, speed, run, jump, gravity, land, face, burst)
};

/// Walks the runner of the demo scene through its poses: plays each step's state on the Animator of
/// its object and moves the object as the step says, over and over. The feet follow the top of the
/// scenery found below them, so the runner takes slopes without a body of its own. Facing left is a
/// negative x scale, which mirrors the figure.
class PoseParade : public engine::Component {
public:
    std::vector<ParadeStep> steps;
    /// Downward acceleration, units per second squared.
    float gravity = 25;
    /// Seconds each change of state cross-fades over.
    float blend = 0.08f;
    /// Played by steps with `burst` (landings, kicks off a wall).
    engine::Ref<engine::ParticleSystem> burstEffect;
    ENGINE_FIELDS(PoseParade, steps, gravity, blend, burstEffect)

    /// The step playing now; -1 before the first frame or without steps.
    int stepIndex() const { return step_; }
    /// +1 facing right, -1 facing left.
    float facing() const { return facing_; }

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    void Begin(int index);
    // Height of the scenery's top under `feet`; the floor the runner started on when there is none.
    float GroundBelow(engine::Vec2 feet) const;

    engine::Animator* animator_ = nullptr;
    int step_ = -1;
    float elapsed_ = 0;
    engine::Vec2 velocity_;
    float facing_ = 1;
    float floor_ = 0;
    bool grounded_ = true;
};

}  // namespace demo
