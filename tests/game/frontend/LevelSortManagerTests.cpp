// The level roulette: the strip's arithmetic, which levels it draws, and the shipped screen
// landing on a level and starting it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "frontend/LevelSortManager.h"
#include "game/frontend/FrontendScreenFixture.h"
#include "game/persistence/settings/SettingsFixture.h"
#include "persistence/settings/KorvexSettings.h"

namespace korvex::test {
namespace {

// Checks the level roulette in three layers: the strip's offset arithmetic and random draw on
// their own, the choice of candidate levels and best times from settings and a save built in code,
// and whole scenes stepped frame by frame. The scene tests write the save and the preferences
// before the scene loads, because the roulette has read them and drawn its cards by the end of its
// first frame. They then compare the landing card with the cards drawn, and the values handed over
// to the race with the level that started.
TEST(RouletteStrip, CardsAreFourHundredWideInGroupsOfFour) {
    struct Case {
        float offset;
        int group, card;
    };
    // The cases sit on both sides of the 400 and 1600 steps. Card numbers run on across groups:
    // 5200 is 3 * 1600 + 400, so group 3, slot 1, and card 3 * 4 + 1 = 13.
    const Case cases[] = {
        {0, 0, 0},     {399.9f, 0, 0}, {400, 0, 1},   {1599, 0, 3},
        {1600, 1, 4},  {4799, 2, 11},  {4800, 3, 12}, {5000, 3, 12},  // 5000 mod 1600 = 200: slot 0
        {5200, 3, 13}, {6400, 4, 16},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RouletteStrip::GroupAt(c.offset), c.group) << c.offset;
        EXPECT_EQ(RouletteStrip::CardAt(c.offset), c.card) << c.offset;
    }
}

TEST(RouletteStrip, NeighbouringCardsDifferWheneverTheyCan) {
    constexpr int kLast = 40;
    // Two levels is the smallest count at which neighbours can differ; 3 and 7 leave a real
    // choice. Each is tried with 25 seeds, since a repeat might show in some draws only.
    for (int levels : {2, 3, 7}) {
        for (uint64_t seed = 1; seed <= 25; ++seed) {
            engine::Random random(seed);
            auto cards = RouletteStrip::DrawCards(levels, kLast, random);
            // Five cards below zero, card 0 and 40 above it make 46. This is an ASSERT because
            // begin() and rbegin() are read next, which an empty strip would not allow.
            ASSERT_EQ(cards.size(), static_cast<size_t>(kLast + 6)) << "cards -5 to " << kLast;
            EXPECT_EQ(cards.begin()->first, -5);
            EXPECT_EQ(cards.rbegin()->first, kLast);
            for (auto it = cards.begin(); it != cards.end(); ++it) {
                EXPECT_GE(it->second, 0);
                EXPECT_LT(it->second, levels);
                // The container is walked in card order, so the next entry is the neighbouring
                // card. The last card has none, hence the test for the end before reading it.
                auto next = std::next(it);
                if (next != cards.end())
                    EXPECT_NE(it->second, next->second)
                        << levels << " levels, seed " << seed << ", card " << it->first;
            }
        }
    }
    // Two levels leave one choice each time: the strip alternates.
    engine::Random random(3);
    auto two = RouletteStrip::DrawCards(2, 4, random);
    // Starts at -4 so that card - 1 stays at -5 or above, the first card drawn. With levels 0 and
    // 1, 1 - x is the other level.
    for (int card = -4; card <= 4; ++card) EXPECT_EQ(two[card], 1 - two[card - 1]);

    engine::Random again(3);
    // With one level a repeat cannot be avoided, so the draw has to accept it and still fill cards
    // -5 to 10, which is 16. With no level there is no valid index, so the strip below stays
    // empty.
    auto one = RouletteStrip::DrawCards(1, 10, again);
    EXPECT_EQ(one.size(), 16u);
    for (auto& [card, level] : one) EXPECT_EQ(level, 0) << card;
    EXPECT_TRUE(RouletteStrip::DrawCards(0, 10, again).empty());
}

/// Levels made in code.
class RouletteLevels : public ::testing::Test {
protected:
    // The level itself is owned by levels_ and settings_ receives its plain address, so the
    // returned reference stays good when a later Add makes the vector grow.
    NormalLevelSO& Add(std::string id, bool free) {
        auto& level = levels_.emplace_back(std::make_unique<NormalLevelSO>());
        level->levelId = std::move(id);
        level->freeFromStart = free;
        settings_.levels.emplace_back("", level.get());
        return *level;
    }
    // Gives ids in the order returned, so a case checks the order as well as the choice: levels
    // come out in the order they were added.
    std::vector<std::string> Available(std::string_view lastPlayed) {
        std::vector<std::string> ids;
        for (const NormalLevelSO* level : LevelSortManager::AvailableLevels(settings_, &save_, lastPlayed))
            ids.push_back(level->levelId);
        return ids;
    }

    // Declared before settings_ and so destroyed after it: the settings never outlive the levels
    // they point to.
    std::vector<std::unique_ptr<NormalLevelSO>> levels_;
    KorvexSettings settings_;
    KorvexSave save_;
};

TEST_F(RouletteLevels, DrawsFreeAndOwnedLevelsButNotTheLastPlayed) {
    Add("free", true);
    Add("owned", false);
    Add("not_owned", false);
    Add("free_too", true);
    // The inventory key is the level id itself; this is what makes a level that is not free count
    // as owned.
    save_.AddItemToInventory("owned", 1);

    struct Case {
        const char* lastPlayed;
        std::vector<std::string> available;
    };
    // An empty last played id leaves nothing out. Nor does "not_owned", which was no candidate to
    // begin with.
    const Case cases[] = {
        {"", {"free", "owned", "free_too"}},
        {"owned", {"free", "free_too"}},
        {"not_owned", {"free", "owned", "free_too"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Available(c.lastPlayed), c.available) << c.lastPlayed;
}

TEST_F(RouletteLevels, TheOnlyLevelIsDrawnEvenWhenPlayedLast) {
    Add("only", true);
    Add("locked", false);
    // Leaving out the last played level would empty the list, so it is kept. The locked level does
    // not take its place.
    EXPECT_EQ(Available("only"), std::vector<std::string>{"only"});
}

TEST_F(RouletteLevels, BestTimesComeFromTheSaveAsStatistics) {
    NormalLevelSO& level = Add("timed", true);
    // -1 means that no time is recorded.
    EXPECT_EQ(LevelSortManager::BestTimeOf(level, &save_), -1);
    // The save holds the time as the text of an encoded statistic under "best_" plus the level id,
    // so the test writes it through SecondsToStat. The small tolerance below covers the conversion
    // both ways.
    save_.SetData("best_timed", std::to_string(KorvexSettings::SecondsToStat(75.5f)));
    EXPECT_NEAR(LevelSortManager::BestTimeOf(level, &save_), 75.5f, 0.001f);
    // Text that is not wholly a number in range reads as no time. "12x" must not pass as 12, and
    // the last value is far beyond 32 bits.
    for (const char* garbled : {"", "fast", "12x", "99999999999999"}) {
        save_.SetData("best_timed", garbled);
        EXPECT_EQ(LevelSortManager::BestTimeOf(level, &save_), -1) << garbled;
    }
}

class LevelRouletteScreen : public FrontendScreenFixture {
protected:
    // The save and the preferences must be set before this call. The count is an EXPECT because
    // ASSERT cannot be used in a function that returns a value; the callers assert on the null
    // instead.
    LevelSortManager* Open() {
        LoadInBackground("Level Roulette");
        // It draws its cards before its first frame.
        engine().StepFrames(1);
        auto managers = engine::FindObjectsOfType<LevelSortManager>();
        EXPECT_EQ(managers.size(), 1u);
        return managers.empty() ? nullptr : managers.front();
    }
    engine::Preferences& Prefs() { return engine::Preferences::Get(); }
};

TEST_F(LevelRouletteScreen, ANewlyUnlockedLevelIsWhereItLandsAndThenStarts) {
    // Owning the level and naming it as newly unlocked are both needed to steer the spin; the next
    // test has the name without the item.
    Save().AddItemToInventory("deserto_piramide", 1);
    Save().SetData("best_deserto_piramide", std::to_string(KorvexSettings::SecondsToStat(75.5f)));
    Prefs().SetString(LevelSortManager::kNewlyUnlockedKey, "deserto_piramide");
    LevelSortManager* roulette = Open();
    ASSERT_NE(roulette, nullptr);
    EXPECT_EQ(Prefs().GetString(LevelSortManager::kNewlyUnlockedKey), "") << "news once";
    const int landing = roulette->LandingCard();
    // 5000 / 400 = 12.5, so the strip stops halfway across card 12.
    EXPECT_EQ(landing, 12) << "the shipped curve ends at 1, the strip is 5000 long";
    ASSERT_NE(roulette->LevelOfCard(landing), nullptr);
    EXPECT_EQ(roulette->LevelOfCard(landing)->levelId, "deserto_piramide");
    // The two pairs that include the landing card are skipped: the unlock decides that card's
    // level, so it may equal a neighbour. The last pair is cards 24 and 25.
    for (int card = -5; card < 2 * landing + 1; ++card) {
        if (card == landing || card + 1 == landing) continue;
        EXPECT_NE(roulette->LevelOfCard(card), roulette->LevelOfCard(card + 1)) << "card " << card;
    }

    // Landed, and waiting before it leaves: the panel shows the level.
    engine().StepFrames(static_cast<int>((roulette->positionDuration + 1) * 60));
    // One second past the spin falls inside the pause: the strip has stopped, but the level is not
    // yet selected.
    EXPECT_FALSE(roulette->running);
    EXPECT_FALSE(roulette->selected);
    EXPECT_EQ(roulette->levelName->text, "Pirâmide");
    EXPECT_EQ(roulette->levelType->text, "Chave");
    EXPECT_TRUE(roulette->bestTime->gameObject().activeSelf());
    // 75.5 s is 1 minute, 15 seconds and 50 hundredths.
    EXPECT_EQ(roulette->bestTime->text, "01:15:50");

    ASSERT_TRUE(WaitForRace());
    EXPECT_EQ(scene().name(), "Level 2-3");
    EXPECT_EQ(Prefs().GetString(LevelSortManager::kLastPlayedKey), "deserto_piramide");
    EXPECT_EQ(Prefs().GetInt(LevelSortManager::kPicksKey), 1);
    EXPECT_FALSE(LevelHandOver::Challenge());
    EXPECT_FALSE(LevelHandOver::SpectatorMode());
    // Both indexes count from 0, so world 1 and level 2 are the scene "Level 2-3".
    EXPECT_EQ(LevelHandOver::WorldIndex(), 1);
    EXPECT_EQ(LevelHandOver::LevelIndex(), 2);

    // The next spin neither is steered nor can land on it again.
    LevelSortManager* next = Open();
    ASSERT_NE(next, nullptr);
    // The level is still owned, but it is now the last played one and others are available.
    for (const NormalLevelSO* level : next->availableLevels) EXPECT_NE(level->levelId, "deserto_piramide");
}

TEST_F(LevelRouletteScreen, ANewlyUnlockedLevelNotOwnedDoesNotSteerAndIsClearedAllTheSame) {
    Prefs().SetString(LevelSortManager::kNewlyUnlockedKey, "deserto_piramide");
    LevelSortManager* roulette = Open();
    ASSERT_NE(roulette, nullptr);
    EXPECT_EQ(Prefs().GetString(LevelSortManager::kNewlyUnlockedKey), "");
    for (const NormalLevelSO* level : roulette->availableLevels)
        EXPECT_NE(level->levelId, "deserto_piramide");
}

/// The roulette over the settings fixture with its one free level made locked.
class RouletteOverFixture : public FrontendScreenFixture {
protected:
    void SetUp() override {
        FrontendScreenFixture::SetUp();
        // A fatal failure in the base SetUp ends only that function, so it has to be asked for
        // here before going on.
        if (HasFatalFailure()) return;
        root_ = temp().path() / "fixture" / "content";
        std::filesystem::create_directories(root_);
        constexpr auto kLayered =
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing;
        std::filesystem::copy(settings_test::SettingsData("valid"), root_, kLayered);
        // Copied over the first set: files of the same name are replaced and the rest stay, so
        // only the differences need to be in "no_free_level".
        std::filesystem::copy(std::filesystem::path(KORVEX_TEST_DATA_DIR) / "frontend" / "no_free_level",
                              root_, kLayered);
        engine::Content::SetRoot(root_);
        // Without this check, settings that failed to load could pass for settings with no level
        // to draw.
        ASSERT_NE(KorvexSettings::GetDefaultSettings(), nullptr);

        auto& holder = Spawn("Roulette");
        notice_ = &Spawn("Nothing To Draw", &holder);
        roulette_ = holder.AddComponent<LevelSortManager>();
        // Set before any frame is stepped, so the notice is in place when the roulette looks for
        // levels.
        roulette_->emptyNotice = notice_->RefTo();
    }
    void TearDown() override {
        FrontendScreenFixture::TearDown();
        // The content root is not part of the fixture and would stay on the temporary folder for
        // the tests that follow.
        engine::Content::SetRoot(KORVEX_CONTENT_DIR);
    }

    std::filesystem::path root_;
    engine::GameObject* notice_ = nullptr;
    LevelSortManager* roulette_ = nullptr;
};

TEST_F(RouletteOverFixture, WithNoLevelItSaysSoAndStartsNothing) {
    engine().StepFrames(6 * 60);
    EXPECT_TRUE(roulette_->availableLevels.empty());
    EXPECT_TRUE(notice_->activeSelf());
    EXPECT_FALSE(roulette_->selected);
    EXPECT_EQ(LevelHandOver::WorldIndex(), -7);
    EXPECT_EQ(engine::Preferences::Get().GetInt(LevelSortManager::kPicksKey), 0);
}

TEST_F(RouletteOverFixture, WithOneLevelEveryCardShowsItAndItStarts) {
    // The settings here have no free level, so this item makes beta_one the one candidate.
    Save().AddItemToInventory("beta_one", 1);
    // A short strip: it lands on card 2, and still shows the two groups after its own.
    roulette_->positionFactor = 800;
    engine().StepFrames(1);
    ASSERT_EQ(roulette_->availableLevels.size(), 1u);
    EXPECT_FALSE(notice_->activeSelf());
    EXPECT_EQ(roulette_->LandingCard(), 2);
    // Card 2 is in group 0, so the second group after it is group 2, which ends at card 2 * 4 + 3
    // = 11.
    for (int card = -5; card <= 11; ++card) EXPECT_NE(roulette_->LevelOfCard(card), nullptr) << card;
    for (auto& [card, level] : roulette_->randomizedLevels) EXPECT_EQ(level, 0) << card;
    EXPECT_TRUE(WaitForScene("one")) << "levels/beta/one.scene.json";
    EXPECT_EQ(LevelHandOver::WorldIndex(), 1);
    EXPECT_EQ(LevelHandOver::LevelIndex(), 0);
}

}  // namespace
}  // namespace korvex::test
