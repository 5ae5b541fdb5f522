/*
 * Runs a particle emitter: each late frame it ages and moves the live particles, emits new ones by
 * time, distance and bursts, then applies the stop action once nothing is left. All emission ends
 * in Spawn, which enforces the particle limit and converts to the chosen simulation space.
 * Fractions of a particle are carried between frames as credit, so rates hold at any frame length.
 * Draw turns the live particles into one geometry batch, and it must undo the same space choice
 * that Spawn made.
 */
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/DrawList.h"
#include "engine/render/Tessellation.h"
#include "engine/render/View.h"

namespace engine {

namespace {
// Credits are whole particles; sums of frame-sized pieces land a hair under the integer they mean.
constexpr double kCreditSlack = 1e-6;

// Takes the whole particles out of the credit and leaves the fraction. A credit of 2.7 yields 2
// and keeps 0.7; 0.9999999 yields 1 and leaves a tiny negative remainder, so the slack never adds
// particles over time.
int TakeWhole(double& credit) {
    const int n = static_cast<int>(std::floor(credit + kCreditSlack));
    credit -= n;
    return n;
}

// Enough that a disc looks round at its size on screen, few enough that a screenful stays cheap.
int DiscSegments(float pixelRadius) {
    return std::clamp(tessellate::CircleSegments(pixelRadius), 6, 24);
}
}  // namespace

ParticleSystem::ParticleSystem() = default;
ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::Play() {
    // Calling this while already playing does not restart the cycle. Particles still alive from an
    // earlier run are kept.
    if (playing_) return;
    playing_ = true;
    armed_ = true;
    time_ = 0;
    timeCredit_ = 0;
    distanceCredit_ = 0;
    // Where the object was when play began is often not where it is placed before the first frame.
    hasLastEmitter_ = false;
}

void ParticleSystem::Stop() {
    // Only emission ends; live particles go on until their lifetime runs out.
    playing_ = false;
}

void ParticleSystem::Clear() {
    particles_.clear();
}

void ParticleSystem::Emit(int count) {
    if (count <= 0) return;
    armed_ = true;
    Spawn(count, transform().WorldPose(), {});
}

void ParticleSystem::Emit(int count, Vec2 position, float rotation, Color color) {
    if (count <= 0) return;
    armed_ = true;
    Overrides o;
    o.worldPosition = &position;
    o.rotation = &rotation;
    o.color = &color;
    Spawn(count, transform().WorldPose(), o);
}

void ParticleSystem::DetachAndDestroyWhenDone() {
    GameObject& object = gameObject();
    if (object.parent()) object.SetParent(nullptr, true);
    Stop();
    stopAction = ParticleStopAction::Destroy;
    // Arms the stop action even if nothing was ever emitted, so FinishIfDone can still destroy the
    // object.
    armed_ = true;
    // Switched off, it would never simulate its way to the end.
    if (!isActiveAndEnabled()) engine::Destroy(&object);
}

Vec2 ParticleSystem::WorldPosition(const Particle& p) const {
    if (simulationSpace == ParticleSimulationSpace::World) return p.position;
    return transform().WorldPose().Apply(p.position);
}

Color ParticleSystem::CurrentColor(const Particle& p) const {
    if (colorOverLifetime.empty()) return p.color;
    return Multiply(p.color, colorOverLifetime.Evaluate(p.age / p.lifetime));
}

float ParticleSystem::CurrentSize(const Particle& p) const {
    if (sizeOverLifetime.empty()) return p.size;
    return p.size * sizeOverLifetime.Evaluate(p.age / p.lifetime);
}

Vec2 ParticleSystem::SimulationGravity(const Pose2D& pose) const {
    const PhysicsWorld* physics = PhysicsWorld::CurrentOrNull();
    const Vec2 g = physics ? physics->gravity() : Vec2{0, -9.81f};
    if (simulationSpace == ParticleSimulationSpace::World) return g;
    // Gravity is a direction, so the pose's translation must cancel: inverting both the origin and
    // the origin plus gravity and subtracting leaves gravity as seen from the emitter.
    return pose.Invert(pose.origin + g) - pose.Invert(pose.origin);
}

void ParticleSystem::Spawn(int count, const Pose2D& pose, const Overrides& overrides) {
    const bool world = simulationSpace == ParticleSimulationSpace::World;
    Random& rng = Rng();
    // Particles over the limit are dropped, not queued for later.
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        Particle p;
        p.lifetime = startLifetime.Sample(rng);
        // Also rejects NaN. Such a particle uses up one of the count, and skipping it keeps the
        // age / lifetime divisions valid.
        if (!(p.lifetime > 0)) continue;
        const float speed = startSpeed.Sample(rng);
        p.size = startSize.Sample(rng);
        const float rotation = startRotation.Sample(rng);
        p.color = overrides.color ? *overrides.color : startColor;
        const EmitterShape::Sample at = shape.Pick(rng);

        const Vec2 origin = overrides.worldPosition ? *overrides.worldPosition : pose.origin;
        const Vec2 worldPos = origin + pose.ApplyDirection(at.offset);
        if (world) {
            p.position = worldPos;
            // Normalised again so that speed alone sets the magnitude, whatever the pose does to a
            // direction's length.
            p.velocity = pose.ApplyDirection(at.direction).Normalized() * speed;
            p.rotation = overrides.rotation ? *overrides.rotation : rotation + pose.rotation;
        } else {
            p.position = overrides.worldPosition ? pose.Invert(worldPos) : at.offset;
            p.velocity = at.direction * speed;
            // The override is a world angle and Draw adds the emitter's rotation back: 90 under an
            // emitter at 30 is stored as 60 and drawn at 90.
            p.rotation = overrides.rotation ? *overrides.rotation - pose.rotation : rotation;
        }
        particles_.push_back(p);
    }
}

// The interval includes its start and excludes its end, so a burst on the border of two steps
// fires once. One placed exactly at the cycle's end does not fire.
void ParticleSystem::FireBursts(float from, float to, const Pose2D& pose) {
    for (const ParticleBurst& b : bursts)
        if (b.time >= from && b.time < to) Spawn(b.count, pose, {});
}

void ParticleSystem::EmitForTime(float dt, const Pose2D& pose) {
    // A zero duration would loop forever inside one frame.
    const float cycle = std::max(duration, 1e-3f);
    float t = time_;
    // The frame's own delta, not a difference of clock readings: those lose the bits that make
    // a second at 10 per second come to 10.
    float remaining = dt;
    // Splits the frame at cycle ends so bursts of each cycle fire. With a looping cycle of 1, time
    // 0.9 and a delta of 0.3, it steps 0.1 to the end, wraps, then steps 0.2 and stores 0.2. A
    // system that doesn't loop stops at the end and drops the rest.
    while (remaining > 0 && playing_) {
        const bool reachesEnd = remaining >= cycle - t;
        const float step = reachesEnd ? cycle - t : remaining;
        FireBursts(t, reachesEnd ? cycle : t + step, pose);
        timeCredit_ += static_cast<double>(emissionRateOverTime) * step;
        Spawn(TakeWhole(timeCredit_), pose, {});
        remaining -= step;
        t += step;
        if (reachesEnd) {
            if (looping) {
                t = 0;
            } else {
                t = cycle;
                playing_ = false;
            }
        }
    }
    time_ = t;
}

void ParticleSystem::Simulate(float dt) {
    const Pose2D pose = transform().WorldPose();
    const Vec2 pull = SimulationGravity(pose) * gravityModifier;
    // Exponential decay makes drag independent of frame rate: two half steps multiply to the same
    // factor as one full step.
    const float keep = drag > 0 ? std::exp(-drag * dt) : 1.0f;
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity = (p.velocity + pull * dt) * keep;
        p.position += p.velocity * dt;
    }
    // Runs before emission, so expired particles free their room under maxParticles, and those
    // spawned below start at age 0 without being moved this frame.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

    if (playing_) {
        // The first step after Play has no previous position, so it emits nothing for distance.
        if (hasLastEmitter_ && emissionRateOverDistance > 0) {
            const Vec2 from = lastEmitter_;
            const Vec2 to = pose.origin;
            distanceCredit_ += static_cast<double>(emissionRateOverDistance) * Vec2::Distance(from, to);
            const int n = TakeWhole(distanceCredit_);
            // Spread along the way travelled, so a fast emitter leaves a line and not clumps.
            for (int i = 0; i < n; ++i) {
                // At 2 per unit, a move of 1.5 gives 3 particles, at one third, two thirds and the
                // end of the path.
                const Vec2 at = from + (to - from) * (static_cast<float>(i + 1) / static_cast<float>(n));
                Overrides o;
                o.worldPosition = &at;
                Spawn(1, pose, o);
            }
        }
        EmitForTime(dt, pose);
    }
    lastEmitter_ = pose.origin;
    hasLastEmitter_ = true;
}

void ParticleSystem::FinishIfDone() {
    if (!armed_ || IsAlive()) return;
    // Cleared so the action runs once per Play or Emit, not on every idle frame.
    armed_ = false;
    switch (stopAction) {
        case ParticleStopAction::None:
            break;
        case ParticleStopAction::Destroy:
            engine::Destroy(&gameObject());
            break;
        case ParticleStopAction::Disable:
            gameObject().SetActive(false);
            break;
    }
}

void ParticleSystem::OnEnable() {
    slot_.Attach();
    if (playOnStart) Play();
}

void ParticleSystem::OnDisable() {
    slot_.Detach();
    playing_ = false;
    // Disabling discards the particles, so the stop action must not fire for them after the
    // component is enabled again.
    armed_ = false;
    particles_.clear();
}

void ParticleSystem::OnLateFrame() {
    // Rendering may have been set up after this component was enabled.
    slot_.Attach();
    const float dt = Time::Delta();
    // With time paused nothing moves or emits, but the finish check below still runs.
    if (dt > 0) Simulate(dt);
    FinishIfDone();
}

void ParticleSystem::Draw(DrawList& list, const View& view) {
    if (particles_.empty()) return;
    vertices_.clear();
    indices_.clear();
    const bool local = simulationSpace == ParticleSimulationSpace::Local;
    const Pose2D pose = transform().WorldPose();
    const float ppu = view.PixelsPerUnit();
    const Rect visible = view.VisibleWorld();

    for (const Particle& p : particles_) {
        const float half = CurrentSize(p) * 0.5f;
        const Color color = CurrentColor(p);
        // Written as negations so NaN sizes and alphas are skipped too.
        if (!(half > 0) || !(color.a > 0)) continue;
        const Vec2 centre = local ? pose.Apply(p.position) : p.position;
        // A quad's corner reaches half a diagonal out.
        const float reach = half * 1.42f;
        if (centre.x + reach < visible.x || centre.x - reach > visible.x + visible.width ||
            centre.y + reach < visible.y || centre.y - reach > visible.y + visible.height)
            continue;

        // Indices count from the start of the shared vertex list, so each particle offsets its own
        // by the vertices already there.
        const int base = static_cast<int>(vertices_.size());
        if (renderMode == ParticleRenderMode::Quad) {
            const float rotation = local ? p.rotation + pose.rotation : p.rotation;
            const Vec2 ax = math::Direction(rotation) * half;
            const Vec2 ay{-ax.y, ax.x};
            // Corners run counter-clockwise from the particle's lower left; texture v is 1 at the
            // bottom because it grows downwards. The two triangles share the diagonal from the
            // first corner to the third.
            vertices_.push_back({centre - ax - ay, color, {0, 1}});
            vertices_.push_back({centre + ax - ay, color, {1, 1}});
            vertices_.push_back({centre + ax + ay, color, {1, 0}});
            vertices_.push_back({centre - ax + ay, color, {0, 0}});
            indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        } else {
            const int segments = DiscSegments(half * ppu);
            vertices_.push_back({centre, color, {0.5f, 0.5f}});
            for (int s = 0; s < segments; ++s) {
                const Vec2 d = math::Direction(360.0f * static_cast<float>(s) / static_cast<float>(segments));
                vertices_.push_back({centre + d * half, color, {0.5f + d.x * 0.5f, 0.5f - d.y * 0.5f}});
            }
            // The fan joins the centre to each pair of rim vertices. The modulo closes it: with 6
            // segments the last triangle uses rim vertices 6 and 1.
            for (int s = 0; s < segments; ++s)
                indices_.insert(indices_.end(), {base, base + 1 + s, base + 1 + (s + 1) % segments});
        }
    }
    list.DrawGeometry(DrawKey::World(layer, order), vertices_, indices_);
}

}  // namespace engine
