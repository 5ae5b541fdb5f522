/*
 * Draws small scenes headless and reads pixels back to show which look a resolver gives the sprite
 * renderer beside it. The fixture writes a gem library into a temp content root; a test picks a
 * category and label, steps a frame and probes world points where the looks differ. `log_`
 * collects messages for the whole test, so the warning and error counts cover the frames drawn
 * before the check.
 */
#include "engine/sprites/SpriteResolver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/render/ImageFile.h"
#include "engine/sprites/SpriteLibraryHolder.h"
#include "engine/sprites/SpriteRenderer.h"
#include "engine/sprites/WorldRenderFixture.h"
#include "support/LogCapture.h"

namespace {

using engine::Color;
using engine::Image;
using engine::SpriteRenderer;
using engine::SpriteResolver;
using engine::Vec2;
using korvex::test::kBlue;
using korvex::test::kGreen;
using korvex::test::kRed;
using korvex::test::kWhite;
using korvex::test::LogCapture;
using korvex::test::Px;
using korvex::test::WriteFile;

// A library of gems: two vector looks (one also known by an item id) and one picture.
constexpr const char* kGems = R"({
  "categories": [
    { "name": "Gem", "fallback": "red", "labels": [
      { "label": "red", "look": { "shapes": [ { "shape": "Circle", "radius": 1, "fillColor": "#ff0000" } ] } },
      { "label": "blue", "itemId": "gem_blue",
        "look": { "shapes": [ { "shape": "Rect", "size": [2, 2], "fillColor": "#0000ff" } ] } },
      { "label": "picture", "sprite": "art/green.png" }
    ] }
  ]
})";

// 200x100 pixels, 10 per world unit; content is a temp folder holding skins/gems.json.
class SpriteResolverTest : public korvex::test::WorldRenderFixture {
protected:
    // The folders must exist before the two writes, and the picture's path has to match the
    // `sprite` entry in kGems. The base TearDown puts the shipped content root back.
    void SetUp() override {
        StartRendering(200, 100, {0, 0}, 5);
        engine::Content::SetRoot(temp().path());
        std::filesystem::create_directories(temp() / "skins");
        std::filesystem::create_directories(temp() / "art");
        WriteFile(temp() / "skins/gems.json", kGems);
        // 100 image pixels cover one world unit, so the picture spans -0.5..0.5 on both axes,
        // 10x10 pixels of the frame.
        ASSERT_TRUE(engine::WritePng(Image(100, 100, Px(kGreen)), temp() / "art/green.png").ok());
    }

    // A sprite renderer with a resolver beside it, under `parent`.
    SpriteResolver& Selector(const char* library, engine::GameObject* parent = nullptr) {
        auto& object = Spawn("Gem", parent);
        object.AddComponent<SpriteRenderer>();
        auto* resolver = object.AddComponent<SpriteResolver>();
        resolver->library = library;
        return *resolver;
    }
    Color Centre() { return engine::ToColor(At(Render(), {0, 0})); }

    LogCapture log_;
};

TEST_F(SpriteResolverTest, SwitchingTheLabelChangesWhatTheSpriteDraws) {
    SpriteResolver& r = Selector("skins/gems");
    struct Step {
        const char* label;
        Vec2 probe;
        Color color;
    };
    // One resolver walks through the steps in order, so a step also shows that the look before it
    // is gone. The last probe is 1.27 from the centre: outside the red disc of radius 1 but inside
    // the 2x2 square, so it would be blue if the square had stayed.
    const Step steps[] = {
        {"red", {0, 0.9f}, kRed},
        {"blue", {0.9f, 0.9f}, kBlue},      // the square's corner, outside the red disc
        {"picture", {0.4f, 0.4f}, kGreen},  // the image, 1 unit at scale 1
        {"gem_blue", {0.9f, 0.9f}, kBlue},  // by item id
        {"red", {0.9f, 0.9f}, kWhite},
    };
    for (const Step& s : steps) {
        r.SetCategoryAndLabel("Gem", s.label);
        EXPECT_EQ(r.GetCategory(), "Gem");
        // The label reads back as it was asked for: "gem_blue" is not turned into "blue".
        EXPECT_EQ(r.GetLabel(), s.label);
        EXPECT_EQ(At(Render(), s.probe), Px(s.color)) << s.label;
    }
    // The vector look chosen last leaves the picture's path from the third step in the renderer's
    // field.
    EXPECT_EQ(r.GetComponent<SpriteRenderer>()->sprite, "art/green.png");
    EXPECT_TRUE(log_.Texts(engine::LogLevel::Warning).empty());

    // Scripts may write the fields directly: the look follows by the end of the frame.
    r.label = "blue";
    EXPECT_EQ(At(Render(), {0.9f, 0.9f}), Px(kBlue));
}

TEST_F(SpriteResolverTest, TheLibraryComesFromAHolderAboveWhenNotNamed) {
    auto& runner = Spawn("Runner");
    runner.AddComponent<engine::SpriteLibraryHolder>()->library = "skins/gems";
    // Gem hangs under Animation, which hangs under Runner, so the search has to go past a parent
    // that has no holder.
    SpriteResolver& r = Selector("", &Spawn("Animation", &runner));
    r.SetCategoryAndLabel("Gem", "blue");
    ASSERT_NE(r.Library(), nullptr);
    EXPECT_EQ(r.Library()->FindCategory("Gem")->labels.size(), 3u);
    EXPECT_EQ(At(Render(), {0.9f, -0.9f}), Px(kBlue));
}

TEST_F(SpriteResolverTest, AMissingLabelShowsTheFallbackWithOneWarning) {
    SpriteResolver& r = Selector("skins/gems");
    r.SetCategoryAndLabel("Gem", "emerald");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(At(Render(), {0, 0.9f}), Px(kRed));
    ASSERT_NE(r.Variant(), nullptr);
    EXPECT_EQ(r.Variant()->label, "red");
    auto warnings = log_.Texts(engine::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    for (const char* piece : {"emerald", "Gem", "skins/gems", "Gem\""})
        EXPECT_NE(warnings[0].find(piece), std::string::npos) << piece << " in " << warnings[0];

    r.SetCategoryAndLabel("Gem", "blue");
    // Coming back to the same missing label adds nothing: the count below includes the warning
    // already checked above.
    r.SetCategoryAndLabel("Gem", "emerald");
    Render();
    EXPECT_EQ(log_.Texts(engine::LogLevel::Warning).size(), 1u) << "each selection warns once";
}

TEST_F(SpriteResolverTest, AMissingLibraryOrCategoryDrawsNothingAndSaysSoOnce) {
    SpriteResolver& lost = Selector("skins/none");
    lost.SetCategoryAndLabel("Gem", "red");
    SpriteResolver& odd = Selector("skins/gems");
    odd.SetCategoryAndLabel("Gem", "picture");
    // Both objects sit at the origin, so green means the picture is drawn and the lost one puts
    // nothing over it.
    EXPECT_EQ(Centre(), kGreen);
    // A fallback belongs to a category, so an unknown category has none to show. The field is
    // checked before another frame runs: the call itself empties it.
    odd.SetCategoryAndLabel("Ring", "red");
    EXPECT_TRUE(odd.GetComponent<SpriteRenderer>()->sprite.empty()) << "the resolver takes its picture back";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Centre(), kWhite);
    EXPECT_EQ(lost.Variant(), nullptr);
    EXPECT_EQ(odd.Variant(), nullptr);
    const auto errors = log_.Texts(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("skins/none"), std::string::npos) << errors[0];
    const auto warnings = log_.Texts(engine::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Ring"), std::string::npos) << warnings[0];
}

}  // namespace
