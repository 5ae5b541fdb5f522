#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "engine/content/Content.h"
#include "engine/content/SceneManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsSettings.h"
#include "race/EngineModules.h"
#include "race/Game.h"
#include "race/MapProgress.h"
#include "race/PlayerControl.h"
#include "race/RaceLinks.h"
#include "race/Stickman.h"
#include "race/hook/HookPoint.h"
#include "race/weapons/Bomb.h"
#include "race/weapons/Missile.h"
#include "race/weapons/Saw.h"
#include "support/EngineFixture.h"

namespace korvex::test {
namespace {

/// The shipped hook and weapons course, played with the hook held and the skill button
/// pressed whenever a skill is charged: every ring is swung from and every weapon flies.
class HookCourse : public EngineFixture {
protected:
    void SetUp() override {
        engine::Content::SetRoot(KORVEX_CONTENT_DIR);
        ASSERT_TRUE(InitEngineModules());
        ASSERT_TRUE(engine::PhysicsSettings::Load());
        RaceLinks::Reset();
    }
    void TearDown() override {
        engine().SetActiveScene(std::make_unique<engine::Scene>("Empty"));
        engine().StepFrames(1);
        EngineFixture::TearDown();
        RaceLinks::Reset();
    }
};

TEST_F(HookCourse, SwingsFromEveryRingAndFiresEveryWeapon) {
    engine::SceneManager scenes(engine());
    auto loaded = scenes.LoadScene("levels/world2/level1.scene.json");
    ASSERT_TRUE(loaded) << loaded.error();
    Game* game = Game::ST.Get();
    ASSERT_NE(game, nullptr);
    Stickman* runner = game->mainPlayer.Get();
    ASSERT_NE(runner, nullptr);
    for (PlayerControl* control : engine::FindObjectsOfType<PlayerControl>(true)) control->SetEnabled(false);
    engine::Time::SetScale(0);
    auto began = std::chrono::steady_clock::now();
    do {
        engine().StepFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (MapProgress::ST && MapProgress::ST->IsGenerating() &&
             std::chrono::steady_clock::now() - began < std::chrono::seconds(30));
    engine::Time::SetScale(1);

    std::set<std::string> rings, weapons;
    std::set<PowerupSkill> skills;
    for (int frame = 0; frame < 60 * 60 && !game->IsLevelFinished(); ++frame) {
        if (Game::isRunning) {
            runner->MovementInput(1);
            runner->FireInput(true);
            runner->JumpInput(runner->movVelocity < 1.5f && frame % 15 == 0);
            if (const SkillSO* held = runner->GetCurrentSkill()) skills.insert(held->skillType);
            runner->SkillInput(runner->GetSkillFactor() >= 1);
        }
        engine().StepFrames(1);
        if (runner->isHooked) rings.insert(runner->hookTarget->gameObject().parent()->name());
        if (!engine::FindObjectsOfType<Missile>().empty()) weapons.insert("missile");
        if (!engine::FindObjectsOfType<Saw>().empty()) weapons.insert("saw");
        if (!engine::FindObjectsOfType<Bomb>().empty()) weapons.insert("bomb");
    }
    EXPECT_TRUE(game->IsLevelFinished());
    EXPECT_EQ(rings, (std::set<std::string>{"Hook Ring Pit", "Hook Ring Spikes"}));
    EXPECT_TRUE(skills.count(PowerupSkill::Missile) && skills.count(PowerupSkill::Saw) &&
                skills.count(PowerupSkill::Bomb));
    EXPECT_EQ(weapons, (std::set<std::string>{"bomb", "missile", "saw"}));
}

}  // namespace
}  // namespace korvex::test
