/*
 * Tests the arithmetic of walking along a polyline, then the spawner that sends penguins along
 * one. The path helpers turn a travelled distance into a segment, a fraction of it and a point.
 * The spawner takes its path from an edge collider on the same object, starts a penguin at each
 * multiple of its interval in race time and keeps it in a list with its distance until the path
 * ends. RunTo steps the race clock and notes when that list grows.
 */
#include "race/devices/PenguinSpawner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/sprites/ShapeRenderer.h"
#include "game/race/devices/DeviceFixture.h"
#include "race/devices/PathUtils.h"

namespace korvex::test {
namespace {

// A distance `d` along the path with the segment, the fraction of that segment and the point it
// must give.
struct PathCase {
    float d;
    int segment;
    float alpha;
    engine::Vec3 point;
};

// Segments of length 5 and 6; the first point lies off the plane.
TEST(PathUtils, MeasuresAPolyline) {
    const std::vector<engine::Vec3> path = {{0, 0, 2}, {3, 4, 0}, {3, 10, 0}};
    // The z difference counts towards the length: the root of 29, not the 5 of the flat path.
    EXPECT_FLOAT_EQ(PathUtils::GetPathSegmentDistance(path, 0), std::sqrt(9.0f + 16 + 4));
    EXPECT_FLOAT_EQ(PathUtils::GetPathSegmentDistance(path, 1), 6);
    const std::vector<engine::Vec3> flat = {{0, 0, 0}, {3, 4, 0}, {3, 10, 0}};
    EXPECT_FLOAT_EQ(PathUtils::GetPathTotalDistance(flat), 11);
    // Distance 8 is 3 past the first segment's 5, half of the second's 6, so the point is (3, 7).
    // Distances below 0 or above 11 are held at the ends.
    for (const PathCase& c :
         {PathCase{-1, 0, 0, {0, 0, 0}}, PathCase{0, 0, 0, {0, 0, 0}}, PathCase{2.5f, 0, 0.5f, {1.5f, 2, 0}},
          PathCase{8, 1, 0.5f, {3, 7, 0}}, PathCase{11, 1, 1, {3, 10, 0}}, PathCase{40, 1, 1, {3, 10, 0}}}) {
        SCOPED_TRACE(c.d);
        EXPECT_EQ(PathUtils::GetSegment(flat, c.d), c.segment);
        EXPECT_NEAR(PathUtils::GetSegmentAlpha(flat, c.d), c.alpha, 1e-5f);
        const engine::Vec3 p = PathUtils::GetPointAtPath(flat, c.d);
        EXPECT_NEAR(p.x, c.point.x, 1e-5f);
        EXPECT_NEAR(p.y, c.point.y, 1e-5f);
    }
    EXPECT_FLOAT_EQ(PathUtils::GetPointAtPath(path, 0).z, 2) << "the first point as it is";
    // Interpolating z would give about 1.6 here; points past the start lie in the plane.
    EXPECT_FLOAT_EQ(PathUtils::GetPointAtPath(path, 1).z, 0);
}

TEST(PathUtils, ZeroLengthSegmentsAndShortPathsDivideByNothing) {
    const std::vector<engine::Vec3> repeated = {{1, 1, 0}, {1, 1, 0}, {5, 1, 0}};
    // The first segment has no length, so distance 2 falls in the second, half way from x 1 to x
    // 5.
    const engine::Vec3 p = PathUtils::GetPointAtPath(repeated, 2);
    EXPECT_FLOAT_EQ(p.x, 3);
    EXPECT_FLOAT_EQ(PathUtils::GetSegmentAlpha(repeated, 0), 0);
    const std::vector<engine::Vec3> single = {{2, 3, 0}};
    EXPECT_FLOAT_EQ(PathUtils::GetPathTotalDistance(single), 0);
    EXPECT_FLOAT_EQ(PathUtils::GetPointAtPath(single, 4).x, 2);
    EXPECT_FLOAT_EQ(PathUtils::GetPointAtPath({}, 4).x, 0);
}

class PenguinSpawnerTest : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        // A fatal failure here makes gtest skip the test body, so no test runs without the
        // settings.
        ASSERT_TRUE(engine::PhysicsSettings::Load());
    }
    // The points are relative to `at`. An interval of 4 s and a speed of 2 units per second are
    // the base for the times and distances the tests expect.
    PenguinSpawner& MakeSpawner(std::vector<engine::Vec2> points, engine::Vec2 at = {}) {
        engine::GameObject& object = Spawn("Spawner");
        object.transform().SetPosition(at);
        object.SetLayer(engine::Layers::kUI);
        auto* edge = object.AddComponent<engine::EdgeCollider>();
        edge->points = std::move(points);
        edge->isTrigger = true;
        auto* spawner = object.AddComponent<PenguinSpawner>();
        spawner->spawnInterval = 4;
        spawner->travelSpeed = 2;
        spawner->scenarioMask = engine::LayerMask::Of({"Scenario"});
        spawner->penguinTemplate = engine::ObjectTemplateRef("templates/devices/Penguin");
        spawner->rarePenguinTemplate = engine::ObjectTemplateRef("templates/devices/RarePenguin");
        return *spawner;
    }
    /// Frames of 1/60 s of race time up to `to`; the race times at which a penguin came.
    std::vector<float> RunTo(PenguinSpawner& spawner, float to) {
        std::vector<float> spawns;
        size_t live = spawner.penguinProgresses.size();
        for (; clock_ <= to; clock_ += 1.0f / 60) {
            FrameAt(clock_);
            // Only a growing list counts as a spawn, so paths and intervals must be chosen so that
            // no penguin leaves in the frame another one comes.
            if (spawner.penguinProgresses.size() > live) spawns.push_back(clock_);
            live = spawner.penguinProgresses.size();
        }
        return spawns;
    }
    // Kept between calls, so a second RunTo goes on from where the first ended; a test that starts
    // over must set it back to 0.
    float clock_ = 0;
};

TEST_F(PenguinSpawnerTest, SpawnsOnTheGridOfRaceTimeAndDestroysAtTheEnd) {
    PenguinSpawner& spawner = MakeSpawner({{0, 0}, {6, 0}}, {10, 2});
    const std::vector<float> spawns = RunTo(spawner, 12.5f);
    // Spawns at 4, 8 and 12 and none at 0. The tolerance of 0.02 is just over one frame of 1/60 s.
    ASSERT_EQ(spawns.size(), 3u);
    for (size_t i = 0; i < spawns.size(); ++i)
        EXPECT_NEAR(spawns[i], 4.0f * static_cast<float>(i + 1), 0.02f);
    // The first two have run their 6 units (3 s each); the third is half a second along.
    ASSERT_EQ(spawner.penguinProgresses.size(), 1u);
    engine::GameObject* penguin = spawner.penguinProgresses[0].first.Get();
    ASSERT_NE(penguin, nullptr);
    // Half a second at speed 2 is 1 unit past the start at x 10.
    EXPECT_NEAR(penguin->transform().position2D().x, 11, 0.05f);
    EXPECT_NEAR(penguin->transform().position2D().y, 2, 1e-4f);
    EXPECT_EQ(engine::FindObjectsOfType<engine::ShapeRenderer>().size(), 3u) << "one penguin left, 3 shapes";
}

TEST_F(PenguinSpawnerTest, ProjectsThePathOntoTheGroundAndTiltsWithIt) {
    engine::GameObject& ramp = Spawn("Ramp");
    ramp.SetLayer(engine::Layers::kScenario);
    ramp.transform().SetRotation(30);
    ramp.AddComponent<engine::BoxCollider>()->SetSize({40, 1});
    PenguinSpawner& spawner = MakeSpawner({{-2, 10}, {2, 10}, {100, 10}});
    spawner.projectDown = true;
    FrameAt(0);
    ASSERT_EQ(spawner.path.size(), 3u);
    // The box is 1 thick, so its top is 0.5 from the centre line measured square to the slope, but
    // 0.5 / cos 30, about 0.577, measured straight up. At x -2 the ground is then at -1.155 +
    // 0.577, about -0.577.
    const float top = 0.5f / std::cos(30 * engine::math::kDegToRad);
    EXPECT_NEAR(spawner.path[0].y, -2 * std::tan(30 * engine::math::kDegToRad) + top, 1e-3f);
    EXPECT_NEAR(spawner.pathNormals[0].x, -0.5f, 1e-3f);
    // The ramp reaches about 17.3 to either side of the origin, far short of x 100.
    EXPECT_NEAR(spawner.path[2].y, 10, 1e-4f) << "a point over nothing stays where it was drawn";
    EXPECT_FLOAT_EQ(spawner.pathNormals[2].y, 1);

    RunTo(spawner, 4.5f);
    // Spawned at 4, the penguin is 1 unit along and still on the sloping first segment.
    ASSERT_EQ(spawner.penguinProgresses.size(), 1u);
    EXPECT_NEAR(spawner.penguinProgresses[0].first->transform().rotation(), 30, 0.5f)
        << "upright on the slope";
}

TEST_F(PenguinSpawnerTest, AZeroIntervalSpawnsNothing) {
    PenguinSpawner& spawner = MakeSpawner({{0, 0}, {0, 0}, {6, 0}});
    spawner.spawnInterval = 0;
    EXPECT_TRUE(RunTo(spawner, 9).empty());
}

TEST_F(PenguinSpawnerTest, TheKindFollowsTheProbability) {
    // 1.01 lies above 1, so the result does not hang on whether a draw can be exactly 1.
    for (float probability : {0.0f, 1.01f}) {
        PenguinSpawner& spawner = MakeSpawner({{0, 0}, {60, 0}});
        spawner.rarePenguinProbability = probability;
        clock_ = 0;
        RunTo(spawner, 16.5f);
        // The path takes 30 s, so the penguins from 4, 8, 12 and 16 are all still on it.
        ASSERT_EQ(spawner.penguinProgresses.size(), 4u);
        for (const auto& [penguin, distance] : spawner.penguinProgresses)
            EXPECT_EQ(penguin->name(), probability > 1 ? "RarePenguin" : "Penguin");
        engine::Destroy(&spawner.gameObject());
    }
}

}  // namespace
}  // namespace korvex::test
