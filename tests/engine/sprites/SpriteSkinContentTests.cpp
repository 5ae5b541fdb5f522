/*
 * Checks the shipped skin content and the code that serves it. Hats and bodies come from the
 * default sprite library and trails from the trail skin set; both must hold their default entry,
 * enough alternatives, and no two that look alike. Duplicates are found by inserting labels, ids
 * and looks into sets, where a refused insert is a failure. The remaining tests cover the fallback
 * for unknown trail ids and the component names and fields that content may use.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Content.h"
#include "engine/sprites/SpriteLibrary.h"
#include "engine/sprites/SpriteRegistration.h"
#include "engine/sprites/TrailSkin.h"
#include "support/LogCapture.h"

namespace {

using engine::SpriteLibrary;
using engine::TrailSkin;
using korvex::test::LogCapture;

// What makes two looks different: every shape's kind, place and colours, and the recolourings.
std::string LookOf(const engine::VectorLook& look) {
    // Builds a comparable key by joining the values as text, so a red fill becomes
    // "1.000000,0.000000,0.000000,1.000000;". std::to_string keeps six decimals, so smaller
    // differences vanish. Shape order matters, and a property that is not written here cannot make
    // two looks distinct.
    std::string text;
    auto colour = [](engine::Color c) {
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
               std::to_string(c.a) + ";";
    };
    for (const auto* group : {&look.shapes, &look.backShapes})
        for (const engine::VectorShape& s : *group)
            text += std::to_string(static_cast<int>(s.shape)) + colour(s.fillColor) + colour(s.lineColor) +
                    std::to_string(s.offset.x) + "," + std::to_string(s.offset.y) + "|";
    return text + colour(look.boneColor) + colour(look.headColor);
}

TEST(SpriteSkinContentTest, ShippedHatsAndBodiesHaveTheDefaultsAndDistinctLooks) {
    auto loaded = engine::LoadSpriteLibrary(engine::kDefaultSpriteLibrary);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const SpriteLibrary& lib = *loaded.value();
    struct Slot {
        const char* category;
        const char* defaultId;
    };
    for (const Slot& slot : {Slot{"Hat", "stickman_head"}, Slot{"Body", "stickman_body"}}) {
        const engine::SpriteCategory* category = lib.FindCategory(slot.category);
        ASSERT_NE(category, nullptr) << slot.category;
        const engine::SpriteVariant* fallback = lib.Fallback(slot.category);
        ASSERT_NE(fallback, nullptr);
        // The selectors ask for the default skin as "normal", the save names it by item id.
        EXPECT_EQ(fallback->label, "normal") << slot.category;
        // Pointers are compared, so the item id must lead to the very entry Fallback returned and
        // not to one that merely resembles it.
        EXPECT_EQ(lib.Find(slot.category, slot.defaultId), fallback) << slot.category;

        std::set<std::string> labels, ids, looks;
        int dressed = 0;
        for (const engine::SpriteVariant& v : category->labels) {
            EXPECT_TRUE(labels.insert(v.label).second) << "duplicate label " << v.label;
            EXPECT_FALSE(v.itemId.empty()) << v.label << " needs its catalogue item id";
            EXPECT_TRUE(ids.insert(v.itemId).second) << "duplicate item id " << v.itemId;
            EXPECT_TRUE(v.sprite.empty()) << v.label << ": skins are vector looks, not art";
            // The default is recognised by its address, which is why the loop takes references. It
            // has passed the label, id and sprite checks above, but it may have an empty look and
            // does not count towards the five dressed skins.
            if (&v == fallback) continue;
            EXPECT_FALSE(v.look.empty()) << v.label << " draws nothing";
            EXPECT_TRUE(looks.insert(LookOf(v.look)).second) << v.label << " looks like another skin";
            ++dressed;
        }
        EXPECT_GE(dressed, 5) << slot.category;
    }
}

TEST(SpriteSkinContentTest, ShippedTrailsHaveTheDefaultAndDistinctColours) {
    auto set = engine::Content::LoadAsset<engine::TrailSkinSet>(engine::kTrailSkinsAddress);
    ASSERT_TRUE(set.ok()) << set.error();
    ASSERT_NE(set.value()->Find(engine::kDefaultTrailId), nullptr);
    // Only red, green and blue of both ends form the key. Trails that differ in nothing but alpha
    // or width count as the same colours.
    std::set<std::tuple<float, float, float, float, float, float>> colours;
    for (const TrailSkin& t : set.value()->trails) {
        EXPECT_GT(t.width, 0) << t.id;
        // Strictly greater, so a trail with equal alpha at both ends fails.
        EXPECT_GT(t.headColor.a, t.tailColor.a) << t.id << " fades toward its end";
        EXPECT_TRUE(colours
                        .insert({t.headColor.r, t.headColor.g, t.headColor.b, t.tailColor.r, t.tailColor.g,
                                 t.tailColor.b})
                        .second)
            << t.id << " has another trail's colours";
    }
    EXPECT_GE(set.value()->trails.size(), 5u) << "the default and at least four others";
}

TEST(SpriteSkinContentTest, AnUnknownTrailGetsTheDefaultWithOneWarning) {
    LogCapture log;
    // Warnings are once per id for the whole process: a repeated run needs an id of its own.
    static int run = 0;
    // The counter outlives a single run of the test: the first asks for "trail_of_tears_0", a
    // repeat in the same process for "trail_of_tears_1", and each still gets its one warning.
    const std::string unknown = "trail_of_tears_" + std::to_string(run++);
    // Looked up while the log is captured, so a warning about this known id would break the count
    // of one below.
    const TrailSkin& fire = engine::FindTrailSkin("fire_trail");
    EXPECT_EQ(fire.id, "fire_trail");
    const TrailSkin& fallback = engine::FindTrailSkin(unknown);
    EXPECT_EQ(fallback.id, engine::kDefaultTrailId);
    // The second request for the same unknown id must return the same object and stay silent,
    // which the single warning below confirms.
    EXPECT_EQ(&engine::FindTrailSkin(unknown), &fallback);
    const auto warnings = log.Texts(engine::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(unknown), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(engine::kTrailSkinsAddress), std::string::npos) << warnings[0];
}

TEST(SpriteRegistrationTest, EveryRendererIsNameableFromContent) {
    // A registry of its own, so types registered elsewhere in the process cannot make a missing
    // registration pass.
    engine::ComponentRegistry registry;
    engine::RegisterSpriteComponents(registry);
    struct Expect {
        const char* type;
        std::vector<const char*> fields;
    };
    const Expect expected[] = {
        {"SpriteRenderer",
         {"sprite", "color", "flipX", "flipY", "size", "pivot", "sortingLayer", "sortingOrder", "drawMode"}},
        {"ShapeRenderer",
         {"shape", "size", "radius", "points", "lineWidth", "fillColor", "lineColor", "sortingLayer",
          "sortingOrder"}},
        {"SpriteResolver", {"category", "label", "library"}},
        {"SpriteLibraryHolder", {"library"}},
        {"StickFigure",
         {"characterColor", "flashColor", "alpha", "hatSkin", "bodySkin", "sortingLayer", "sortingOrder"}},
    };
    for (const Expect& e : expected) {
        const engine::ComponentType* type = registry.Find(e.type);
        ASSERT_NE(type, nullptr) << e.type;
        EXPECT_TRUE(type->create) << e.type;
        // The list is a minimum: a type may have further fields, but renaming or dropping one of
        // these fails here.
        for (const char* field : e.fields)
            EXPECT_NE(type->FindField(field), nullptr) << e.type << "." << field;
    }
}

}  // namespace
