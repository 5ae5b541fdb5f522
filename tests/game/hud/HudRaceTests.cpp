// A shipped course played through the HUD's touch controls, headless and drawn: one finger
// holds the stick right, another taps jump whenever the runner stalls. The runner must finish,
// and a frame from the middle of the race must show the HUD over the course.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "game/support/DrawnSceneFixture.h"
#include "hud/HUD.h"
#include "race/Game.h"
#include "race/MapProgress.h"
#include "race/RaceChannels.h"
#include "race/Stickman.h"
#include "support/LogCapture.h"

namespace korvex::test {
namespace {

using engine::Image;
using engine::Rgba8;

/// Pixels in the box (window pixels, y down) that differ from `than` by more than `by`.
int Differing(const Image& image, int left, int top, int width, int height, Rgba8 than, int by = 60) {
    int n = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            if (ColourDiff(image.At(x, y), than) > by) ++n;
    return n;
}

class HudRaceTest : public DrawnSceneFixture {
protected:
    void TearDown() override {
        DrawnSceneFixture::TearDown();
        engine::Time::SetScale(1);
    }

    /// Loads the course and steps stopped until its progress map is built, as a phone would
    /// sit on the loading overlay.
    void Load(const std::string& scene) {
        auto loaded = scenes_->LoadScene(scene);
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        engine::Time::SetScale(0);
        const auto started = std::chrono::steady_clock::now();
        do {
            engine().StepFrames(1);
            const MapProgress* map = MapProgress::ST().Get();
            if (!map || !map->IsGenerating()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() - started < std::chrono::seconds(30));
        engine::Time::SetScale(1);
    }

    static engine::Vec2 ScreenCentre(const engine::RectNode& box) {
        const engine::Vec2 c = box.GetWorldRect().centre();
        return {c.x, kHeight - c.y};
    }
};

TEST_F(HudRaceTest, CourseIsFinishedWithTheTouchControlsAndTheHudIsDrawnMidRace) {
    LogCapture log;
    Load("levels/world1/level1.scene.json");
    HUD* hud = HUD::ST().Get();
    Game* game = Game::ST().Get();
    ASSERT_NE(hud, nullptr) << "the course brings its HUD";
    ASSERT_NE(game, nullptr);
    Stickman* runner = game->mainPlayer.Get();
    ASSERT_NE(runner, nullptr);

    const engine::RectNode& bar = *hud->analogBar.Get();
    const engine::Vec2 stick = ScreenCentre(bar);
    const engine::Vec2 jump = ScreenCentre(*hud->myButtons[HUD::kJump]->GetComponent<engine::RectNode>());
    constexpr int kStick = 1, kJump = 2;
    bool stickHeld = false, jumpDown = false;
    float lastJump = -1;
    std::optional<Image> midRace;
    engine::Vec2 runnerOnScreen;

    for (int frame = 0; frame < 60 * 120 && !game->IsLevelFinished(); ++frame) {
        if (Game::isRunning()) {
            if (!stickHeld) {
                engine::Input::BeginTouch(kStick, stick);
                stickHeld = true;
            } else {
                engine::Input::MoveTouch(kStick, stick + engine::Vec2{bar.GetWorldRect().width, 0});
            }
            if (jumpDown) {
                engine::Input::EndTouch(kJump, jump);
                jumpDown = false;
            } else if ((runner->isWall || runner->movVelocity < 1.5f) &&
                       Game::gameTime() - lastJump >= 0.25f) {
                engine::Input::BeginTouch(kJump, jump);
                jumpDown = true;
                lastJump = Game::gameTime();
            }
        }
        engine().StepFrames(1);
        if (!midRace && Game::gameTime() >= 4) {
            midRace = Picture();
            runnerOnScreen = rendering_->view().WorldToScreen(runner->transform().position2D());
        }
    }
    ASSERT_TRUE(game->IsLevelFinished())
        << "the runner never finished; it got to x = " << runner->transform().position().x;
    engine().StepFrames(30);
    EXPECT_EQ(hud->myTime->text, HUD::TimeToString(game->GetFinishTime())) << "the clock stops at the finish";
    EXPECT_FLOAT_EQ(hud->mapProgressBar->Ratio(), 1) << "a full strip at the finish";
    EXPECT_EQ(hud->myRank->text, HUD::RankToString(game->GetPlayerRank(runner) + 1));

    ASSERT_TRUE(midRace);
    const Image& frame = *midRace;
    const Rgba8 sky = frame.At(kWidth / 2, kHeight / 2 - 60);
    // Header: the time in white at the top centre, the rank panel darker than the sky.
    EXPECT_GT(LightPixels(frame, kWidth / 2 - 120, 14, 240, 56), 200) << "race time";
    EXPECT_GT(ColourDiff(frame.At(40, 100), sky), 40) << "rank panel";
    EXPECT_GT(LightPixels(frame, 110, 12, 80, 110), 300) << "rank digit";
    // The touch controls: the jump button's green and the stick's bar with the knob pushed right.
    const Rgba8 green = frame.At(static_cast<int>(jump.x), static_cast<int>(jump.y) - 50);
    EXPECT_GT(green.g, green.r + 40) << "jump button";
    const int knobX = static_cast<int>(stick.x + bar.GetWorldRect().width / 2);
    EXPECT_GT(LightPixels(frame, knobX - 20, static_cast<int>(stick.y) - 10, 40, 20), 200)
        << "knob at the right end";
    // The progress strip's fill has started, and the player's head sits on it.
    EXPECT_GT(Differing(frame, kWidth / 2 - 320, 127, 40, 8, sky), 100) << "progress fill";
    // The world: the runner where the camera puts it, on the ground of the course.
    const int rx = static_cast<int>(runnerOnScreen.x), ry = static_cast<int>(runnerOnScreen.y);
    ASSERT_GT(rx, 40);
    ASSERT_LT(rx, kWidth - 40);
    EXPECT_GT(Differing(frame, rx - 20, ry - 90, 40, 90, sky), 60) << "the runner";
    EXPECT_GT(Differing(frame, 0, ry, kWidth, 24, sky, 20), 200) << "the ground line";

    for (const auto& line : log.Lines()) EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
}

}  // namespace
}  // namespace korvex::test
