/*
 * Plays one shipped level from start to finish with scripted input and records what turns up on
 * the way. Each pass of the loop sets the runner's inputs, steps the engine one frame and then
 * samples the scene into sets. Those sets are compared only after the loop ends.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/Engine.h"
#include "game/race/ShippedCourseFixture.h"
#include "race/Game.h"
#include "race/Stickman.h"
#include "race/hook/HookPoint.h"
#include "race/weapons/Bomb.h"
#include "race/weapons/Missile.h"
#include "race/weapons/Saw.h"

namespace korvex::test {
namespace {

/// The shipped hook and weapons course, played with the hook held and the skill button
/// pressed whenever a skill is charged: every ring is swung from and every weapon flies.
using HookCourse = ShippedCourseFixture;

TEST_F(HookCourse, SwingsFromEveryRingAndFiresEveryWeapon) {
    ASSERT_NO_FATAL_FAILURE(LoadCourseForScript("levels/world2/level1.scene.json"));

    std::set<std::string> rings, weapons;
    std::set<PowerupSkill> skills;
    // The cap of 3600 frames makes a stuck runner fail the finish check below instead of looping
    // forever.
    for (int frame = 0; frame < 60 * 60 && !game->IsLevelFinished(); ++frame) {
        if (Game::isRunning()) {
            runner->MovementInput(1);
            runner->FireInput(true);
            // Jumps only when the runner has nearly stopped, and on one frame in fifteen, so the
            // input is released between presses.
            runner->JumpInput(runner->movVelocity < 1.5f && frame % 15 == 0);
            if (const SkillSO* held = runner->GetCurrentSkill()) skills.insert(held->skillType);
            runner->SkillInput(runner->GetSkillFactor() >= 1);
        }
        engine().StepFrames(1);
        // The ring is identified by the parent of the hooked object.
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
