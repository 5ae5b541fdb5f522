// One physics step of a course-sized world: a ground loop of a few hundred points, 200 static
// boxes and 8 runner capsules pushed along it every step. The same world is built twice: with the
// Box2D API directly, and with the engine's components stepped through the engine. The target
// is the engine at no more than 1.3x the bare world's time per step.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Body.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/ChainCollider.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsWorld.h"

namespace {

using engine::Vec2;

constexpr float kCourseLength = 600;
constexpr int kStaticBoxes = 200;
constexpr int kRunners = 8;
constexpr float kStep = engine::Time::kFixedStep;
constexpr Vec2 kCapsule{0.6f, 1.8f};
// Runners that reach the end start over, so a long benchmark keeps measuring the same course.
constexpr float kWrapAt = kCourseLength - 20;
constexpr int kWarmUpSteps = 100;

float GroundHeight(float x) {
    return 2.0f * std::sin(x * 0.05f) + 0.5f * std::sin(x * 0.31f);
}

// Counter-clockwise, so the inside is solid: along the bottom, then back over the top.
std::vector<Vec2> CoursePoints() {
    std::vector<Vec2> points{{0, -20}, {kCourseLength, -20}};
    for (float x = kCourseLength; x >= 0; x -= 2) points.push_back({x, GroundHeight(x)});
    return points;
}

Vec2 BoxPosition(int i) {
    float x = 5 + static_cast<float>(i) * (kCourseLength - 10) / kStaticBoxes;
    return {x, GroundHeight(x) + 4.0f + static_cast<float>(i % 5)};
}

Vec2 RunnerStart(int i) {
    float x = 10 + 3.0f * static_cast<float>(i);
    return {x, GroundHeight(x) + 1.5f};
}

// A speed-keeping push, as the runners' physics step does: strong at rest, none at top speed.
Vec2 RunForce(Vec2 velocity) {
    return {std::fmax(0.0f, 12.0f * (9.0f - velocity.x)), 0};
}

class BareWorld {
public:
    BareWorld() : world_(b2Vec2(0, -9.81f)) {
        b2BodyDef groundDef;
        b2Body* ground = world_.CreateBody(&groundDef);
        std::vector<b2Vec2> loop;
        for (Vec2 p : CoursePoints()) loop.push_back(b2Vec2(p.x, p.y));
        b2ChainShape chain;
        chain.CreateLoop(loop.data(), static_cast<int32>(loop.size()));
        b2FixtureDef chainFixture;
        chainFixture.shape = &chain;
        chainFixture.friction = 0.4f;
        ground->CreateFixture(&chainFixture);

        for (int i = 0; i < kStaticBoxes; ++i) {
            b2BodyDef def;
            Vec2 p = BoxPosition(i);
            def.position.Set(p.x, p.y);
            b2Body* body = world_.CreateBody(&def);
            b2PolygonShape box;
            box.SetAsBox(1, 0.25f);
            b2FixtureDef fixture;
            fixture.shape = &box;
            fixture.friction = 0.4f;
            body->CreateFixture(&fixture);
        }

        for (int i = 0; i < kRunners; ++i) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            Vec2 p = RunnerStart(i);
            def.position.Set(p.x, p.y);
            def.fixedRotation = true;
            def.angularDamping = 0.05f;
            b2Body* body = world_.CreateBody(&def);
            // The same capsule the engine builds: two circles and the box between them.
            float r = kCapsule.x / 2, half = kCapsule.y / 2 - r;
            b2CircleShape top, bottom;
            top.m_p.Set(0, half);
            top.m_radius = r;
            bottom.m_p.Set(0, -half);
            bottom.m_radius = r;
            b2PolygonShape middle;
            middle.SetAsBox(r, half);
            for (const b2Shape* shape :
                 {static_cast<const b2Shape*>(&top), static_cast<const b2Shape*>(&bottom),
                  static_cast<const b2Shape*>(&middle)}) {
                b2FixtureDef fixture;
                fixture.shape = shape;
                fixture.density = 1;
                fixture.friction = 0.4f;
                body->CreateFixture(&fixture);
            }
            runners_.push_back(body);
        }
    }

    void Step() {
        for (b2Body* b : runners_) {
            b2Vec2 v = b->GetLinearVelocity();
            Vec2 f = RunForce({v.x, v.y});
            b->ApplyForceToCenter(b2Vec2(f.x, f.y), true);
            if (b->GetPosition().x > kWrapAt) {
                Vec2 start = RunnerStart(0);
                b->SetTransform(b2Vec2(start.x, start.y), 0);
            }
        }
        world_.Step(kStep, 8, 3);
    }

    // Mean height of the runners' centres over the ground: about 0.9 while they run on it.
    double RunnerHeight() const {
        double sum = 0;
        for (const b2Body* b : runners_) sum += b->GetPosition().y - GroundHeight(b->GetPosition().x);
        return sum / kRunners;
    }

private:
    b2World world_;
    std::vector<b2Body*> runners_;
};

class EngineWorld {
public:
    EngineWorld() : engine_(Def()) {
        engine::PhysicsSettings::ResetToDefaults();
        engine::GameObject& course = engine::GameObject::CreateIn("Course");
        course.AddComponent<engine::ChainCollider>()->SetPoints(CoursePoints());
        for (int i = 0; i < kStaticBoxes; ++i) {
            engine::GameObject& o = engine::GameObject::CreateIn("Box " + std::to_string(i));
            o.transform().SetPosition(BoxPosition(i));
            o.AddComponent<engine::BoxCollider>()->SetSize({2, 0.5f});
        }
        for (int i = 0; i < kRunners; ++i) {
            engine::GameObject& o = engine::GameObject::CreateIn("Runner " + std::to_string(i));
            o.transform().SetPosition(RunnerStart(i));
            auto* body = o.AddComponent<engine::Body>();
            body->SetFixedRotation(true);
            // Mass as the bare world's unit density gives it, so both worlds move alike.
            body->SetMass(kCapsule.x * (kCapsule.y - kCapsule.x) +
                          engine::math::kPi * kCapsule.x * kCapsule.x / 4 * 2);
            o.AddComponent<engine::CapsuleCollider>()->SetSize(kCapsule);
            runners_.push_back(body);
        }
        world_ = &engine::PhysicsWorld::Current();
    }

    // Exactly what one physics step of the engine runs, with the runners' push standing in for
    // the components' OnPhysicsStep pass.
    void Step() {
        world_->BeforePhysicsStep();
        Push();
        world_->PhysicsStep(kStep);
        world_->AfterPhysicsStep();
    }

    engine::Engine& engine() { return engine_; }

    double RunnerHeight() const {
        double sum = 0;
        for (const engine::Body* b : runners_) sum += b->position().y - GroundHeight(b->position().x);
        return sum / kRunners;
    }

    void Push() {
        for (engine::Body* b : runners_) {
            b->AddForce(RunForce(b->velocity()));
            if (b->position().x > kWrapAt) b->transform().SetPosition(RunnerStart(0));
        }
    }

private:
    static engine::EngineDef Def() {
        engine::EngineDef def;
        def.fixedFrameDelta = kStep;  // one physics step per frame
        return def;
    }

    engine::Engine engine_;
    engine::PhysicsWorld* world_ = nullptr;
    std::vector<engine::Body*> runners_;
};

// Pushes the runners from the components' own physics step, for the whole-frame benchmark.
class RunnerDriver : public engine::Component {
public:
    EngineWorld* world = nullptr;

protected:
    void OnPhysicsStep() override { world->Push(); }
};

void BM_BareBox2DStep(benchmark::State& state) {
    BareWorld world;
    for (int i = 0; i < kWarmUpSteps; ++i) world.Step();
    for (auto _ : state) world.Step();
    state.counters["runnerHeight"] = world.RunnerHeight();
}
BENCHMARK(BM_BareBox2DStep);

void BM_EnginePhysicsStep(benchmark::State& state) {
    EngineWorld world;
    for (int i = 0; i < kWarmUpSteps; ++i) world.Step();
    for (auto _ : state) world.Step();
    state.counters["runnerHeight"] = world.RunnerHeight();
}
BENCHMARK(BM_EnginePhysicsStep);

void BM_EngineFrameWithOneStep(benchmark::State& state) {
    EngineWorld world;
    engine::GameObject::CreateIn("Driver").AddComponent<RunnerDriver>()->world = &world;
    world.engine().StepFrames(kWarmUpSteps);
    for (auto _ : state) world.engine().StepFrames(1);
    state.counters["runnerHeight"] = world.RunnerHeight();
}
BENCHMARK(BM_EngineFrameWithOneStep);

}  // namespace

BENCHMARK_MAIN();
