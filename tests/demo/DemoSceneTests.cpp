// The demo scene rendered headless as the game plays it, checked piece by piece where each piece
// says it is: colours at computed places, not a stored picture that breaks with a font update.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "demo/ClickResponder.h"
#include "demo/DemoComponents.h"
#include "demo/PoseParade.h"
#include "demo/ShapeView.h"
#include "engine/EngineComponents.h"
#include "engine/anim/AnimComponents.h"
#include "engine/anim/Animator.h"
#include "engine/camera/CameraRegistration.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/Content.h"
#include "engine/content/SceneManager.h"
#include "engine/figure/StickFigure.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/TrailRenderer.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsRegistration.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/FontFiles.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/sprites/SpriteRegistration.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/RichText.h"
#include "engine/ui/UiAssets.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/UiRegistration.h"
#include "support/HeadlessSceneFixture.h"
#include "support/LogCapture.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::Image;
using engine::Rect;
using engine::Rgba8;
using engine::Vec2;
using korvex::test::Near;
using korvex::test::Px;

// The frame the game's --frames 600 --screenshot run saves.
constexpr int kScreenshotFrames = 600;

// The colours the scene gives its pieces (content/scenes/demo.json, content/ui/icons.png).
constexpr Color kScenery{0.32f, 0.36f, 0.42f, 1};
constexpr Rgba8 kStarGold{255, 196, 26, 255};
constexpr Rgba8 kGemGreen{46, 217, 160, 255};

// Called from each SetUp; the function-local static lets only the first call in the process
// register.
void RegisterComponents() {
    // The registry refuses a second registration of a name, and is the process's.
    static const bool registered = [] {
        auto& registry = engine::ComponentRegistry::Get();
        engine::RegisterEngineComponents(registry);
        demo::RegisterDemoComponents(registry);
        return true;
    }();
    (void)registered;
}

// Loads the demo scene afresh for each test and offers lookups that throw when something is
// absent, plus pixel helpers that tie world and interface positions to the rendered picture.
class DemoSceneTest : public korvex::test::HeadlessSceneFixture {
protected:
    void SetUp() override {
        // Component types are registered before the scene loads, since loading builds its objects
        // from registered names.
        RegisterComponents();
        ASSERT_TRUE(engine::PhysicsSettings::Load());
        HeadlessSceneFixture::SetUp();
        // A fatal assertion inside the base SetUp returns only from that function, so this check
        // stops the set-up before rendering_ is used.
        ASSERT_FALSE(HasFatalFailure());
        rendering_->AddDrawer(&shapes_);
        LoadInBackground("scenes/demo");
    }
    // Runs even after a failed SetUp, when rendering_ may still be null. The drawer comes off
    // before the base class tears rendering down.
    void TearDown() override {
        if (rendering_) rendering_->RemoveDrawer(&shapes_);
        HeadlessSceneFixture::TearDown();
    }

    // ASSERT macros need a void function, so a missing object is recorded with its path and then
    // ends the test by an exception.
    GameObject& Find(const std::string& path) {
        GameObject* object = scene().Find(path);
        EXPECT_NE(object, nullptr) << path;
        if (!object) throw std::runtime_error("no object " + path);
        return *object;
    }
    // A missing object or component throws, so tests can use the reference without a null check.
    template <typename T>
    T& Get(const std::string& path) {
        T* component = Find(path).GetComponent<T>();
        if (!component) throw std::runtime_error("no component on " + path);
        return *component;
    }

    // Reads the current pixels without stepping the engine; call it after the StepFrames whose
    // result is wanted.
    Image Frame() const { return rendering_->renderer().ReadPixels(); }
    Vec2 Screen(Vec2 world) const { return rendering_->view().WorldToScreen(world); }

    // A position outside the picture reads the nearest edge pixel, so callers that care must leave
    // such positions out themselves.
    static Rgba8 PixelAt(const Image& image, Vec2 screen) {
        const int x = std::clamp(static_cast<int>(std::floor(screen.x)), 0, image.width() - 1);
        const int y = std::clamp(static_cast<int>(std::floor(screen.y)), 0, image.height() - 1);
        return image.At(x, y);
    }
    // Counts matching pixels in the part of the rectangle that lies inside the image. Edges are
    // truncated and the far ones excluded: y 500.6 with height 1 covers row 500 alone.
    static int Count(const Image& image, const Rect& within, const std::function<bool(Rgba8)>& match) {
        int n = 0;
        for (int y = std::max(0, int(within.y)); y < std::min(image.height(), int(within.y + within.height));
             ++y)
            for (int x = std::max(0, int(within.x));
                 x < std::min(image.width(), int(within.x + within.width)); ++x)
                if (match(image.At(x, y))) ++n;
        return n;
    }
    // The piece of a label's layout in window pixels.
    static Rect OnScreen(const engine::Label& label, const engine::TextPiece& piece) {
        auto* node = label.GetComponent<engine::RectNode>();
        const Rect box = node->GetScreenRect();
        // The box is already in window pixels while the piece is in canvas units, so only the
        // piece is scaled. With scale 1.5, a piece at x 20 in a box at x 100 lands at 130.
        const float scale = node->GetCanvas()->ScaleFactor();
        return {box.x + piece.x * scale, box.y + piece.y * scale, piece.width * scale, piece.height * scale};
    }
    static bool HasFont() { return engine::FindFontFile().ok(); }

    // Registered with the renderer by address, so it has to outlive that registration.
    demo::ShapeView shapes_;
};

// The picture and the scene objects are read after the same step. Stepping again in between would
// move the runner, trail and sparks away from where the picture shows them.
TEST_F(DemoSceneTest, TheScreenshotFrameShowsGroundRunnerTrailAndBurst) {
    engine().StepFrames(kScreenshotFrames);
    const Image frame = Frame();

    // Ground: the top band of the floor across the whole width, bar a few sparks over it.
    const float groundY = Screen({0, -0.3f}).y;
    // A strip one pixel high. More than 1024 of its 1280 pixels must match, which leaves room for
    // things drawn over the floor.
    const int ground = Count(frame, {0, groundY, 1280, 1}, [](Rgba8 p) { return Near(p, Px(kScenery), 3); });
    EXPECT_GT(ground, 1280 * 8 / 10);

    // The runner: the middle of its spine in its colour, and a figure's worth of ink around it.
    auto& figure = Get<engine::StickFigure>("Runner");
    const engine::StickSkeleton bones = figure.Skeleton();
    const Rgba8 ink = Px(figure.characterColor);
    EXPECT_TRUE(Near(PixelAt(frame, Screen((bones.hip + bones.neck) * 0.5f)), ink, 4));
    const Vec2 head = Screen(bones.head);
    const Vec2 hip = Screen(bones.hip);
    // Screen y grows downwards: the box runs from 30 pixels above the head to 110 below the hip,
    // with 60 to spare on each side. The min and abs keep it valid whichever way the figure leans.
    const Rect body{std::min(head.x, hip.x) - 60, head.y - 30, std::abs(head.x - hip.x) + 120,
                    hip.y - head.y + 140};
    EXPECT_GT(Count(frame, body, [&](Rgba8 p) { return Near(p, ink, 4); }), 400);

    // The trail: pink behind the runner, a little way back from where the body covers it.
    auto& trail = Get<engine::TrailRenderer>("Runner/Trail");
    // Fatal, because the search below indexes the points from the last one.
    ASSERT_GT(trail.pointCount(), 4);
    // Walks back from the last point until one lies at least 0.7 units from the hip. It stops at
    // index 0 if none does, so the index stays valid.
    int behind = trail.pointCount() - 1;
    while (behind > 0 && Vec2::Distance(trail.point(behind), bones.hip) < 0.7f) --behind;
    const Vec2 trailAt = Screen(trail.point(behind));
    // A range of pinks instead of one exact colour. The scenery grey, about (82, 92, 107), already
    // fails on red.
    const auto pink = [](Rgba8 p) { return p.r > 180 && p.r - p.g > 60 && p.b > 120; };
    EXPECT_GT(Count(frame, {trailAt.x - 3, trailAt.y - 3, 7, 7}, pink), 20)
        << "at " << trailAt.x << ", " << trailAt.y;

    // The burst: the sparks still in the air, each drawn in its own colour where it is.
    auto& burst = Get<engine::ParticleSystem>("Runner/Burst");
    int visible = 0;
    int matching = 0;
    for (const auto& p : burst.particles()) {
        const Vec2 at = Screen(burst.WorldPosition(p));
        // Sparks off the picture have to be skipped, as PixelAt would compare them with an edge
        // pixel. The top 160 rows are left out as well.
        if (at.x < 2 || at.y < 160 || at.x > 1278 || at.y > 718) continue;
        ++visible;
        if (Near(PixelAt(frame, at), Px(burst.CurrentColor(p)), 4)) ++matching;
    }
    // Without this minimum the ratio below would hold for no sparks at all, as 0 >= 0.
    EXPECT_GE(visible, 10);
    // Up to about one spark in ten may be covered by something else. The division rounds down: 15
    // visible sparks need 13 matches.
    EXPECT_GE(matching, visible * 9 / 10);
}

TEST_F(DemoSceneTest, TheScreenshotFrameShowsTheRichTextLabelWithItsIcons) {
    if (!HasFont()) GTEST_SKIP() << "no interface font: " << engine::FindFontFile().error();
    engine().StepFrames(kScreenshotFrames);
    const Image frame = Frame();

    auto& label = Get<engine::Label>("Interface/Banner/Text");
    const Color tagged = *engine::ParseHtmlColor("#FF7A45");
    const engine::TextPiece* coloured = nullptr;
    const engine::TextPiece* star = nullptr;
    const engine::TextPiece* gem = nullptr;
    int bold = 0;
    // The three pointers above refer to pieces inside this layout, so it has to stay alive until
    // the last check.
    const engine::TextLayout layout = label.Layout();
    for (const auto& line : layout.lines)
        for (const auto& piece : line.pieces) {
            // For the colour and the icons the last matching piece wins, while bold pieces are
            // counted so that a second one is noticed.
            if (piece.run.color == tagged) coloured = &piece;
            if (piece.run.spriteIndex == 0) star = &piece;
            if (piece.run.spriteIndex == 2) gem = &piece;
            if (piece.run.bold) ++bold;
        }
    ASSERT_NE(coloured, nullptr) << "<color=#FF7A45> made a run of its own";
    ASSERT_NE(star, nullptr) << "<sprite index=0> made an icon";
    ASSERT_NE(gem, nullptr) << "<sprite=2> made an icon";
    EXPECT_EQ(bold, 1) << "<b> made one bold run";

    const Rect word = OnScreen(label, *coloured);
    EXPECT_GT(Count(frame, word, [&](Rgba8 p) { return Near(p, Px(tagged), 6); }), 60)
        << "the tagged word's glyph stems at its place";
    // The word's rectangle is part of the frame, so the two counts are equal only when no pixel
    // outside it has the colour.
    EXPECT_EQ(Count(frame, {0, 0, 1280, 720}, [&](Rgba8 p) { return Near(p, Px(tagged), 6); }),
              Count(frame, word, [&](Rgba8 p) { return Near(p, Px(tagged), 6); }))
        << "and nowhere else";

    // Each icon is checked at its centre for position and by area for size, since one matching
    // pixel could be chance.
    for (const auto& icon : {std::pair{star, kStarGold}, std::pair{gem, kGemGreen}}) {
        const Rect cell = OnScreen(label, *icon.first);
        const Rgba8 colour = icon.second;
        EXPECT_TRUE(Near(PixelAt(frame, cell.centre()), colour, 10))
            << "icon " << icon.first->run.spriteIndex;
        EXPECT_GT(Count(frame, cell, [&](Rgba8 p) { return Near(p, colour, 10); }), 150)
            << "icon " << icon.first->run.spriteIndex;
    }
}

TEST_F(DemoSceneTest, TheButtonAnswersAnInjectedClick) {
    // Created before the click, so that the line the click logs is captured.
    korvex::test::LogCapture log;
    engine().StepFrames(30);
    auto& node = Get<engine::RectNode>("Interface/Button");
    auto& image = Get<engine::UiImage>("Interface/Button");
    auto& responder = Get<demo::ClickResponder>("Interface/Button");
    auto& text = Get<engine::Label>("Interface/Button/Text");
    const Rect box = node.GetScreenRect();
    // Left of the text, clear of the rounded corners.
    const Vec2 plain{box.x + 14, box.y + box.height / 2};
    // A copy, because image is a reference and the click changes its colour.
    const Color before = image.color;
    EXPECT_TRUE(Near(PixelAt(Frame(), plain), Px(before), 3));

    // Press and lift fall in separate frames, as with a real finger. The two frames after the lift
    // let the new colour reach the picture read below.
    engine::Input::BeginTouch(1, box.centre());
    engine().StepFrames(1);
    engine::Input::EndTouch(1, box.centre());
    engine().StepFrames(2);

    EXPECT_EQ(responder.clicks(), 1);
    EXPECT_EQ(text.text, "<b>Pressed</b> ×1");
    EXPECT_TRUE(Near(PixelAt(Frame(), plain), Px(responder.pressedColor), 3));
    // If the two colours were nearly alike, the check above would pass without any click.
    EXPECT_FALSE(Near(Px(responder.pressedColor), Px(before), 30));
    const auto lines = log.Texts(engine::LogLevel::Info);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Button: clicked (1)"), lines.end());

    // A touch that lifts somewhere else is no click.
    engine::Input::BeginTouch(2, box.centre());
    engine().StepFrames(1);
    engine::Input::EndTouch(2, {640, 400});
    // The lift gets as many frames as the real click did, so an unchanged count means the touch
    // was turned down, not that it was still waiting.
    engine().StepFrames(2);
    EXPECT_EQ(responder.clicks(), 1);
}

// Samples the runner after every single frame and gathers what it saw, as poses and turns come and
// go within the lap. Most checks follow the loop; only the slope is checked on the way.
TEST_F(DemoSceneTest, TheRunnerGoesThroughEveryPoseAlongTheGround) {
    auto& animator = Get<engine::Animator>("Runner");
    auto& parade = Get<demo::PoseParade>("Runner");
    auto& runner = Find("Runner").transform();
    std::set<std::string> states;
    bool facedLeft = false;
    bool walked = false;
    int onSlope = 0;
    // Both start far outside the course, so the first frame replaces them.
    float minX = 1e9f;
    float maxX = -1e9f;
    // A little over one lap.
    for (int frame = 0; frame < 16 * 60; ++frame) {
        engine().StepFrames(1);
        const std::string state = animator.GetCurrentState().name;
        states.insert(state);
        const Vec2 feet = runner.position2D();
        minX = std::min(minX, feet.x);
        maxX = std::max(maxX, feet.x);
        // The facing and the mirrored scale have to agree in the same frame.
        facedLeft = facedLeft || (parade.facing() < 0 && runner.localScale().x < 0);
        if (state == "Movement") {
            // Speed counts only in the Movement state, since a low value during another pose would
            // not show a walk.
            walked = walked || animator.GetFloat("Speed") < 0.3f;
            // The slope rises 2.5 over 3..10: the feet keep to it.
            if (feet.x > 4 && feet.x < 9) {
                // At x 6.5 the expected height is 3.5 * 2.5 / 7 = 1.25. The range 4 to 9 keeps a
                // unit clear of both ends of the slope.
                EXPECT_NEAR(feet.y, (feet.x - 3) * 2.5f / 7, 0.05f) << "at x " << feet.x;
                ++onSlope;
            }
        }
    }
    // Requires that each pose was seen at least once; a set keeps neither order nor how often.
    for (const char* pose : {"Movement", "Jump", "Jump 2", "Fall", "Wall", "Tyro", "Dizzy", "Podium1"})
        EXPECT_EQ(states.count(pose), 1u) << pose;
    EXPECT_TRUE(facedLeft) << "a negative x scale mirrors the figure on the way back";
    EXPECT_TRUE(walked) << "a slow step eases the run into a walk";
    // Shows that the slope check really ran; a runner that never got there would otherwise pass
    // it.
    EXPECT_GT(onSlope, 20);
    // The runner must get well out to both sides, so changing poses on the spot is not enough.
    EXPECT_LT(minX, -8);
    EXPECT_GT(maxX, 7.5f);
}

}  // namespace
