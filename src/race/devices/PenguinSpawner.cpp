/*
 * Turns the points of an edge collider into a path and moves penguins along it. OnStart builds the
 * path, its normals and its length once. Each Step then cuts race time into cells of
 * spawnInterval, spawns on entering a new cell and advances the live penguins. A penguin's place
 * follows from its travelled distance alone, and it is destroyed when that reaches the path
 * length.
 */
#include "race/devices/PenguinSpawner.h"

#include <cmath>
#include <limits>

#include "engine/content/ObjectTemplate.h"
#include "engine/core/Engine.h"
#include "engine/core/Noise.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "race/Game.h"
#include "race/devices/PathUtils.h"
#include "race/devices/RunnerContact.h"

namespace korvex {

void PenguinSpawner::OnStart() {
    if (auto* edge = GetComponent<engine::EdgeCollider>()) edgeCollider = edge->RefTo<engine::EdgeCollider>();
    path.clear();
    pathNormals.clear();
    const engine::Vec2 origin = transform().position2D();
    if (engine::EdgeCollider* edge = edgeCollider.Get()) {
        // Only the object's position offsets the points, not its rotation or scale. path and
        // pathNormals get one entry each per point, so one index serves both.
        for (engine::Vec2 local : edge->points) {
            const engine::Vec2 point = local + origin;
            std::optional<engine::RayHit> hit;
            if (projectDown)
                hit = engine::PhysicsWorld::Current().RayCastFirst(point, {0, -1}, kProjectDistance,
                                                                   scenarioMask);
            // A point over nothing stays where it was drawn.
            path.emplace_back(hit ? hit->point : point, 0.0f);
            pathNormals.push_back(hit ? hit->normal : engine::Vec2{0, 1});
        }
    } else {
        ContentError(*this, "PenguinSpawner", "no EdgeCollider to draw the path; no penguins");
    }
    totalPathDistance = PathUtils::GetPathTotalDistance(path);
    // Both start at the current cell, so a spawner that starts mid-race doesn't spawn at once.
    step = lastStep = StepAt(Game::gameTime());
}

void PenguinSpawner::OnFrame() {
    Step(Game::gameTime(), engine::Time::Delta());
}

int32_t PenguinSpawner::StepAt(float gameTime) const {
    // No interval means no grid to spawn on: nothing comes, rather than a division by zero.
    if (!(spawnInterval > 0)) return 0;
    // With an interval of 4, time 7.9 is cell 1 and time 8 is cell 2.
    const float cells = std::floor(gameTime / spawnInterval);
    // Negated so that NaN is caught too; returning lastStep means no spawn.
    if (!(cells < static_cast<float>(std::numeric_limits<int32_t>::max()))) return lastStep;
    return static_cast<int32_t>(cells);
}

void PenguinSpawner::Spawn(float gameTime) {
    if (path.empty()) return;
    // The same race time draws the same kind. A rare draw with no rare template falls back to the
    // common one.
    const bool rare = engine::PerlinNoise(0, 1000 * gameTime) < rarePenguinProbability;
    const engine::ObjectTemplateRef& kind =
        rare && rarePenguinTemplate ? rarePenguinTemplate : penguinTemplate;
    auto made = engine::Instantiate(kind, path.front().xy(), 0);
    if (!made) {
        ContentError(*this, "PenguinSpawner", "penguin: " + made.error());
        return;
    }
    penguinProgresses.emplace_back(made.value()->RefTo(), 0.0f);
}

void PenguinSpawner::Step(float gameTime, float dt) {
    step = StepAt(gameTime);
    // A frame that crosses several cells still spawns one penguin, and a failed spawn is not
    // retried before the next cell.
    if (step != lastStep) Spawn(gameTime);

    // Runs backwards, so an erase shifts only entries already visited.
    for (size_t i = penguinProgresses.size(); i-- > 0;) {
        auto& [penguin, distance] = penguinProgresses[i];
        engine::GameObject* object = penguin.Get();
        if (!object) {
            penguinProgresses.erase(penguinProgresses.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        distance += travelSpeed * dt;
        object->transform().SetPosition(PathUtils::GetPointAtPath(path, distance).xy());
        if (pathNormals.size() >= 2) {
            const int segment = PathUtils::GetSegment(path, distance);
            const float alpha = PathUtils::GetSegmentAlpha(path, distance);
            const engine::Vec2 n0 = pathNormals[static_cast<size_t>(segment)];
            const engine::Vec2 n1 = pathNormals[static_cast<size_t>(segment) + 1];
            const engine::Vec2 up = n0 * (1 - alpha) + n1 * alpha;
            // Opposite normals cancel halfway and give no direction, so the old rotation stays. A
            // normal of (0, 1) is at 90 degrees, which becomes rotation 0.
            if (up.Length() > 1e-6f)
                object->transform().SetRotation(std::atan2(up.y, up.x) * engine::math::kRadToDeg - 90.0f);
        }
        if (distance >= totalPathDistance) {
            engine::Destroy(object);
            penguinProgresses.erase(penguinProgresses.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    lastStep = step;
}

}  // namespace korvex
