// The start pistol of the shipped courses, posed from its animation as the player sees it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/ObjectTemplate.h"
#include "engine/core/GameObject.h"
#include "game/support/ShippedContentFixture.h"
#include "race/StartPistol.h"

namespace korvex::test {
namespace {

class StartPistolTest : public ShippedContentFixture {
protected:
    StartPistol& Make() {
        auto made = engine::Instantiate(engine::ObjectTemplateRef("templates/devices/StartPistol"));
        EXPECT_TRUE(made.ok()) << made.error();
        object_ = made.value();
        engine().StepFrames(1);
        return *object_->GetComponent<StartPistol>();
    }
    /// How many of the lights show lit.
    static int Lit(const StartPistol& pistol) {
        int lit = 0;
        for (const auto& light : pistol.lights)
            if (light && light->fillColor.r == pistol.lightOn.r && light->fillColor.g == pistol.lightOn.g)
                ++lit;
        return lit;
    }
    /// Steps to `seconds` after the spin started.
    void At(float seconds) {
        while (elapsed_ < seconds - 1e-4f) {
            engine().StepFrames(1);
            elapsed_ += 1.0f / 60;
        }
    }

    engine::GameObject* object_ = nullptr;
    float elapsed_ = 0;
};

TEST_F(StartPistolTest, CountsDownWhileItSpinsThenFiresAndFades) {
    StartPistol& pistol = Make();
    ASSERT_TRUE(pistol.animator && pistol.gun && pistol.flash);
    ASSERT_EQ(pistol.lights.size(), 3u);
    std::vector<std::string> shots;
    pistol.animator->onEvent.push_back([&](std::string_view function) { shots.emplace_back(function); });

    // Holstered before the start sequence ends: drawn, still, dark.
    EXPECT_EQ(Lit(pistol), 0);
    EXPECT_FALSE(pistol.flash->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(pistol.gun->localRotation(), 0);

    pistol.animator->Play("Intro", 0, 0);
    // The lights come on one after another before the shot at 1.2 s.
    std::vector<int> lit;
    for (float t : {0.2f, 0.55f, 0.85f, 1.15f}) {
        At(t);
        lit.push_back(Lit(pistol));
    }
    EXPECT_EQ(lit, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(shots.empty());
    EXPECT_NE(pistol.gun->localRotation(), 0) << "it spins";

    At(1.25f);
    EXPECT_EQ(shots, (std::vector<std::string>{"StartRun"})) << "one shot starts the race";
    EXPECT_TRUE(pistol.flash->gameObject().activeSelf()) << "the muzzle flash at the shot";
    At(1.7f);
    EXPECT_FALSE(pistol.flash->gameObject().activeSelf());
    At(2.5f);
    for (const auto& light : pistol.lights) EXPECT_LT(light->fillColor.a, 0.05f) << "it fades once fired";
    EXPECT_EQ(shots.size(), 1u);
}

}  // namespace
}  // namespace korvex::test
