/*
 * Exercises the preference store against real files in a temporary folder, checking the values it
 * returns, the bytes it writes and the lines it logs. Most tests set values in an inner block, let
 * that store save by an explicit call or by its destructor, then open a second store on the same
 * path, so what is checked has passed through the file. The failure tests plant a damaged file
 * first and then look at three neighbours of prefs.xml: the .bad copy of rejected input, the .bak
 * copy of the previous save and the .tmp leftovers. Log checks rely on the capture starting empty
 * in each test.
 */
#include "engine/platform/Preferences.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/platform/DataFolder.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

using engine::PrefEntry;
using engine::Preferences;
using engine::PrefType;
using korvex::test::LogCapture;
using korvex::test::ReadFile;
using korvex::test::TempFolder;
using korvex::test::WriteFile;
using ::testing::HasSubstr;

// Keys and texts that break naive XML writers.
const std::vector<std::string> kHostileTexts = {
    "<&\"'>",
    "Zé <b>çãõ 日本語 🏁",
    "line one\nline two\r\nline three\rend",
    "\ttabbed\t",
    "   ",
    "",
    "]]> <!-- not a comment --> <![CDATA[x]]>",
    "&amp; already escaped &lt;",
    "\x01\x1f control",
};

// GoogleTest builds a new fixture for each test, so no file or log line carries over. The members
// are constructed before SetUp and destroyed after TearDown, so the folder exists for as long as
// the data folder override points at it.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override { engine::SetDataFolderOverride(temp_.path()); }
    void TearDown() override { engine::ClearDataFolderOverride(); }

    std::filesystem::path File() const { return temp_ / "prefs.xml"; }
    // Holds the original bytes of a file that could not be read in full. It is distinct from
    // prefs.xml.bak, which holds the previous good save.
    std::filesystem::path Backup() const { return temp_ / "prefs.xml.bad"; }

    TempFolder temp_;
    LogCapture log_;
};

TEST_F(PreferencesTest, MissingFileIsAnEmptyStoreWithoutWarnings) {
    Preferences prefs(File());
    EXPECT_TRUE(prefs.Entries().empty());
    EXPECT_FALSE(prefs.IsDirty());
    EXPECT_TRUE(log_.Lines().empty());
    EXPECT_EQ(prefs.Path(), File());
}

TEST_F(PreferencesTest, AllTypesRoundTripThroughTheFile) {
    // 0.8, 0.1 and 1/3 have no exact binary form, so they fail if too few digits are written. The
    // rest are the edges of the type: the sign of zero, both extremes, the smallest normal and
    // subnormal values, and infinity.
    const std::vector<float> floats = {0.8f,
                                       0.1f,
                                       1.0f / 3.0f,
                                       -0.0f,
                                       std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::lowest(),
                                       std::numeric_limits<float>::min(),
                                       std::numeric_limits<float>::denorm_min(),
                                       std::numeric_limits<float>::infinity()};
    const std::vector<int> ints = {0, 1, -1, std::numeric_limits<int>::max(),
                                   std::numeric_limits<int>::min()};
    {
        // The block ends this store before the next one opens, so the loaded values can only come
        // from the file.
        Preferences prefs(File());
        for (size_t i = 0; i < floats.size(); ++i) prefs.SetFloat("float" + std::to_string(i), floats[i]);
        for (size_t i = 0; i < ints.size(); ++i) prefs.SetInt("int" + std::to_string(i), ints[i]);
        for (size_t i = 0; i < kHostileTexts.size(); ++i) {
            prefs.SetString("string" + std::to_string(i), kHostileTexts[i]);
            // The suffix keeps the name from being empty for the empty text and puts the hostile
            // characters into the name attribute as well as the element text.
            prefs.SetString(kHostileTexts[i] + "#key", kHostileTexts[i]);
        }
        ASSERT_TRUE(prefs.Save());
        EXPECT_FALSE(prefs.IsDirty());
    }
    Preferences loaded(File());
    EXPECT_TRUE(log_.Lines().empty());
    for (size_t i = 0; i < floats.size(); ++i) {
        SCOPED_TRACE("float " + std::to_string(i));
        // The default 42 is in neither list, so an entry lost on the way fails the comparison
        // instead of matching by luck. The "?" default does the same for the texts.
        float value = loaded.GetFloat("float" + std::to_string(i), 42.f);
        // Compares bits because == treats -0.0f and 0.0f as equal and would let a lost sign pass.
        EXPECT_EQ(std::memcmp(&value, &floats[i], sizeof value), 0) << value << " vs " << floats[i];
    }
    for (size_t i = 0; i < ints.size(); ++i) EXPECT_EQ(loaded.GetInt("int" + std::to_string(i), 42), ints[i]);
    for (size_t i = 0; i < kHostileTexts.size(); ++i) {
        SCOPED_TRACE("text " + std::to_string(i));
        EXPECT_EQ(loaded.GetString("string" + std::to_string(i), "?"), kHostileTexts[i]);
        EXPECT_EQ(loaded.GetString(kHostileTexts[i] + "#key", "?"), kHostileTexts[i]);
    }
}

TEST_F(PreferencesTest, NanFloatRoundTrips) {
    {
        // No explicit save here: the destructor writes the file at the end of the block.
        Preferences prefs(File());
        prefs.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    }
    // NaN is unequal even to itself, so only isnan can check it. The exact bit pattern is not
    // promised, which is why it stays out of the list compared by memcmp.
    EXPECT_TRUE(std::isnan(Preferences(File()).GetFloat("nan", 1.f)));
}

TEST_F(PreferencesTest, ReadingAnotherTypeGivesTheDefault) {
    Preferences prefs(File());
    prefs.SetFloat("volume", 0.8f);
    prefs.SetInt("count", 3);
    // A string that looks like a number: reading it as int or float must still give the default,
    // not 7.
    prefs.SetString("nick", "7");

    EXPECT_EQ(prefs.GetInt("volume", -1), -1);
    EXPECT_EQ(prefs.GetString("volume", "none"), "none");
    // Even int to float, which C++ would convert silently, counts as a mismatch: the stored 3 is
    // not returned.
    EXPECT_EQ(prefs.GetFloat("count", -1.f), -1.f);
    // With no default passed, a mismatch yields the empty string, and 0 for the two number types
    // below.
    EXPECT_EQ(prefs.GetString("count"), "");
    EXPECT_EQ(prefs.GetInt("nick"), 0);
    EXPECT_EQ(prefs.GetFloat("nick"), 0.f);
    EXPECT_EQ(prefs.GetInt("absent", 5), 5);
    EXPECT_EQ(prefs.GetFloat("absent", 0.5f), 0.5f);
    EXPECT_EQ(prefs.GetString("absent", "x"), "x");
}

TEST_F(PreferencesTest, SettingAnotherTypeReplacesTheEntry) {
    Preferences prefs(File());
    prefs.SetInt("key", 1);
    prefs.SetString("key", "text");
    EXPECT_EQ(prefs.GetInt("key", -1), -1);
    EXPECT_EQ(prefs.GetString("key"), "text");
    // All types share one set of names, so the int is gone rather than hidden behind the string.
    EXPECT_EQ(prefs.Entries().size(), 1u);
}

TEST_F(PreferencesTest, DeleteKeyAndDeleteAllPersist) {
    {
        Preferences prefs(File());
        prefs.SetInt("a", 1);
        prefs.SetInt("b", 2);
        prefs.SetString("c", "3");
        ASSERT_TRUE(prefs.Save());
        prefs.DeleteKey("b");
        // Deleting an unknown name is harmless and must not disturb the other entries.
        prefs.DeleteKey("never there");
        EXPECT_FALSE(prefs.HasKey("b"));
        EXPECT_TRUE(prefs.HasKey("a"));
        ASSERT_TRUE(prefs.Save());
    }
    {
        Preferences prefs(File());
        EXPECT_TRUE(prefs.HasKey("a"));
        EXPECT_FALSE(prefs.HasKey("b"));
        EXPECT_TRUE(prefs.HasKey("c"));
        prefs.DeleteAll();
        EXPECT_FALSE(prefs.HasKey("a"));
        EXPECT_TRUE(prefs.Entries().empty());
        ASSERT_TRUE(prefs.Save());
    }
    // The save before this one still held "a" and "c", so an empty map must count as a good file.
    // If it were taken for damage, a fallback to the kept copy would bring deleted entries back.
    EXPECT_TRUE(Preferences(File()).Entries().empty());
}

TEST_F(PreferencesTest, DestructorSavesUnsavedChanges) {
    {
        Preferences prefs(File());
        prefs.SetInt("Sessions", 4);
        EXPECT_TRUE(prefs.IsDirty());
    }
    EXPECT_EQ(Preferences(File()).GetInt("Sessions"), 4);
}

TEST_F(PreferencesTest, FileHasTheMapShapeSortedByName) {
    {
        Preferences prefs(File());
        // Set in the reverse of the expected file order, so the sorting has to come from the
        // store. Uppercase sorts before lowercase, which puts "nick" last.
        prefs.SetString("nick", "Zé <b>");
        prefs.SetFloat("SFXVolume", 0.8f);
        prefs.SetInt("PlayedTutorial", 1);
    }
    // Pins the exact text, including the indent, the final newline and the short form 0.8 instead
    // of a longer expansion. Numbers sit in a value attribute, while strings are element text with
    // markup escaped.
    EXPECT_EQ(ReadFile(File()),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<map>\n"
              "    <int name=\"PlayedTutorial\" value=\"1\" />\n"
              "    <float name=\"SFXVolume\" value=\"0.8\" />\n"
              "    <string name=\"nick\">Zé &lt;b&gt;</string>\n"
              "</map>\n");

    // What the cloud mirror does: any XML reader finds the typed elements under <map>.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(File().c_str()));
    pugi::xml_node map = doc.child("map");
    ASSERT_TRUE(map);
    std::vector<std::string> seen;
    for (pugi::xml_node node : map.children())
        seen.push_back(std::string(node.name()) + ":" + node.attribute("name").value());
    EXPECT_THAT(seen, ::testing::ElementsAre("int:PlayedTutorial", "float:SFXVolume", "string:nick"));
    EXPECT_STREQ(map.child("int").attribute("value").value(), "1");
    EXPECT_STREQ(map.child("float").attribute("value").value(), "0.8");
    // A missing attribute converts to false in pugixml. A reader has to take the text of a string
    // element from its content, which comes back unescaped.
    EXPECT_FALSE(map.child("string").attribute("value"));
    EXPECT_STREQ(map.child("string").child_value(), "Zé <b>");
}

TEST_F(PreferencesTest, EntriesListEveryValueAsText) {
    Preferences prefs(File());
    prefs.SetInt("b", -3);
    prefs.SetFloat("a", 0.25f);
    prefs.SetString("c", "<x>");

    // Name order again, not the order of the calls: "b" was set first but comes second.
    std::vector<PrefEntry> entries = prefs.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "a");
    EXPECT_EQ(entries[0].type, PrefType::Float);
    EXPECT_EQ(entries[0].value, "0.25");
    EXPECT_EQ(entries[1].name, "b");
    EXPECT_EQ(entries[1].type, PrefType::Int);
    EXPECT_EQ(entries[1].value, "-3");
    EXPECT_EQ(entries[2].name, "c");
    EXPECT_EQ(entries[2].type, PrefType::String);
    // The text is the raw value, without the escaping the file uses.
    EXPECT_EQ(entries[2].value, "<x>");
    EXPECT_EQ(engine::PrefTypeName(PrefType::Int), "int");
    EXPECT_EQ(engine::PrefTypeName(PrefType::Float), "float");
    EXPECT_EQ(engine::PrefTypeName(PrefType::String), "string");
}

TEST_F(PreferencesTest, SaveLeavesNoTempFileBehind) {
    Preferences prefs(File());
    prefs.SetInt("a", 1);
    ASSERT_TRUE(prefs.Save());
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(temp_.path()))
        names.push_back(item.path().filename().string());
    // The .tmp name is the one an interrupted save can leave, as the test on leftovers below
    // shows.
    EXPECT_THAT(names, ::testing::Not(::testing::Contains("prefs.xml.tmp")));
    EXPECT_THAT(names, ::testing::Contains("prefs.xml"));
}

TEST_F(PreferencesTest, SaveIntoAMissingFolderFailsWithAnError) {
    // The parent folder does not exist, and saving does not create it.
    std::filesystem::path file = temp_ / "missing" / "prefs.xml";
    {
        Preferences prefs(file);
        prefs.SetInt("a", 1);
        EXPECT_FALSE(prefs.Save());
        // A failed save must leave the store dirty, or the unsaved change would be taken for
        // stored.
        EXPECT_TRUE(prefs.IsDirty());
        prefs.DeleteAll();
    }
    std::vector<std::string> errors = log_.Texts(engine::LogLevel::Error);
    ASSERT_FALSE(errors.empty());
    // Only the first error is checked, since the destructor may try to save again and log another.
    EXPECT_THAT(errors[0], HasSubstr(file.string()));
}

TEST_F(PreferencesTest, CorruptFileStartsEmptyKeepsABackupAndWarns) {
    // Cut off inside the second entry. The first is complete, yet the file is rejected as a whole
    // and "a" is not salvaged. No .bak copy exists here, so the store starts empty.
    const std::string corrupt =
        "<?xml version=\"1.0\"?>\n<map>\n    <int name=\"a\" value=\"1\" />\n    <int name=";
    WriteFile(File(), corrupt);
    {
        Preferences prefs(File());
        EXPECT_TRUE(prefs.Entries().empty());
        // The copy is already there after construction, before a save could replace the original.
        EXPECT_EQ(ReadFile(Backup()), corrupt);

        std::vector<std::string> warnings = log_.Texts(engine::LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_THAT(warnings[0], HasSubstr(File().string()));
        EXPECT_THAT(warnings[0], HasSubstr("byte"));  // where pugixml stopped
        EXPECT_THAT(warnings[0], HasSubstr(Backup().string()));

        prefs.SetInt("fresh", 1);
        ASSERT_TRUE(prefs.Save());
    }
    EXPECT_EQ(Preferences(File()).GetInt("fresh"), 1);
    // Neither the save nor the later clean load touches the rejected bytes.
    EXPECT_EQ(ReadFile(Backup()), corrupt);
}

// As the save: a file that cannot be read falls back to the copy the previous save kept, and is
// moved aside so the next save cannot make it the backup.
TEST_F(PreferencesTest, ADamagedFileFallsBackToTheCopyTheLastSaveKept) {
    const std::filesystem::path kept = temp_ / "prefs.xml.bak";
    {
        Preferences prefs(File());
        // The first save writes a=1. The second keeps that file as prefs.xml.bak and writes a=2,
        // so the two files are one save apart.
        prefs.SetInt("a", 1);
        ASSERT_TRUE(prefs.Save());
        prefs.SetInt("a", 2);
        ASSERT_TRUE(prefs.Save());
    }
    EXPECT_EQ(Preferences(kept).GetInt("a"), 1) << "the save before the last";
    const std::string corrupt = "<map><int name=\"a\" value=";
    WriteFile(File(), corrupt);
    {
        Preferences prefs(File());
        // The newest value, 2, is lost with the damaged file, and the store goes back to 1.
        EXPECT_EQ(prefs.GetInt("a"), 1);
        // Moved, not copied, unlike a load that finds no kept copy to use.
        EXPECT_FALSE(std::filesystem::exists(File()));
        EXPECT_EQ(ReadFile(Backup()), corrupt);
        std::vector<std::string> warnings = log_.Texts(engine::LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_THAT(warnings[0], HasSubstr(kept.string()));
        prefs.SetInt("b", 3);
        ASSERT_TRUE(prefs.Save());
    }
    Preferences again(File());
    EXPECT_EQ(again.GetInt("a"), 1);
    EXPECT_EQ(again.GetInt("b"), 3);
    // With prefs.xml gone at the time of that save, there was nothing to rotate into the .bak, so
    // it still holds a=1.
    EXPECT_EQ(Preferences(kept).GetInt("a"), 1) << "the damaged file never became the backup";
}

TEST_F(PreferencesTest, TemporariesOfAnInterruptedSaveGoAtTheNextLoad) {
    // A hand-written file without a declaration or line breaks is still valid input.
    WriteFile(File(), "<map><int name=\"a\" value=\"4\" /></map>");
    // Both leftovers are unparsable, so reading 4 without a warning shows that they are removed
    // and not used as a source.
    WriteFile(temp_ / "prefs.xml.tmp", "<map><int name=");
    WriteFile(temp_ / "prefs.xml.bak.tmp", "<ma");
    Preferences prefs(File());
    EXPECT_EQ(prefs.GetInt("a"), 4);
    EXPECT_FALSE(std::filesystem::exists(temp_ / "prefs.xml.tmp"));
    EXPECT_FALSE(std::filesystem::exists(temp_ / "prefs.xml.bak.tmp"));
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(PreferencesTest, FileWithoutAMapIsCorrupt) {
    // Well-formed XML, so the parser reports no error. The missing <map> root alone makes it
    // corrupt, and the entry under the other root is ignored.
    WriteFile(File(), "<settings><int name=\"a\" value=\"1\"/></settings>");
    Preferences prefs(File());
    EXPECT_TRUE(prefs.Entries().empty());
    EXPECT_TRUE(std::filesystem::exists(Backup()));
    EXPECT_THAT(log_.Texts(engine::LogLevel::Warning), ::testing::Contains(HasSubstr("<map>")));
}

TEST_F(PreferencesTest, BadEntriesAreSkippedAndTheFileBackedUp) {
    // Two of the seven elements survive: "good" as 7 and "text". The others fail on a value that
    // is no number, characters after the number, an unknown type, a missing name and a repeated
    // name. For the repeat the first entry wins, even though the second has another type.
    const std::string text =
        "<map>\n"
        "    <int name=\"good\" value=\"7\" />\n"
        "    <int name=\"notNumber\" value=\"seven\" />\n"
        "    <float name=\"trailing\" value=\"0.5x\" />\n"
        "    <boolean name=\"foreign\" value=\"true\" />\n"
        "    <int value=\"1\" />\n"
        "    <string name=\"good\">duplicate</string>\n"
        "    <string name=\"text\">kept</string>\n"
        "</map>\n";
    WriteFile(File(), text);
    Preferences prefs(File());

    EXPECT_EQ(prefs.GetInt("good"), 7);
    EXPECT_EQ(prefs.GetString("text"), "kept");
    EXPECT_EQ(prefs.Entries().size(), 2u);
    // A partly readable file is backed up as well, because the next save would drop the skipped
    // elements for good.
    EXPECT_EQ(ReadFile(Backup()), text);
    std::vector<std::string> warnings = log_.Texts(engine::LogLevel::Warning);
    // One warning gathers all five rejected elements instead of one line for each.
    ASSERT_EQ(warnings.size(), 1u);
    for (const char* part : {"notNumber", "trailing", "foreign", "no name", "duplicate"})
        EXPECT_THAT(warnings[0], HasSubstr(part));
}

TEST_F(PreferencesTest, UnreadableFileThatCannotBeBackedUpIsNeverOverwritten) {
    // A folder where the file should be: it cannot be read, and it cannot be copied.
    std::filesystem::create_directory(File());
    {
        Preferences prefs(File());
        EXPECT_TRUE(prefs.Entries().empty());
        prefs.SetInt("a", 1);
        // Refused because no copy of the original could be made, so writing would destroy the only
        // one.
        EXPECT_FALSE(prefs.Save());
    }
    EXPECT_TRUE(std::filesystem::is_directory(File()));
    EXPECT_THAT(log_.Texts(engine::LogLevel::Warning), ::testing::Contains(HasSubstr(File().string())));
    EXPECT_THAT(log_.Texts(engine::LogLevel::Error), ::testing::Contains(HasSubstr("untouched")));
}

TEST_F(PreferencesTest, TextIsCutAtNulTheSameBeforeAndAfterARestart) {
    using namespace std::string_literals;
    {
        Preferences prefs(File());
        // The s suffix makes a std::string of the full ten characters for the key. A plain literal
        // would already end at the NUL, and the cut in the store would go untested.
        prefs.SetString("key\0hidden"s, "value\0hidden"s);
        EXPECT_TRUE(prefs.HasKey("key"));
        EXPECT_EQ(prefs.GetString("key"), "value");
    }
    Preferences loaded(File());
    EXPECT_EQ(loaded.GetString("key"), "value");
    // Lookups are cut in the same way, so this finds "key" whatever follows the NUL.
    EXPECT_EQ(loaded.GetString("key\0other"s), "value");
}

TEST_F(PreferencesTest, ProcessWideStoreIsOneInstanceOnPrefsXml) {
    // The instance is shared by the whole process, so the test only reads from it and sets no
    // value that others could see.
    Preferences& prefs = Preferences::Get();
    EXPECT_EQ(&prefs, &Preferences::Get());
    EXPECT_EQ(prefs.Path().filename(), "prefs.xml");
}

}  // namespace
