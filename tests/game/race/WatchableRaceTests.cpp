// What a spectator of a shipped course sees: every runner on drawn ground with its name over its
// head, the sky clear of the course's invisible map data, and the bursts of hits and released ropes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "game/support/DrawnSceneFixture.h"
#include "race/Game.h"
#include "race/PlayerEntity.h"
#include "race/RaceChannels.h"
#include "race/SharedParticles.h"
#include "race/Stickman.h"
#include "race/terrain/CourseView.h"

namespace korvex::test {
namespace {

using engine::Image;
using engine::Rgba8;

/// Pixels in the box (window pixels, y down) darker than 90 on every channel.
int DarkPixels(const Image& image, int left, int top, int width, int height) {
    int n = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            const Rgba8 p = image.At(x, y);
            if (p.r < 90 && p.g < 90 && p.b < 90) ++n;
        }
    return n;
}

/// Pixels in the box (window pixels, y down) that differ from `behind` by more than 60.
int PixelsUnlike(const Image& image, Rgba8 behind, int left, int top, int width, int height) {
    int n = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            if (ColourDiff(image.At(x, y), behind) > 60) ++n;
    return n;
}

class WatchableRaceTest : public DrawnSceneFixture {
protected:
    void SetUp() override { DrawnSceneFixture::SetUp(); }
    void TearDown() override {
        DrawnSceneFixture::TearDown();
        engine::Time::SetScale(1);
    }
};

TEST_F(WatchableRaceTest, RunnersStandOnDrawnGroundUnderTheirNames) {
    LoadInBackground("levels/world1/level1.scene.json");
    engine().StepFrames(20);
    Game* game = Game::ST().Get();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(CourseView::ST().Get(), nullptr) << "the course brings its own drawing";
    std::vector<PlayerEntity*> runners;
    if (game->mainPlayer) runners.push_back(game->mainPlayer.Get());
    for (const auto& c : game->competitors)
        if (c) runners.push_back(c.Get());
    ASSERT_GE(runners.size(), 2u) << "the course races bots";

    const Image frame = Picture();
    const engine::View& view = rendering_->view();
    const float unit = static_cast<float>(kHeight) / (2 * view.halfHeight);
    const engine::Color ground = CourseView::ST()->groundColor;
    const Rgba8 groundPixel{static_cast<uint8_t>(ground.r * 255), static_cast<uint8_t>(ground.g * 255),
                            static_cast<uint8_t>(ground.b * 255), 255};
    const Rgba8 sky = frame.At(kWidth / 2, kHeight / 2 - static_cast<int>(4 * unit));
    for (PlayerEntity* runner : runners) {
        const engine::Vec2 feet = view.WorldToScreen(runner->transform().position2D());
        const int x = static_cast<int>(feet.x), y = static_cast<int>(feet.y);
        ASSERT_GT(x, 30) << runner->playerName;
        ASSERT_LT(x, kWidth - 30) << runner->playerName;
        EXPECT_LT(ColourDiff(frame.At(x, y + static_cast<int>(unit)), groundPixel), 30)
            << runner->playerName << " stands on filled ground";
        // Skins recolour the figures (a cream llama, a grey robot): any ink over the sky counts.
        EXPECT_GT(
            PixelsUnlike(frame, sky, x - 10, y - static_cast<int>(1.5f * unit), 20, static_cast<int>(unit)),
            20)
            << runner->playerName << "'s figure";
        // The name's line is centred 2.35 units over the feet, clear of the head.
        const int nameTop = y - static_cast<int>(2.7f * unit);
        EXPECT_GT(DarkPixels(frame, x - 24, nameTop, 48, static_cast<int>(0.6f * unit)), 25)
            << runner->playerName << "'s name";
    }
    // Map bounds and progress lines are triggers on the interface layer: nothing of them shows.
    EXPECT_GT(sky.b, sky.g) << "a blue sky, not one tinted by the map's bounds";
}

// Every course brings the bursts its runners emit; without them hits and released ropes show nothing.
TEST_F(WatchableRaceTest, HitsAndReleasedRopesLeaveParticlesOnEveryShippedCourse) {
    for (const char* course :
         {"world1/level1", "world1/level2", "world1/level3", "world1/level4", "world1/level5",
          "world1/level6", "world2/level1", "world2/level2", "world2/level3", "world2/level4"}) {
        SCOPED_TRACE(course);
        LoadInBackground(std::string("levels/") + course + ".scene.json");
        engine().StepFrames(2);
        SharedParticles* shared = SharedParticles::ST().Get();
        Game* game = Game::ST().Get();
        ASSERT_TRUE(shared && game && game->mainPlayer);
        engine::ParticleSystem* burst = shared->explosionParticles.Get();
        engine::ParticleSystem* vanish = shared->hookVanish.Get();
        ASSERT_TRUE(burst && vanish);
        Stickman& runner = *game->mainPlayer;
        runner.HitPlayer(nullptr, "");
        EXPECT_GT(burst->particleCount(), 0) << "hit burst";
        runner.isHooking = true;
        runner.hookLenght = 3;
        runner.HookInterrupt();
        ASSERT_EQ(vanish->particleCount(), 6) << "one piece every half unit of the rope";
        EXPECT_EQ(vanish->particles().front().color, runner.characterColor);
    }
}

}  // namespace
}  // namespace korvex::test
