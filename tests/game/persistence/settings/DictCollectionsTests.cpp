/*
 * Checks the keyed dictionaries that settings files store as lists of key and value entries. JSON
 * text goes through the field codec into a dictionary, which is then queried, or whose error text
 * is compared in full. The context names a file and a field up front, so errors from reading and
 * from later lookups point to the same place. Key proposals are tested directly and turn up again
 * in the duplicate key error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content/FieldCodecs.h"
#include "persistence/settings/DictCollections.h"
#include "support/LogCapture.h"

namespace korvex {
namespace {

template <typename D>
engine::Result<void> ReadDict(D& dict, const char* text) {
    engine::ReadContext ctx;
    // Just a label for messages; the JSON comes from the text argument.
    ctx.file = "content/settings/Test.json";
    // Adds "dict" to the field path while the object lives, so it needs a name and has to outlast
    // the Read call.
    engine::FieldScope scope(ctx, "dict");
    // The parse throws on malformed JSON, so callers pass valid JSON and test its shape.
    return engine::FieldCodec<D>::Read(nlohmann::json::parse(text), dict, ctx);
}

// The digits at the end of the key are raised by one and replaced wherever that run occurs. In
// "x17y7" the run is "7", so the 7 inside 17 changes too, giving "x18y8". Leading zeros are not
// kept: "007" becomes "8". A key without digits at the end gets "_1". The longest number is too
// large for a signed 64-bit integer and must still carry correctly.
TEST(SettingsDicts, DuplicateKeyProposals) {
    const struct {
        const char* key;
        const char* proposal;
    } cases[] = {
        {"coin7", "coin8"},
        {"a1b1", "a2b2"},    // every occurrence of the trailing digit run
        {"x17y7", "x18y8"},  // the run is "7", wherever it appears
        {"level09", "level10"},
        {"star99", "star100"},
        {"007", "8"},
        {"key", "key_1"},
        {"", "_1"},
        {"big99999999999999999999", "big100000000000000000000"},  // no overflow
    };
    for (auto& c : cases) EXPECT_EQ(DuplicateKey(c.key), c.proposal) << c.key;
    // Without a number at the end, the clip dictionary proposes "_clone" where DuplicateKey would
    // add "_1".
    EXPECT_EQ(StringClipDict::ProposeKey("jump"), "jump_clone");
    EXPECT_EQ(StringSpriteDict::ProposeKey("jump2"), "jump3");
}

TEST(SettingsDicts, ReadsInOrderAndLooksUpExactKeys) {
    StringClipDict sounds;
    auto r = ReadDict(sounds, R"([
        {"key": "jump", "value": {"audioClip": "sounds/jump.wav", "volume": 0.5}},
        {"key": "Jump", "value": {"enabled": false}},
        {"key": "silent"}
    ])");
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(sounds.Count(), 3u);
    // Entries keep the order of the list. Keys are case-sensitive, so "jump" and "Jump" are two
    // entries and not a duplicate.
    EXPECT_EQ(sounds.Entries()[1].key, "Jump");
    ASSERT_NE(sounds.Find("jump"), nullptr);
    EXPECT_EQ(sounds.Find("jump")->audioClip, "sounds/jump.wav");
    EXPECT_FLOAT_EQ(sounds.Find("jump")->volume, 0.5f);
    EXPECT_FALSE(sounds["Jump"].enabled);
    // An entry may leave out its value and then gets the defaults: enabled, with no clip.
    EXPECT_TRUE(sounds["silent"].enabled);
    EXPECT_TRUE(sounds["silent"].audioClip.empty());
    EXPECT_FALSE(sounds.ContainsKey("JUMP"));
    EXPECT_EQ(sounds.Origin(), "content/settings/Test.json: field \"dict\"");
}

TEST(SettingsDicts, MissingKeyIsLoggedAndReadsEmpty) {
    korvex::test::LogCapture log;
    StringStringArrayDict offers;
    ASSERT_TRUE(ReadDict(offers, R"([{"key": "powerup_boost", "value": ["a", "b"]}])").ok());
    EXPECT_EQ(offers["powerup_boost"], (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(offers["powerup_freeze"].empty());
    // The complete list is compared, so the successful lookup must log nothing and the failed one
    // exactly one line, which names where the dictionary was read from.
    EXPECT_EQ(log.Texts(engine::LogLevel::Error),
              std::vector<std::string>{
                  "content/settings/Test.json: field \"dict\": no entry with key \"powerup_freeze\""});
}

TEST(SettingsDicts, BadContentSaysWhereAndWhy) {
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"jump": "a.png"})",
         "content/settings/Test.json: field \"dict\": expected a list of {\"key\": ..., \"value\": ...}, got "
         "an object"},
        {R"(["a.png"])",
         "content/settings/Test.json: field \"dict[0]\": expected {\"key\": ..., \"value\": ...}, got "
         "\"a.png\""},
        {R"([{"value": "a.png"}])", "content/settings/Test.json: field \"dict[0].key\": missing"},
        {R"([{"key": "a", "value": "a.png", "note": 1}])",
         "content/settings/Test.json: field \"dict[0].note\": a dictionary entry has only \"key\" and "
         "\"value\""},
        {R"([{"key": "a", "value": 3}])",
         "content/settings/Test.json: field \"dict[0].value\": expected a string, got 3"},
        {R"([{"key": "hat2", "value": "a"}, {"key": "b", "value": "b"}, {"key": "hat2", "value": "c"}])",
         "content/settings/Test.json: field \"dict[2].key\": key \"hat2\" is already used by entry [0]; "
         "rename "
         "it, e.g. \"hat3\""},
    };
    for (auto& c : cases) {
        // A new dictionary for each case, so that no entries from an earlier failure can add a
        // duplicate.
        StringSpriteDict icons;
        auto r = ReadDict(icons, c.json);
        ASSERT_FALSE(r.ok()) << c.json;
        // Compared in full, path included. For the repeated "hat2" the path is the later entry,
        // dict[2].key, while the text points back to entry [0] and offers "hat3", its trailing 2
        // raised by one.
        EXPECT_EQ(r.error(), c.error);
    }
}

}  // namespace
}  // namespace korvex
