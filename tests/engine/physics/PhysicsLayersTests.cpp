/*
 * Checks the layer names, collision pairs and tags that the physics code looks up through static
 * calls, and the JSON settings that fill them. These tables outlive a single test, so the fixture
 * puts the defaults back on both sides of each one. The tests change the tables through Layers,
 * Tags or PhysicsSettings and read them back the same way. Tables of bad input check two things
 * together: the error text points at the faulty entry, and the state afterwards equals the
 * defaults.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/Tags.h"
#include "support/LogCapture.h"

namespace {

using engine::LayerMask;
using engine::Layers;
using engine::PhysicsSettings;
using engine::Tags;
using nlohmann::json;

class PhysicsLayersTest : public ::testing::Test {
protected:
    void SetUp() override { PhysicsSettings::ResetToDefaults(); }
    void TearDown() override { PhysicsSettings::ResetToDefaults(); }
};

struct NameCase {
    const char* name;
    int layer;
};

TEST_F(PhysicsLayersTest, BuiltInLayersHaveFixedIndices) {
    // The last three rows are misses: an unknown name, an empty one and a wrong-case "scenario",
    // so lookup is case-sensitive and answers -1.
    const NameCase cases[] = {{"Default", 0},        {"Scenario", 1}, {"Passthrough", 2}, {"Runner", 3},
                              {"Trigger", 4},        {"Pickup", 5},   {"Hook", 6},        {"UI", 7},
                              {"Ignore Raycast", 8}, {"Nope", -1},    {"", -1},           {"scenario", -1}};
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Layers::NameToLayer(c.name), c.layer);
        if (c.layer >= 0) {
            EXPECT_EQ(Layers::LayerToName(c.layer), c.name);
        }
    }
    EXPECT_EQ(Layers::LayerToName(-1), "");
    // The built-in layers end at 8, so slot 31 has no name and reads as empty, just like an index
    // out of range.
    EXPECT_EQ(Layers::LayerToName(31), "");
}

TEST_F(PhysicsLayersTest, MaskOfNamesSetsTheirBits) {
    EXPECT_EQ(LayerMask::Of({"Scenario", "Passthrough"}), (1u << 1) | (1u << 2));
    EXPECT_EQ(LayerMask::Of({}), 0u);
    // Each unknown name is reported once per process: a fresh one per run of this test.
    static int run = 0;
    // The counter outlives one run, so repeating the test in one process uses "Scenery0", then
    // "Scenery1", and the warning appears again.
    std::string typo = "Scenery" + std::to_string(run++);
    korvex::test::LogCapture log;
    EXPECT_EQ(LayerMask::Of({"Scenario", typo}), 1u << 1);
    EXPECT_EQ(LayerMask::Of({typo}), 0u);
    // The typo went through two masks but must leave one warning. In both masks it adds no bit,
    // while the known name beside it still counts.
    EXPECT_EQ(log.Texts(engine::LogLevel::Warning).size(), 1u);
    EXPECT_EQ(LayerMask::kDefaultQueries & LayerMask::Layer(Layers::kIgnoreRaycast), 0u);
}

TEST_F(PhysicsLayersTest, AddedLayersCollideWithEverything) {
    int water = Layers::Add("Water");
    // A new layer takes the first index after the built-in ones; adding the same name again
    // returns that index instead of using up another slot.
    EXPECT_EQ(water, Layers::kBuiltInCount);
    EXPECT_EQ(Layers::Add("Water"), water);
    EXPECT_EQ(Layers::NameToLayer("Water"), water);
    EXPECT_TRUE(Layers::Collides(water, Layers::kRunner));
    EXPECT_TRUE(Layers::Collides(water, water));
}

TEST_F(PhysicsLayersTest, SetCollisionIsSymmetricAndBumpsTheVersion) {
    uint64_t before = Layers::Version();
    Layers::SetCollision(Layers::kRunner, Layers::kPassthrough, false);
    EXPECT_FALSE(Layers::Collides(Layers::kRunner, Layers::kPassthrough));
    EXPECT_FALSE(Layers::Collides(Layers::kPassthrough, Layers::kRunner));
    EXPECT_TRUE(Layers::Collides(Layers::kRunner, Layers::kScenario));
    // Just the change is checked, not its size, so Version may move by any amount.
    EXPECT_NE(Layers::Version(), before);
    Layers::SetCollision(Layers::kRunner, Layers::kPassthrough, true);
    EXPECT_TRUE(Layers::Collides(Layers::kPassthrough, Layers::kRunner));
    Layers::SetCollision(-1, 40, false);  // ignored
    // An index out of range collides with nothing, although valid layers collide by default.
    EXPECT_FALSE(Layers::Collides(-1, 0));
}

TEST_F(PhysicsLayersTest, LoadMatrixListsThePairsThatDoNotCollide) {
    auto r = Layers::LoadMatrix(json::parse(R"([["Runner", "Runner"], ["UI", "*"]])"));
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(Layers::Collides(Layers::kRunner, Layers::kRunner));
    EXPECT_TRUE(Layers::Collides(Layers::kRunner, Layers::kScenario));
    // "*" covers all slots up to kMaxLayers, including those that have no name yet.
    for (int l = 0; l < Layers::kMaxLayers; ++l) EXPECT_FALSE(Layers::Collides(Layers::kUI, l)) << l;
    // Saving writes the wildcard out as pairs with named layers: one for UI with each of them,
    // itself included, plus Runner with Runner. Nine layers therefore give 10 entries.
    EXPECT_EQ(Layers::SaveMatrix().size(), static_cast<size_t>(Layers::Count()) + 1);
}

struct BadMatrix {
    const char* json;
    const char* mentions;
};

TEST_F(PhysicsLayersTest, LoadMatrixNamesTheBadEntryAndChangesNothing) {
    // The last three inputs open with a valid Runner pair. A loader that applied entries as it
    // read them would have switched that pair off before failing, which the final check in the
    // loop would catch.
    const BadMatrix cases[] = {
        {R"({"Runner": "Runner"})", "ignoredCollisions: expected a list"},
        {R"([["Runner", "Runner"], ["Runner"]])", "ignoredCollisions[1]: expected a pair"},
        {R"([["Runner", "Runner"], ["Scenario", 3]])", "ignoredCollisions[1]"},
        {R"([["Runner", "Runner"], ["Runner", "Runer"]])", "ignoredCollisions[1]: unknown layer \"Runer\""},
    };
    for (const BadMatrix& c : cases) {
        SCOPED_TRACE(c.json);
        auto r = Layers::LoadMatrix(json::parse(c.json), "physics.json");
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().find(c.mentions), std::string::npos) << r.error();
        // rfind with start position 0 can match only at the beginning, so this tests that the
        // message starts with the source name.
        EXPECT_EQ(r.error().rfind("physics.json: ", 0), 0u) << r.error();
        EXPECT_TRUE(Layers::Collides(Layers::kRunner, Layers::kRunner));
    }
}

struct BadSettings {
    const char* json;
    const char* mentions;
};

TEST_F(PhysicsLayersTest, SettingsErrorsNameTheKeyAndLeaveEverythingAsItWas) {
    // The last input has a valid layer list with "Water" added and fails later, in the collision
    // pairs. The layer count must still be the built-in one, so nothing may be kept from the
    // sections that parsed well.
    const BadSettings cases[] = {
        {R"([1, 2])", "expected an object"},
        {R"({"layer": []})", "unknown key \"layer\""},
        {R"({"layers": ["Default", "Scenario"]})", "layers: the built-in layer \"Passthrough\" is missing"},
        {R"({"layers": ["Scenario"]})", "layers[0]: expected the built-in layer \"Default\""},
        {R"({"tags": ["Player"]})", "tags: \"Untagged\" must be listed"},
        {R"({"tags": ["Untagged", "Player", "Player"]})", "tags[2]: tag \"Player\" is listed twice"},
        {R"({"layers": ["Default", "Scenario", "Passthrough", "Runner", "Trigger", "Pickup", "Hook", "UI",
                        "Ignore Raycast", "Water"],
             "ignoredCollisions": [["Water", "Lava"]]})",
         "ignoredCollisions[0]: unknown layer \"Lava\""},
    };
    for (const BadSettings& c : cases) {
        SCOPED_TRACE(c.json);
        auto r = PhysicsSettings::Apply(json::parse(c.json), "settings/physics.json");
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().find(c.mentions), std::string::npos) << r.error();
        EXPECT_EQ(Layers::Count(), Layers::kBuiltInCount);
        EXPECT_EQ(Tags::All(), Tags::BuiltIn());
    }
}

TEST_F(PhysicsLayersTest, ShippedSettingsLoad) {
    auto r = PhysicsSettings::Load();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(Layers::NameToLayer("Ignore Raycast"), Layers::kIgnoreRaycast);
    // Runner collides with itself under the defaults, so this fails if Load succeeds without
    // applying the file.
    EXPECT_FALSE(Layers::Collides(Layers::kRunner, Layers::kRunner));
    EXPECT_FALSE(Layers::Collides(Layers::kRunner, Layers::kPassthrough));
    EXPECT_TRUE(Layers::Collides(Layers::kRunner, Layers::kScenario));
    for (const char* tag : {"Untagged", "Hazard", "Boost", "Air Trail", "Magnet", "WallJump"})
        EXPECT_TRUE(Tags::IsKnown(tag)) << tag;
}

TEST_F(PhysicsLayersTest, TagsAreAKnownList) {
    EXPECT_TRUE(Tags::IsKnown("Untagged"));
    EXPECT_FALSE(Tags::IsKnown("Lava"));
    EXPECT_TRUE(Tags::Add("Lava"));
    // Add answers true when the list grew; a duplicate or an empty tag leaves it alone and answers
    // false.
    EXPECT_FALSE(Tags::Add("Lava"));
    EXPECT_FALSE(Tags::Add(""));
    EXPECT_TRUE(Tags::IsKnown("Lava"));
}

}  // namespace
