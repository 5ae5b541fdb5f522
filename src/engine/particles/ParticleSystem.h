#pragma once

#include <vector>

#include "engine/anim/Curve.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/particles/ColorGradient.h"
#include "engine/particles/DrawerSlot.h"
#include "engine/particles/EmitterShape.h"
#include "engine/particles/FloatCurveField.h"
#include "engine/particles/FloatRange.h"
#include "engine/particles/ParticleBurst.h"
#include "engine/render/Drawer.h"
#include "engine/render/Vertex.h"

namespace engine {

/// Local: particles move with the emitter. World: once out, they stay where they were emitted.
ENGINE_ENUM(ParticleSimulationSpace, Local, World)
/// What happens to the object once the system has stopped and its last particle died.
ENGINE_ENUM(ParticleStopAction, None, Destroy, Disable)
/// How one particle is drawn.
ENGINE_ENUM(ParticleRenderMode, Quad, Disc)

/// Emits, moves and draws particles: over time, over the distance its object travels, in timed
/// bursts and on request. Simulated in game time after everything moved (time scale 0 freezes it);
/// drawn as one batch of quads or discs per system, through the render system when there is one.
class ParticleSystem final : public Component, public Drawer {
public:
    /// One live particle. Position, velocity and rotation are in the simulation space.
    struct Particle {
        Vec2 position;
        Vec2 velocity;
        /// Degrees counter-clockwise.
        float rotation = 0;
        float age = 0;
        float lifetime = 1;
        float size = 1;
        Color color;
    };

    /// Seconds of one emission cycle.
    float duration = 5;
    /// Starts a new cycle after each one (bursts fire again); otherwise emission ends with the first.
    bool looping = true;
    /// Plays whenever the component is enabled.
    bool playOnStart = true;
    /// Seconds each particle lives.
    FloatRange startLifetime{5};
    /// Units per second along the shape's direction.
    FloatRange startSpeed{5};
    /// Full width of a particle in world units.
    FloatRange startSize{1};
    /// Degrees counter-clockwise (quads show it).
    FloatRange startRotation{0};
    Color startColor;
    /// Multiplies world gravity (the physics world's when there is one).
    float gravityModifier = 0;
    /// Velocity lost per second, as a fraction (0: none).
    float drag = 0;
    /// Particles per second while playing.
    float emissionRateOverTime = 10;
    /// Particles per world unit the emitter moves while playing.
    float emissionRateOverDistance = 0;
    std::vector<ParticleBurst> bursts;
    EmitterShape shape;
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
    /// No more are emitted while this many live.
    int maxParticles = 1000;
    /// Multiplies the size over the particle's life (0..1); empty: unchanged.
    FloatCurve sizeOverLifetime;
    /// Multiplies the colour over the particle's life (0..1); empty: unchanged.
    ColorGradient colorOverLifetime;
    ParticleRenderMode renderMode = ParticleRenderMode::Disc;
    ParticleStopAction stopAction = ParticleStopAction::None;
    /// Sorting layer and order of the batch.
    int layer = 0;
    int order = 0;
    ENGINE_FIELDS(ParticleSystem, duration, looping, playOnStart, startLifetime, startSpeed, startSize,
                  startRotation, startColor, gravityModifier, drag, emissionRateOverTime,
                  emissionRateOverDistance, bursts, shape, simulationSpace, maxParticles, sizeOverLifetime,
                  colorOverLifetime, renderMode, stopAction, layer, order)

    ParticleSystem();
    ~ParticleSystem() override;

    /// Starts emitting from the beginning of a cycle; does nothing while already playing.
    void Play();
    /// Stops emitting; particles already out live on.
    void Stop();
    /// Removes every particle at once.
    void Clear();
    /// `count` particles now, as the shape and start values say, playing or not.
    void Emit(int count);
    /// `count` particles at world `position` with `rotation` (degrees) and `color` as their start
    /// rotation and colour; the rest as usual.
    void Emit(int count, Vec2 position, float rotation, Color color);
    /// Lets the object finish on its own: moves it to the scene root keeping its world pose, stops
    /// emitting, and destroys the object once the last particle died.
    void DetachAndDestroyWhenDone();

    /// Emitting (played and, unless looping, within the duration).
    bool IsPlaying() const { return playing_; }
    /// Emitting or with particles left.
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    /// Seconds into the current cycle.
    float time() const { return time_; }
    void SetEmissionRateOverTime(float rate) { emissionRateOverTime = rate; }
    void SetEmissionRateOverDistance(float rate) { emissionRateOverDistance = rate; }

    /// Oldest first.
    const std::vector<Particle>& particles() const { return particles_; }
    /// Where a particle is in the world now.
    Vec2 WorldPosition(const Particle& p) const;
    /// A particle's colour now, over-life colour included.
    Color CurrentColor(const Particle& p) const;
    /// A particle's full width now, over-life size included.
    float CurrentSize(const Particle& p) const;

    void Draw(DrawList& list, const View& view) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnLateFrame() override;

private:
    struct Overrides {
        const Vec2* worldPosition = nullptr;
        const float* rotation = nullptr;
        const Color* color = nullptr;
    };

    void Simulate(float dt);
    void EmitForTime(float dt, const Pose2D& pose);
    void FireBursts(float from, float to, const Pose2D& pose);
    void Spawn(int count, const Pose2D& pose, const Overrides& overrides);
    Vec2 SimulationGravity(const Pose2D& pose) const;
    void FinishIfDone();

    std::vector<Particle> particles_;
    float time_ = 0;
    double timeCredit_ = 0;
    double distanceCredit_ = 0;
    Vec2 lastEmitter_;
    bool hasLastEmitter_ = false;
    bool playing_ = false;
    // Set by playing or emitting, cleared when the stop action ran: it runs once per finish.
    bool armed_ = false;
    DrawerSlot slot_{*this};
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
};

}  // namespace engine
