/*
 * Checks how save files are written, backed up, restored and set aside, using real files in a
 * temporary folder that the fixture makes the data folder. A save turns the previous save.dat into
 * save.dat.bak; a load tries the main file, then the backup, and renames what it cannot read.
 * Tests prepare those two files, call SaveSystem, then compare the report, the loaded record, the
 * folder's contents and the captured log. The table of broken inputs is shared by several tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"
#include "game/persistence/NrbfStream.h"
#include "game/persistence/SaveSamples.h"
#include "persistence/save/SaveCodec.h"
#include "persistence/save/SaveSystem.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;
using VelmorLib::Saving::DecodeSave;
using VelmorLib::Saving::EncodeSave;
using VelmorLib::Saving::SaveFileState;
using VelmorLib::Saving::SaveLoadReport;
using VelmorLib::Saving::SaveSystem;

std::string AsText(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

class SaveSystemTest : public ::testing::Test {
protected:
    // Remembers whether file logging was on and turns it off before redirecting the data folder.
    // Several tests compare the folder's complete listing, so nothing but save files may appear
    // there.
    SaveSystemTest() : fileWas_(engine::Log::FileEnabled()) {
        engine::Log::SetFileEnabled(false);
        engine::SetDataFolderOverride(temp_.path());
    }
    // This body runs before the members are destroyed, so the override is gone by the time temp_
    // deletes its folder.
    ~SaveSystemTest() override {
        engine::ClearDataFolderOverride();
        engine::Log::SetFileEnabled(fileWas_);
    }

    fs::path Main() const { return temp_ / "save.dat"; }
    fs::path Backup() const { return temp_ / "save.dat.bak"; }

    // Reads one given file through the codec, with none of the fallback that LoadGame applies, so
    // a test can tell the main file from the backup.
    std::unique_ptr<SaveGame> Decode(const fs::path& path) {
        std::string text = ReadFile(path);
        auto record = DecodeSave(std::vector<uint8_t>(text.begin(), text.end()));
        EXPECT_TRUE(record) << path << ": " << record.error();
        return record ? std::move(record.value()) : nullptr;
    }

    // Every file in the folder, by name.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(temp_.path()))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified; sorting lets the tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    LogCapture log_;
    TempFolder temp_;

private:
    bool fileWas_;
};

struct Broken {
    const char* name;
    // Called once to write the file and again to compare it, so each call must produce the same
    // bytes.
    std::function<std::string()> bytes;
};

// Each entry breaks the stream in a different way. Tests also pick entries by position, [1] for
// the truncated stream and [4] for the random bytes, so new entries belong at the end.
const Broken kBroken[] = {
    {"empty", [] { return std::string(); }},
    {"truncated",
     [] {
         std::string text = AsText(EncodeSave(MonoSample()));
         return text.substr(0, text.size() / 2);
     }},
    {"wrong count", [] { return AsText(WrongCountStream()); }},
    {"cyclic reference", [] { return AsText(CyclicStream()); }},
    {"random bytes",
     [] {
         // The fixed seed makes the bytes repeat from call to call; the standard defines this
         // generator's sequence, so they also match across platforms.
         std::mt19937 random(99);
         std::string text(300, '\0');
         for (char& c : text) c = static_cast<char>(random());
         return text;
     }},
    {"a member name with one bit flipped",
     [] {
         std::string text = AsText(EncodeSave(MonoSample()));
         // Turns 'l' (0x6C) into 'm' (0x6D), giving "mevels". The length stays the same, so the
         // stream keeps its structure and the damage shows in the name alone. The name has to be
         // present, since a failed find would index far outside the string.
         text[text.find("levels")] ^= 0x01;
         return text;
     }},
};

// `prefix` then a UTC stamp "YYYYMMDDTHHMMSSZ", perhaps numbered "-N".
bool IsStamped(const std::string& name, const std::string& prefix) {
    if (!name.starts_with(prefix)) return false;
    std::string rest = name.substr(prefix.size());
    // '#' stands for a digit and the other characters for themselves, 16 in total. The size check
    // that follows must come before the loop, which indexes rest up to that length.
    const std::string shape = "########T######Z";
    if (rest.size() < shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i)
        if (shape[i] == '#' ? !std::isdigit(static_cast<unsigned char>(rest[i])) : rest[i] != shape[i])
            return false;
    // What remains is the optional number: nothing or "-2" passes, while "-" alone and "-2a" do
    // not. The casts to unsigned char matter because isdigit is undefined for negative values.
    rest.erase(0, shape.size());
    if (rest.empty()) return true;
    return rest.size() > 1 && rest[0] == '-' && std::all_of(rest.begin() + 1, rest.end(), [](char c) {
               return std::isdigit(static_cast<unsigned char>(c));
           });
}

TEST_F(SaveSystemTest, SavesKeepThePreviousFileAsBackup) {
    KorvexSave big = RichRecord();
    KorvexSave small = MonoSample();
    ASSERT_TRUE(SaveSystem::SaveGame(big));
    EXPECT_EQ(Names(), (std::vector<std::string>{"save.dat"}));
    ASSERT_TRUE(SaveSystem::SaveGame(small));
    EXPECT_EQ(Names(), (std::vector<std::string>{"save.dat", "save.dat.bak"}));
    // The two records differ in size, so this shows that the files did not end up swapped.
    ASSERT_LT(fs::file_size(Main()), fs::file_size(Backup()));

    std::unique_ptr<SaveGame> loaded;
    SaveLoadReport report = SaveSystem::LoadGame(loaded);
    EXPECT_EQ(report.state, SaveFileState::Loaded);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(*loaded == small);
    auto backup = Decode(Backup());
    ASSERT_NE(backup, nullptr);
    EXPECT_TRUE(*backup == big);
    EXPECT_TRUE(log_.Texts(engine::LogLevel::Error).empty());
}

TEST_F(SaveSystemTest, NoFileIsAFirstStartAndCreatesNothing) {
    // Starts out non-null to show that a load that finds nothing clears the caller's pointer and
    // does not leave an old record in it.
    std::unique_ptr<SaveGame> loaded = std::make_unique<SaveGame>();
    SaveLoadReport report = SaveSystem::LoadGame(loaded);
    EXPECT_EQ(report.state, SaveFileState::Missing);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_TRUE(Names().empty());
    ASSERT_EQ(log_.Texts(engine::LogLevel::Info).size(), 1u);
    EXPECT_NE(log_.Texts(engine::LogLevel::Info)[0].find("no save file"), std::string::npos);
}

TEST_F(SaveSystemTest, AnUnreadableFileFallsBackToTheBackupAndIsMovedAside) {
    for (const Broken& broken : kBroken) {
        // The fixture lives through the whole loop, so files from the previous case must go or
        // they would count as this case's backup.
        for (const auto& entry : fs::directory_iterator(temp_.path())) fs::remove(entry.path());
        KorvexSave older = MonoSample();
        ASSERT_TRUE(SaveSystem::SaveGame(older));
        // After two saves the older record is the backup and the rich one is save.dat, which is
        // then overwritten with the broken bytes. Getting the older record back proves that the
        // backup was read.
        ASSERT_TRUE(SaveSystem::SaveGame(RichRecord(2, 2, 2)));
        WriteFile(Main(), broken.bytes());

        std::unique_ptr<SaveGame> loaded;
        SaveLoadReport report = SaveSystem::LoadGame(loaded);
        EXPECT_EQ(report.state, SaveFileState::RestoredFromBackup) << broken.name;
        ASSERT_NE(loaded, nullptr) << broken.name;
        EXPECT_TRUE(*loaded == older) << broken.name;
        EXPECT_NE(report.reason.find("save.dat': "), std::string::npos)
            << broken.name << ": " << report.reason;
        ASSERT_EQ(report.movedAside.size(), 1u) << broken.name;
        EXPECT_TRUE(IsStamped(report.movedAside[0].filename().string(), "save.dat.corrupt-"))
            << report.movedAside[0];
        EXPECT_EQ(ReadFile(report.movedAside[0]), broken.bytes()) << broken.name;
        // Restoring does not write save.dat again. The main file stays absent until the next save,
        // which therefore has nothing to turn into a backup and leaves the good one alone.
        EXPECT_FALSE(fs::exists(Main())) << broken.name;
        EXPECT_FALSE(log_.Texts(engine::LogLevel::Warning).empty()) << broken.name;

        // The next save must not make the bad file (gone) or the new one the backup.
        KorvexSave next = MonoSample();
        next.currency = 5;
        ASSERT_TRUE(SaveSystem::SaveGame(next));
        auto backup = Decode(Backup());
        ASSERT_NE(backup, nullptr);
        EXPECT_TRUE(*backup == older) << broken.name;
    }
}

// A kill between writing the temporary and renaming it leaves the temporary behind; the next
// start clears it and reads the files as they were.
TEST_F(SaveSystemTest, TemporariesOfAnInterruptedWriteGoAtTheNextLoad) {
    ASSERT_TRUE(SaveSystem::SaveGame(MonoSample()));
    ASSERT_TRUE(SaveSystem::SaveGame(RichRecord(2, 2, 2)));
    // Both files have a temporary of their own. The complete listing at the end shows that the two
    // are removed, and the loaded record that neither was used.
    WriteFile(temp_ / "save.dat.tmp", "half a sa");
    WriteFile(temp_ / "save.dat.bak.tmp", "half a backup");
    std::unique_ptr<SaveGame> loaded;
    EXPECT_EQ(SaveSystem::LoadGame(loaded).state, SaveFileState::Loaded);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(*loaded == RichRecord(2, 2, 2));
    EXPECT_EQ(Names(), (std::vector<std::string>{"save.dat", "save.dat.bak"}));
}

TEST_F(SaveSystemTest, NothingReadableMovesEveryFileAsideUntouched) {
    WriteFile(Main(), kBroken[1].bytes());
    WriteFile(Backup(), kBroken[4].bytes());
    std::unique_ptr<SaveGame> loaded;
    SaveLoadReport report = SaveSystem::LoadGame(loaded);
    EXPECT_EQ(report.state, SaveFileState::Unreadable);
    EXPECT_EQ(loaded, nullptr);
    // The report lists the main file first and the backup second; the checks below rely on that
    // order.
    ASSERT_EQ(report.movedAside.size(), 2u);
    EXPECT_TRUE(IsStamped(report.movedAside[0].filename().string(), "save.dat.corrupt-"));
    EXPECT_TRUE(IsStamped(report.movedAside[1].filename().string(), "save.dat.bak.corrupt-"));
    EXPECT_EQ(ReadFile(report.movedAside[0]), kBroken[1].bytes());
    EXPECT_EQ(ReadFile(report.movedAside[1]), kBroken[4].bytes());
    EXPECT_EQ(Names().size(), 2u);
    // A single error has to explain both files. The truncated one fails at some later byte where
    // data runs out, the random one already at byte 0, where the stream header belongs.
    ASSERT_EQ(log_.Texts(engine::LogLevel::Error).size(), 1u);
    const std::string error = log_.Texts(engine::LogLevel::Error)[0];
    EXPECT_NE(error.find("save.dat': byte "), std::string::npos) << error;
    EXPECT_NE(error.find("runs past the end"), std::string::npos) << error;
    EXPECT_NE(error.find("save.dat.bak': byte 0: not a .NET binary stream"), std::string::npos) << error;
}

TEST_F(SaveSystemTest, ABackupAloneIsRestored) {
    KorvexSave record = MonoSample();
    // Writes straight to the backup path, which leaves no save.dat. The state is the same as for a
    // damaged main file, but the reason says "is missing" and nothing is moved aside.
    ASSERT_TRUE(SaveSystem::WriteFile(Backup(), record));
    std::unique_ptr<SaveGame> loaded;
    SaveLoadReport report = SaveSystem::LoadGame(loaded);
    EXPECT_EQ(report.state, SaveFileState::RestoredFromBackup);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(*loaded == record);
    EXPECT_NE(report.reason.find("save.dat' is missing"), std::string::npos) << report.reason;
    EXPECT_TRUE(report.movedAside.empty());
}

TEST_F(SaveSystemTest, AFailedWriteIsReportedAndKeepsTheOldFile) {
    KorvexSave old = MonoSample();
    ASSERT_TRUE(SaveSystem::SaveGame(old));
    // A directory under the temporary's name makes creating it fail, even for a user whom file
    // permissions would not stop. The save must then give up before touching save.dat or making a
    // backup.
    fs::create_directory(temp_ / "save.dat.tmp");  // the temporary file cannot be made
    auto result = SaveSystem::SaveGame(RichRecord());
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find("cannot create '" + (temp_ / "save.dat.tmp").string() + "'"),
              std::string::npos)
        << result.error();
    ASSERT_EQ(log_.Texts(engine::LogLevel::Error).size(), 1u);
    EXPECT_EQ(log_.Texts(engine::LogLevel::Error)[0], result.error());
    auto kept = Decode(Main());
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(*kept == old);
    EXPECT_FALSE(fs::exists(Backup()));
}

TEST_F(SaveSystemTest, ReadFileNamesWhatIsWrong) {
    fs::create_directory(temp_ / "folder");
    auto folder = SaveSystem::ReadFile(temp_ / "folder");
    ASSERT_FALSE(folder);
    // The error has no path and reads as the end of a sentence; LoadGame's reports put the quoted
    // file name in front of it.
    EXPECT_EQ(folder.error(), "is not a regular file");
    auto missing = SaveSystem::ReadFile(temp_ / "missing.dat");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "cannot open: No such file or directory");
}

TEST_F(SaveSystemTest, KeepCopyLeavesTheFileInPlace) {
    ASSERT_TRUE(SaveSystem::SaveGame(MonoSampleOld()));
    // The label becomes part of the name: "old-format" gives "save.dat.old-format-" and the stamp.
    // Unlike the handling of unreadable files this copies, so save.dat stays loadable.
    auto copy = SaveSystem::KeepCopy("old-format");
    ASSERT_TRUE(copy) << copy.error();
    EXPECT_TRUE(IsStamped(copy.value().filename().string(), "save.dat.old-format-")) << copy.value();
    EXPECT_EQ(ReadFile(copy.value()), ReadFile(Main()));
}

}  // namespace
}  // namespace korvex::test
