/*
 * Checks the on-screen log: when a line appears, how lines stack, and how they fade and leave.
 * Tests post through the static PopLog::Log and read the result from the component the fixture
 * spawned. The static debugBuild flag outlives a test, so the fixture saves it in SetUp and
 * restores it in TearDown.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Label.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/UiTestSupport.h"
#include "support/LogCapture.h"
#include "ui/widgets/PopLog.h"

namespace korvex::test {
namespace {

using VelmorLib::Logs::Pop;
using VelmorLib::Logs::PopLog;
using VelmorLib::Logs::Colors::Blue;
using VelmorLib::Logs::Colors::Red;

class PopLogTest : public UiFixture {
protected:
    void SetUp() override {
        debugWas_ = PopLog::debugBuild;
        log_ = Spawn("PopLog", &MakeCanvas().gameObject()).AddComponent<PopLog>();
        log_->gameObject().AddComponent<engine::RectNode>();
        // One second, or 60 frames, is the scale for the frame counts in the fading test.
        log_->popLifetime = 1;
    }
    void TearDown() override {
        PopLog::debugBuild = debugWas_;
        UiFixture::TearDown();
    }
    PopLog* log_ = nullptr;
    bool debugWas_ = false;
};

TEST_F(PopLogTest, ShowsLinesInDebugBuildsOrWhenForced) {
    struct Case {
        bool debug, forced, shown;
    };
    for (Case c : {Case{true, false, true}, Case{true, true, true}, Case{false, false, false},
                   Case{false, true, true}}) {
        PopLog::debugBuild = c.debug;
        LogCapture capture;
        // Lines from earlier cases are still in the list, so only the growth is compared.
        size_t before = log_->pops.size();
        PopLog::Log("Conectado", Blue, c.forced);
        EXPECT_EQ(log_->pops.size(), before + (c.shown ? 1 : 0)) << c.debug << c.forced;
        EXPECT_EQ(capture.Texts(engine::LogLevel::Info).size(), c.shown ? 1u : 0u) << "also in the debug log";
    }
}

TEST_F(PopLogTest, LinesStackDownColouredAndFadeAway) {
    PopLog::debugBuild = true;
    LogCapture capture;
    PopLog::Log("Erro de conexão", Red);
    PopLog::Log(42);
    ASSERT_EQ(log_->pops.size(), 2u);
    // The red line is logged as an error, whereas the blue ones above arrive at info level.
    EXPECT_EQ(capture.Texts(engine::LogLevel::Error), (std::vector<std::string>{"Erro de conexão"}));
    engine().StepFrames(30);
    Pop* oldest = log_->pops[0].Get();
    Pop* newest = log_->pops[1].Get();
    EXPECT_EQ(newest->label()->text, "42");
    EXPECT_EQ(newest->color, VelmorLib::Logs::Colors::White) << "white by default";
    EXPECT_EQ(oldest->targetMax, engine::Vec2(0, 0));
    // Lines are 30 units high: the second one spans y -30 to -60, directly under the first.
    EXPECT_EQ(newest->targetMax, engine::Vec2(0, -30));
    auto* node = newest->GetComponent<engine::RectNode>();
    EXPECT_NEAR(node->offsetMax().y, -30, 0.01f);
    EXPECT_NEAR(node->offsetMin().x, -500, 0.01f);
    EXPECT_NEAR(node->offsetMin().y, -60, 0.01f);
    EXPECT_NEAR(oldest->label()->color.r, Red.r, 1e-5f);
    EXPECT_NEAR(oldest->label()->color.a, 0.5f, 0.02f) << "fading with the time left";

    // Together with the 30 frames above this makes 70, past the one-second lifetime, so both lines
    // are gone.
    engine().StepFrames(40);
    EXPECT_TRUE(log_->pops.empty());
    PopLog::Log("de novo");
    ASSERT_EQ(log_->pops.size(), 1u);
    EXPECT_EQ(log_->pops[0]->targetMax, engine::Vec2(0, 0)) << "a line alone sits at the top";
}

}  // namespace
}  // namespace korvex::test
