/*
 * Runs a RenderSystem inside a test engine and checks what a stepped frame produces. The fixture
 * gives the system a 160x90 headless renderer and registers it, then StepFrames drives it: drawers
 * add commands to the draw list, the view places them, and the result is read from the renderer or
 * from a saved screenshot. Drawers are registered by raw pointer, and the tests own them.
 */
#include "engine/render/RenderSystem.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/render/ImageFile.h"
#include "engine/render/RenderTestSupport.h"
#include "support/EngineFixture.h"
#include "support/LogCapture.h"

namespace {

using engine::Color;
using engine::DrawKey;
using engine::DrawList;
using engine::Rect;
using engine::RenderSystem;
using engine::View;
using korvex::test::Headless;
using korvex::test::kBlue;
using korvex::test::kGreen;
using korvex::test::kRed;
using korvex::test::kWhite;
using korvex::test::Px;

// Fills the frame with the colour of the frame it is drawing, counting calls.
class FrameColourDrawer : public engine::Drawer {
public:
    void Draw(DrawList& list, const View& view) override {
        static constexpr Color kColours[] = {kRed, kGreen, kBlue, kWhite};
        // The colour is chosen before the counter moves, so the first call paints red, the third
        // blue and the fifth red again. A captured frame's colour therefore tells which draw it
        // came from.
        list.FillRect(DrawKey::Screen(), view.viewport, kColours[calls % 4]);
        ++calls;
        // Runs after the call is counted, so a drawer that removes itself here has still recorded
        // this frame.
        if (onDraw) onDraw();
    }
    int calls = 0;
    std::function<void()> onDraw;
};

class RenderSystemTest : public korvex::test::EngineFixture {
protected:
    void SetUp() override {
        auto renderer = Headless(160, 90);
        ASSERT_TRUE(renderer);
        system_ = std::make_unique<RenderSystem>(std::move(renderer));
        engine().AddSystem(system_.get());
    }
    // The engine was handed a raw pointer, so the system is unregistered before it is destroyed.
    // The null check covers a test that has already released it.
    void TearDown() override {
        if (system_) engine().RemoveSystem(system_.get());
        system_.reset();
        EngineFixture::TearDown();
    }

    std::unique_ptr<RenderSystem> system_;
};

TEST_F(RenderSystemTest, DrawsEveryFrameThroughTheView) {
    ASSERT_EQ(RenderSystem::Current(), system_.get());
    FrameColourDrawer drawer;
    system_->AddDrawer(&drawer);
    // Adding the same drawer again must have no effect, or three frames would give six calls.
    system_->AddDrawer(&drawer);
    engine().StepFrames(3);
    EXPECT_EQ(drawer.calls, 3) << "added twice, drawn once a frame";
    EXPECT_EQ(system_->framesRendered(), 3u);
    EXPECT_EQ(system_->view().viewport, (Rect{0, 0, 160, 90}));

    // Commands submitted from components during the frame are drawn on top of the clear colour.
    system_->RemoveDrawer(&drawer);
    system_->SetClearColor(kWhite);
    system_->view().centre = {10, 0};
    // This is submitted between steps and must survive until the next frame is drawn. World point
    // (10, 0) is the view's centre, so it lands at pixel (80, 45), half of 160 by 90.
    system_->drawList().FillCircle(DrawKey::World(), {10, 0}, 1, kRed);
    engine().StepFrames(1);
    const engine::Image frame = system_->renderer().ReadPixels();
    EXPECT_EQ(frame.At(80, 45), Px(kRed)) << "the view's centre is the middle of the frame";
    EXPECT_EQ(frame.At(5, 5), Px(kWhite));
    EXPECT_EQ(drawer.calls, 3);
}

TEST_F(RenderSystemTest, ScreenshotIsTakenOnTheRequestedFrame) {
    FrameColourDrawer drawer;
    system_->AddDrawer(&drawer);
    const auto path = temp() / "shot.png";
    // A delay of 2 lets two frames pass and captures the third, hence the request is still pending
    // after two steps.
    system_->RequestScreenshot(path, 2);
    engine().StepFrames(2);
    EXPECT_TRUE(system_->screenshotPending());
    EXPECT_FALSE(system_->lastScreenshot().has_value());
    // Steps past the capture on purpose: the fourth and fifth frames are white and red, so a late
    // or repeated capture would not leave blue in the file.
    engine().StepFrames(3);
    EXPECT_FALSE(system_->screenshotPending());
    ASSERT_TRUE(system_->lastScreenshot().has_value());
    EXPECT_TRUE(system_->lastScreenshot()->ok()) << system_->lastScreenshot()->error();

    auto shot = engine::ReadImageFile(path);
    ASSERT_TRUE(shot.ok()) << shot.error();
    EXPECT_EQ(shot->size(), (engine::PixelSize{160, 90}));
    EXPECT_EQ(shot->At(80, 45), Px(kBlue)) << "the third frame drawn after the request";
}

TEST_F(RenderSystemTest, FailedScreenshotIsReportedAndLoggedWithThePath) {
    korvex::test::LogCapture log;
    const auto path = temp() / "no-such-folder" / "shot.png";
    // Without a delay the very next frame is captured, so one step is enough to get a result.
    system_->RequestScreenshot(path);
    engine().StepFrames(1);
    ASSERT_TRUE(system_->lastScreenshot().has_value());
    EXPECT_FALSE(system_->lastScreenshot()->ok());
    EXPECT_NE(system_->lastScreenshot()->error().find(path.string()), std::string::npos);
    auto errors = log.Texts(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(path.string()), std::string::npos) << errors[0];
}

TEST_F(RenderSystemTest, DrawerMayRemoveItselfWhileDrawing) {
    FrameColourDrawer once;
    FrameColourDrawer always;
    // The removal happens while the system is going through its drawers. The one registered after
    // it must not be skipped in that frame, which is why it still reaches three calls.
    once.onDraw = [&] { system_->RemoveDrawer(&once); };
    system_->AddDrawer(&once);
    system_->AddDrawer(&always);
    engine().StepFrames(3);
    EXPECT_EQ(once.calls, 1);
    EXPECT_EQ(always.calls, 3);
}

TEST_F(RenderSystemTest, CurrentIsTheNewestAlive) {
    {
        // This system is never added to the engine: constructing it is enough to make it current,
        // and destroying it hands the role back to the older one.
        auto other = std::make_unique<RenderSystem>(Headless(8, 8));
        EXPECT_EQ(RenderSystem::Current(), other.get());
    }
    EXPECT_EQ(RenderSystem::Current(), system_.get());
    system_.reset();
    EXPECT_EQ(RenderSystem::Current(), nullptr);
}

}  // namespace
