/*
 * Pins down the JSON text form of save records in both directions. ToJson output is compared
 * literally for fresh records, then sent back through FromJson to check that values and the
 * concrete class survive. The remaining cases cover how FromJson picks the class, how its errors
 * locate the bad value, and what happens to text that is not valid UTF-8.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "game/persistence/SaveSamples.h"
#include "persistence/save/SaveJson.h"

namespace korvex::test {
namespace {

TEST(SaveJson, FreshRecordTextForm) {
    KorvexSave save;
    EXPECT_EQ(save.ToString(),
              R"({"currency":0,"timePlayed":0.0,"levels":[[{"unlocked":true,"finished":false,)"
              R"("ranking":[false,false,false],"customData":{}}]],"inventory":[],)"
              R"("fetchedFromCloud":false,"userData":null,"sessionCount":0})");
    SaveGame old;
    // 0.1f must print as 0.1; widened to double first, it would come out as 0.10000000149011612.
    // The base record also shows levels as null, where a fresh KorvexSave has one world with one
    // level.
    old.timePlayed = 0.1f;
    EXPECT_EQ(old.ToJson(), R"({"currency":0,"timePlayed":0.1,"levels":null,"inventory":[]})");
}

TEST(SaveJson, RecordsSurviveTheTextForm) {
    KorvexSave rich = RichRecord(3, 5, 4);
    SaveGame old = MonoSampleOld();
    KorvexSave sample = MonoSample();
    KorvexSave bare;
    // The element type is spelled out because the addresses have two different pointer types, from
    // which none could be deduced.
    for (SaveGame* record : std::initializer_list<SaveGame*>{&rich, &old, &sample, &bare}) {
        // The text form leaves the private flag out.
        record->RevalidateInventory();
        auto back = SaveGame::FromJson(record->ToJson());
        ASSERT_TRUE(back) << back.error();
        const SaveGame& got = *back.value();
        // typeid on a reference gives the dynamic class, so a KorvexSave that came back as a plain
        // SaveGame fails here even if the shared values match.
        EXPECT_EQ(typeid(got), typeid(*record));
        EXPECT_TRUE(*back.value() == *record) << record->ToJson() << "\n" << back.value()->ToJson();
    }
}

TEST(SaveJson, AnyOwnKeyMakesAKorvexSave) {
    auto plain = SaveGame::FromJson(R"({"currency":3})");
    ASSERT_TRUE(plain) << plain.error();
    const SaveGame& plainRecord = *plain.value();
    EXPECT_EQ(typeid(plainRecord), typeid(SaveGame));
    EXPECT_FALSE(plain.value()->levels.has_value());
    // The presence of the key decides, not its value: a null userData is enough, whereas currency
    // belongs to both classes and leaves the record a SaveGame.
    auto korvex = SaveGame::FromJson(R"({"userData":null})");
    ASSERT_TRUE(korvex) << korvex.error();
    const SaveGame& korvexRecord = *korvex.value();
    EXPECT_EQ(typeid(korvexRecord), typeid(KorvexSave));
}

TEST(SaveJson, ErrorsNameTheKeyPath) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Indices in the paths count from 0: in [[{}],{}] world 0 is accepted with its empty level and
    // world 1 is the object complained about. 3000000000 exceeds the 32-bit maximum of 2147483647,
    // and 1.5 is refused, not truncated. A negative amount is accepted, so that case fails at the
    // second item.
    const Case cases[] = {
        {"{\"currency\":", "not valid JSON: parse error at line 1, column 13"},
        {"[]", "expected a save object, got array"},
        {R"({"currency":"5"})", "currency: expected an integer, got string"},
        {R"({"currency":3000000000})", "currency: is out of the 32-bit range"},
        {R"({"currency":1.5})", "currency: expected an integer, got number"},
        {R"({"timePlayed":1e300})", "timePlayed: is out of the float range"},
        {R"({"levels":{}})", "levels: expected an array of worlds or null, got object"},
        {R"({"levels":[[{}],{}]})", "levels[1]: expected an array of levels, got object"},
        {R"({"levels":[[{"ranking":[true]}]]})", "levels[0][0].ranking: expected an array of 3 booleans"},
        {R"({"levels":[[{"ranking":[true,1,false]}]]})",
         "levels[0][0].ranking[1]: expected a boolean, got number"},
        {R"({"levels":[[{},{"customData":{"Position":2}}]]})",
         "levels[0][1].customData.Position: expected a string, got number"},
        {R"({"levels":[[{"stars":3}]]})", "levels[0][0].stars: is not a member of a level"},
        {R"({"inventory":[{"itemId":"a","amount":-1},{"itemId":7}]})",
         "inventory[1].itemId: expected a string, got number"},
        {R"({"inventory":[{"count":1}]})", "inventory[0].count: is not a member of an item"},
        {R"({"userData":[]})", "userData: expected an object of strings or null, got array"},
        {R"({"dirty":true})", "dirty: is not a member of the save"},
        {R"({"currency":1,"sessionCount":true})", "sessionCount: expected an integer, got boolean"},
    };
    for (const Case& c : cases) {
        auto record = SaveGame::FromJson(c.json);
        ASSERT_FALSE(record) << c.json;
        // Matched as a substring, so the parser may add its own details after the position.
        EXPECT_NE(record.error().find(c.error), std::string::npos) << c.json << " -> " << record.error();
    }
}

TEST(SaveJson, InvalidTextInTheRecordDoesNotThrow) {
    KorvexSave save;
    // The byte 0xFF cannot occur in UTF-8, and the JSON library throws on it by default. Saving
    // such a record must go on, with U+FFFD in place of the byte.
    save.SetData("nick", "bad \xff byte");
    std::string json;
    ASSERT_NO_THROW(json = save.ToJson());
    EXPECT_NE(json.find("bad \uFFFD byte"), std::string::npos) << json;
}

}  // namespace
}  // namespace korvex::test
