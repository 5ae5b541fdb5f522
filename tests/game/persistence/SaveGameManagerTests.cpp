/*
 * Drives the component that owns the live save record and compares it with the bytes on disk. A
 * test puts save.dat into the temporary folder or leaves it out, adds the component, then asks for
 * the record through LoadGame or GetSaveGame. That request, not adding the component, brings a
 * record to life, so the file has to be in place before it. Helpers encode and decode the file
 * directly, which keeps the disk side independent of the manager being checked.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Scene.h"
#include "game/persistence/SaveSamples.h"
#include "persistence/save/SaveCodec.h"
#include "persistence/save/SaveGameManager.h"
#include "persistence/save/SaveSystem.h"
#include "support/EngineFixture.h"
#include "support/LogCapture.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;
using VelmorLib::Saving::DecodeSave;
using VelmorLib::Saving::EncodeSave;
using VelmorLib::Saving::SaveFileState;
using VelmorLib::Saving::SaveGameManager;

class SaveGameManagerTest : public EngineFixture {
protected:
    SaveGameManager& Make(const char* name = "Save") { return *Spawn(name).AddComponent<SaveGameManager>(); }

    // Decodes save.dat without going through the manager. A decoding failure is recorded here and
    // gives null, so callers assert on the pointer before comparing.
    std::unique_ptr<SaveGame> OnDisk() {
        std::string text = ReadFile(temp() / "save.dat");
        auto record = DecodeSave(std::vector<uint8_t>(text.begin(), text.end()));
        EXPECT_TRUE(record) << record.error();
        return record ? std::move(record.value()) : nullptr;
    }

    void Put(const SaveGame& record) {
        std::vector<uint8_t> bytes = EncodeSave(record);
        WriteFile(temp() / "save.dat", std::string(bytes.begin(), bytes.end()));
    }

    LogCapture log_;
};

TEST_F(SaveGameManagerTest, FirstStartWritesAFreshRecord) {
    SaveGameManager& manager = Make();
    KorvexSave* seen = nullptr;
    bool called = false;
    manager.LoadGame<KorvexSave>([&](KorvexSave* save) {
        called = true;
        seen = save;
    });
    // No frame is stepped between the call and this check: the callback has to run before LoadGame
    // returns.
    ASSERT_TRUE(called);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(manager.lastLoad.state, SaveFileState::Missing);
    EXPECT_FALSE(manager.saveWasLost);
    KorvexSave expected;
    expected.Initialize();
    EXPECT_TRUE(*seen == expected) << seen->ToJson();
    EXPECT_FALSE(seen->userData.has_value());
    auto disk = OnDisk();
    ASSERT_NE(disk, nullptr);
    EXPECT_TRUE(*disk == expected);
}

TEST_F(SaveGameManagerTest, AStoredRecordBecomesTheLiveOne) {
    KorvexSave stored = MonoSample();
    Put(stored);
    SaveGameManager& manager = Make();
    KorvexSave* live = manager.GetSaveGame<KorvexSave>();
    ASSERT_NE(live, nullptr);
    EXPECT_TRUE(*live == stored);
    EXPECT_EQ(manager.GetSaveGame<SaveGame>(), live);
    EXPECT_EQ(manager.lastLoad.state, SaveFileState::Loaded);
}

TEST_F(SaveGameManagerTest, AnUnreadableSaveStartsANewGameAndSaysSo) {
    WriteFile(temp() / "save.dat", "not a save");
    SaveGameManager& manager = Make();
    KorvexSave* live = manager.GetSaveGame<KorvexSave>();
    ASSERT_NE(live, nullptr);
    EXPECT_TRUE(manager.saveWasLost);
    EXPECT_EQ(manager.lastLoad.state, SaveFileState::Unreadable);
    // The bad file is renamed with its bytes intact before a fresh record can take its place. With
    // no earlier save.dat left, no backup appears, which the last check confirms.
    ASSERT_EQ(manager.lastLoad.movedAside.size(), 1u);
    EXPECT_EQ(ReadFile(manager.lastLoad.movedAside[0]), "not a save");
    KorvexSave fresh;
    fresh.Initialize();
    EXPECT_TRUE(*live == fresh);
    EXPECT_FALSE(fs::exists(temp() / "save.dat.bak"));
}

TEST_F(SaveGameManagerTest, AnOlderClassStaysLiveAndIsCopiedBeforeItIsReplaced) {
    SaveGame old = MonoSampleOld();
    Put(old);
    SaveGameManager& manager = Make();
    bool called = false;
    // The file holds the base class, so asking for KorvexSave gives null while the same record
    // stays reachable as SaveGame. Callers must therefore handle a null record even when loading
    // succeeded.
    manager.LoadGame<KorvexSave>([&](KorvexSave* save) {
        called = true;
        EXPECT_EQ(save, nullptr);
    });
    EXPECT_TRUE(called);
    EXPECT_EQ(manager.GetSaveGame<KorvexSave>(), nullptr);
    SaveGame* live = manager.GetSaveGame<SaveGame>();
    ASSERT_NE(live, nullptr);
    EXPECT_TRUE(*live == old);
    int copies = 0;
    // The copy's name ends in a stamp that cannot be known beforehand, so it is found by prefix.
    // The byte comparison belongs before ResetSave, while save.dat is still the old file.
    for (const auto& entry : fs::directory_iterator(temp().path()))
        if (entry.path().filename().string().starts_with("save.dat.old-format-")) {
            ++copies;
            EXPECT_EQ(ReadFile(entry.path()), ReadFile(temp() / "save.dat"));
        }
    EXPECT_EQ(copies, 1);

    // What the start-up code then does: take over the play time into a fresh record.
    float played = live->timePlayed;
    // The play time was copied out by value first, because live points at the record that this
    // call replaces.
    ASSERT_TRUE(manager.ResetSave<KorvexSave>());
    manager.GetSaveGame<KorvexSave>()->timePlayed = played;
    EXPECT_NE(manager.GetSaveGame<KorvexSave>(), nullptr);
}

TEST_F(SaveGameManagerTest, EachSaveAddsTheGameTimeSinceTheLastOne) {
    SaveGameManager& manager = Make();
    KorvexSave* live = manager.GetSaveGame<KorvexSave>();  // the first save, at game time 0
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->timePlayed, 0.f);
    engine().StepFrames(60);
    bool after = false;
    ASSERT_TRUE(manager.SaveGame([&] { after = true; }));
    EXPECT_TRUE(after);
    // 60 frames make one second. The next 30 add 0.5 to reach 1.5; counting from the start of the
    // game at each save would give 1.0 + 1.5 = 2.5.
    EXPECT_NEAR(live->timePlayed, 1.0f, 1e-4f);
    engine().StepFrames(30);
    ASSERT_TRUE(manager.SaveGame());
    EXPECT_NEAR(live->timePlayed, 1.5f, 1e-4f);
    EXPECT_FLOAT_EQ(manager.lastTimeSaved, engine::Time::GameTime());
    auto disk = OnDisk();
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->timePlayed, live->timePlayed);
}

TEST_F(SaveGameManagerTest, SavingWithoutARecordFailsButStillCallsBack) {
    SaveGameManager& manager = Make();
    bool after = false;
    // No record has been requested yet, so there is nothing to write. The callback still runs,
    // which means that it signals the end of the attempt and not its success.
    auto result = manager.SaveGame([&] { after = true; });
    EXPECT_FALSE(result);
    EXPECT_TRUE(after);
    EXPECT_FALSE(fs::exists(temp() / "save.dat"));
}

TEST_F(SaveGameManagerTest, OnlyTheFirstManagerLives) {
    SaveGameManager& first = Make("First");
    EXPECT_EQ(SaveGameManager::Instance(), &first);
    EXPECT_EQ(first.gameObject().scene(), &engine().persistentScene());
    SaveGameManager& second = Make("Second");
    EXPECT_EQ(SaveGameManager::Instance(), &first);
    // The duplicate goes away within the next frame, so the second reference must not be used
    // after this step.
    engine().StepFrames(1);
    EXPECT_EQ(scene().Find("Second"), nullptr);
    (void)second;
    engine::Destroy(&first.gameObject());
    engine().StepFrames(1);
    EXPECT_EQ(SaveGameManager::Instance(), nullptr);
}

}  // namespace
}  // namespace korvex::test
