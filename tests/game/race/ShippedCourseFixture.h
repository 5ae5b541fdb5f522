#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "engine/content/Content.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsSettings.h"
#include "race/EngineModules.h"
#include "race/RaceLinks.h"
#include "support/EngineFixture.h"

namespace korvex::test {

/// A shipped course played on the game's own content and layers; the 3D sounds it plays are
/// gathered by name. What the recorder clears at every sample (the runner's boost pad pickups)
/// is read from the runner's sounds instead. The scene goes, and reports from OnDestroy, while
/// the engine still stands.
class ShippedCourseFixture : public EngineFixture {
protected:
    void SetUp() override {
        engine::Content::SetRoot(KORVEX_CONTENT_DIR);
        ASSERT_TRUE(InitEngineModules());
        ASSERT_TRUE(engine::PhysicsSettings::Load());
        RaceLinks::Reset();
        RaceLinks::Get().play3DSfx = [this](const std::string& name, const engine::Transform&, float volume) {
            sounds.insert(name);
            if (volume > 0) playerSounds.insert(name);
        };
    }
    void TearDown() override {
        engine().SetActiveScene(std::make_unique<engine::Scene>("Empty"));
        engine().StepFrames(1);
        EngineFixture::TearDown();
        RaceLinks::Reset();
    }

    std::set<std::string> sounds;
    /// The player's runner plays its sounds at full volume and every other runner silently, so
    /// these are what the player's runner met, once per time it met it.
    std::multiset<std::string> playerSounds;
};

}  // namespace korvex::test
