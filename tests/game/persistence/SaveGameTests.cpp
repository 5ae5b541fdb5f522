/*
 * Exercises the save record in memory: balance arithmetic, inventory stacks, bundles, the matrix
 * of worlds and levels, and the string dictionaries. Tests mostly run tables of cases, building a
 * new record for a case so that nothing carries over. Many write public fields directly to reach
 * states the methods would not leave, then call a method and compare the fields. Such writes do
 * not mark the inventory dirty, so duplicate stacks remain until something asks for compaction.
 * The bundle lookup is shared static state of KorvexSave, so its fixture installs it before a test
 * and clears it afterwards.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "game/persistence/SaveSamples.h"
#include "persistence/save/KorvexSave.h"

namespace korvex::test {
namespace {

using Stacks = std::vector<InventoryItem>;

// ---- currency ----

struct CurrencyCase {
    int start;
    int add;
    int expected;
};

// A sum outside the int range stops at the nearer limit: INT_MAX - 1 plus 5 gives INT_MAX. The
// last case has extreme operands but a sum that fits, INT_MAX + INT_MIN = -1, so clamping must
// depend on the result and not on the operands. Negative balances are allowed.
TEST(SaveGameCurrency, AddSaturatesInsteadOfWrapping) {
    const CurrencyCase cases[] = {
        {0, 5, 5},
        {5, -3, 2},
        {0, -5, -5},
        {INT_MAX - 1, 5, INT_MAX},
        {INT_MIN + 1, -5, INT_MIN},
        {INT_MAX, INT_MIN, -1},
    };
    for (const CurrencyCase& c : cases) {
        SaveGame save;
        save.currency = c.start;
        save.AddToDefaultCurrency(c.add);
        EXPECT_EQ(save.GetDefaultCurrencyAmount(), c.expected) << c.start << " + " << c.add;
    }
}

struct SpendCase {
    int start;
    int amount;
    bool spent;
    int after;
};

// A spend succeeds when the amount is not negative and the balance covers it, so 5 out of 5 leaves
// 0 and an amount of 0 succeeds without a change. A negative amount is refused, or spending -1
// would raise the balance. The INT_MIN cases catch a check that subtracts or negates before it
// compares, since either would overflow.
TEST(SaveGameCurrency, SpendOnlyWhenCovered) {
    const SpendCase cases[] = {
        {5, 6, false, 5},
        {5, 5, true, 0},
        {5, 0, true, 5},
        {5, -1, false, 5},
        {INT_MIN, 1, false, INT_MIN},
        {0, INT_MIN, false, 0},
    };
    for (const SpendCase& c : cases) {
        SaveGame save;
        save.currency = c.start;
        EXPECT_EQ(save.SpendDefaultCurrency(c.amount), c.spent) << c.start << " - " << c.amount;
        EXPECT_EQ(save.currency, c.after) << c.start << " - " << c.amount;
    }
}

// ---- inventory ----

struct Step {
    // Dirty marks the inventory for compaction without running it; a later Search, or an Add of a
    // new id, does the merging.
    enum Op { Add, Consume, Dirty, Search } op;
    std::string id;
    // Read by Add alone, so the other steps leave it out.
    int amount = 0;
};

struct InventoryCase {
    const char* name;
    Stacks start;
    std::vector<Step> steps;
    Stacks expected;
};

// Compaction merges stacks of one id at its first position, clamps the sum and drops results of
// zero or less: b1, a1, b2 becomes b3, a1. A consume that finds its item compacts at once, while a
// positive add to an existing id changes just the first stack, so a2, a3 plus 1 becomes a3, a3.
TEST(SaveGameInventory, StacksFollowTheRules) {
    const InventoryCase cases[] = {
        {"add to empty appends", {}, {{Step::Add, "a", 2}}, {{"a", 2}}},
        {"add goes to the first stack without compacting",
         {{"a", 2}, {"a", 3}},
         {{Step::Add, "a", 1}},
         {{"a", 3}, {"a", 3}}},
        {"a zero add of a new id stays until compaction", {}, {{Step::Add, "a", 0}}, {{"a", 0}}},
        {"a negative add floors at zero and drops the stack",
         {{"b", 1}, {"a", 2}},
         {{Step::Add, "a", -5}},
         {{"b", 1}}},
        {"a negative add of a missing id does nothing", {}, {{Step::Add, "a", -1}}, {}},
        {"adds saturate", {{"a", INT_MAX - 1}}, {{Step::Add, "a", 5}}, {{"a", INT_MAX}}},
        {"consuming the last unit removes the stack", {{"a", 1}}, {{Step::Consume, "a"}}, {}},
        {"consume takes from the first stack that has any",
         {{"a", 0}, {"a", 2}},
         {{Step::Consume, "a"}},
         {{"a", 1}}},
        {"consuming an absent id changes nothing", {{"a", 2}}, {{Step::Consume, "b"}}, {{"a", 2}}},
        {"a consume compacts the whole list",
         {{"a", 2}, {"b", 1}, {"a", 3}},
         {{Step::Consume, "b"}},
         {{"a", 5}}},
        {"compaction keeps ids in order of first appearance",
         {{"b", 1}, {"a", 1}, {"b", 2}},
         {{Step::Dirty}, {Step::Search, "a"}},
         {{"b", 3}, {"a", 1}}},
        {"a new id compacts what was pending",
         {{"a", 2}, {"a", 3}},
         {{Step::Dirty}, {Step::Add, "b", 1}},
         {{"a", 5}, {"b", 1}}},
        {"compaction drops sums of zero or less",
         {{"a", 2}, {"a", -2}, {"c", -1}},
         {{Step::Dirty}, {Step::Search, "x"}},
         {}},
        {"compaction saturates the sum",
         {{"a", INT_MAX}, {"a", 5}},
         {{Step::Dirty}, {Step::Search, "a"}},
         {{"a", INT_MAX}}},
    };
    for (const InventoryCase& c : cases) {
        SaveGame save;
        // Assigning the field leaves the record clean, so duplicates in the start list survive
        // until a step compacts them.
        save.inventory = c.start;
        for (const Step& s : c.steps) {
            switch (s.op) {
                case Step::Add:
                    save.AddItemToInventory(s.id, s.amount);
                    break;
                case Step::Consume:
                    save.ConsumeItemInInventory(s.id);
                    break;
                case Step::Dirty:
                    save.SetDirty();
                    break;
                case Step::Search:
                    // The result is dropped on purpose: the step is here because a search on a
                    // dirty record compacts the list.
                    save.SearchItem(s.id);
                    break;
            }
        }
        // Compares the raw list, because reading through a getter could compact it first and hide
        // the order and the duplicates.
        EXPECT_EQ(save.inventory, c.expected) << c.name;
    }
}

// On a clean record a read returns the first stack's amount, 2, and leaves both stacks in place.
// After SetDirty the same read merges them into 2 + 3 = 5 and clears the flag. Code that writes
// the list directly must therefore call SetDirty if totals are to be right.
TEST(SaveGameInventory, DuplicateStacksReportTheFirstUntilCompacted) {
    SaveGame save;
    save.inventory = {{"hat", 2}, {"hat", 3}};
    EXPECT_EQ(save.GetItemAmount("hat"), 2);
    EXPECT_EQ(save.inventory.size(), 2u);
    save.SetDirty();
    EXPECT_EQ(save.GetItemAmount("hat"), 5);
    EXPECT_EQ(save.inventory, (Stacks{{"hat", 5}}));
    EXPECT_FALSE(save.IsDirty());
    // An absent id gives a null pointer here, which callers must check, while GetItemAmount turns
    // the same case into 0.
    EXPECT_EQ(save.SearchItem("cap"), nullptr);
    EXPECT_EQ(save.GetItemAmount("cap"), 0);
}

// Installs a lookup backed by the fixture's own map. The lambda captures this, so TearDown has to
// remove it before the fixture object is destroyed; otherwise a later test would call into a dead
// object.
class SaveGameBundles : public ::testing::Test {
protected:
    void SetUp() override {
        KorvexSave::SetBundleLookup([this](std::string_view id) -> const std::vector<InventoryItem>* {
            auto it = bundles_.find(std::string(id));
            // Null tells the record that the id is an ordinary item. The pointer leads into the
            // map, so it is valid while that entry exists.
            return it == bundles_.end() ? nullptr : &it->second;
        });
    }
    void TearDown() override { KorvexSave::SetBundleLookup({}); }

    // The second bundle lists the same item twice, to show that repeated entries add up.
    std::map<std::string, std::vector<InventoryItem>> bundles_ = {
        {"starter", {{"hat", 1}, {"boost", 2}}},
        {"refill", {{"boost", 1}, {"boost", 1}}},
    };
};

// Item amounts are multiplied by the number of bundles: two starters give hat 1 * 2 = 2 and boost
// 2 * 2 = 4, and three refills give 3 + 3 = 6 boosts in one stack. The product is clamped, so
// INT_MAX starters must not overflow on 2 * INT_MAX. Zero or negative amounts add nothing, and an
// id without a bundle is stored as itself.
TEST_F(SaveGameBundles, ABundleAddsItsItemsAmountTimes) {
    struct Case {
        const char* id;
        int amount;
        Stacks expected;
    };
    const Case cases[] = {
        {"starter", 2, {{"hat", 2}, {"boost", 4}}},
        {"starter", 0, {}},
        {"starter", -3, {}},
        {"refill", 3, {{"boost", 6}}},
        {"boost", 3, {{"boost", 3}}},
        {"starter", INT_MAX, {{"hat", INT_MAX}, {"boost", INT_MAX}}},
    };
    for (const Case& c : cases) {
        KorvexSave save;
        save.AddItemToInventory(c.id, c.amount);
        EXPECT_EQ(save.inventory, c.expected) << c.id << " x" << c.amount;
        // The bundle id must not be left behind as an item next to its contents.
        EXPECT_FALSE(save.HasItemInInventory("starter"));
    }
}

TEST_F(SaveGameBundles, WithoutALookupNoIdIsABundle) {
    // Removes the lookup that SetUp installed, so the same id that was a bundle above is now
    // stored as a plain item.
    KorvexSave::SetBundleLookup({});
    KorvexSave save;
    save.AddItemToInventory("starter", 1);
    EXPECT_TRUE(save.HasItemInInventory("starter"));
    EXPECT_FALSE(save.HasItemInInventory("hat"));
}

// ---- level matrix ----

// Level counts per world; -1 marks an absent matrix.
std::vector<int> Shape(const SaveGame& save) {
    // Keeps an absent matrix apart from one that exists but has no worlds, which gives an empty
    // list.
    if (!save.levels) return {-1};
    std::vector<int> shape;
    for (const auto& world : save.levels->levels) shape.push_back(static_cast<int>(world.list.size()));
    return shape;
}

// The inverse of Shape for a matrix that exists: {2, 0} gives two worlds, the second without
// levels, and {} gives a present matrix without worlds. The levels are default ones, so even level
// (0, 0) is stored as locked.
SaveGame WithShape(const std::vector<int>& shape) {
    SaveGame save;
    save.levels.emplace();
    for (size_t w = 0; w < shape.size(); ++w) {
        save.levels->AddWorld();
        for (int l = 0; l < shape[w]; ++l) save.levels->AddLevel(static_cast<int>(w), LevelData{});
    }
    return save;
}

// An absent matrix becomes one world with one unlocked level. A matrix that is present but empty
// counts as data and stays empty.
TEST(SaveGameMatrix, InitializeFillsOnlyWhatIsAbsent) {
    SaveGame fresh;
    fresh.Initialize();
    ASSERT_EQ(Shape(fresh), (std::vector<int>{1}));
    EXPECT_TRUE(fresh.levels->GetLevel(0, 0).unlocked);
    EXPECT_TRUE(fresh.inventory.empty());
    EXPECT_EQ(fresh.currency, 0);

    SaveGame empty = WithShape({});
    empty.Initialize();
    EXPECT_EQ(Shape(empty), (std::vector<int>{}));
}

TEST(SaveGameMatrix, FirstLevelAlwaysReadsUnlocked) {
    SaveGame save = WithShape({2});
    EXPECT_TRUE(save.GetLevelData(0, 0).unlocked);
    // Looks at the stored level after the read above, so the unlocked state must be in the matrix
    // and not just in the returned value.
    EXPECT_TRUE(save.levels->GetLevel(0, 0).unlocked);
    EXPECT_FALSE(save.GetLevelData(0, 1).unlocked);
}

// The places include one past the last level, one past the last world, negative indexes and the
// int limits. The returned reference can be written to, but the write must neither reach the
// record nor show up in the next call.
TEST(SaveGameMatrix, OutsideTheMatrixIsAFreshUnstoredLevel) {
    const std::pair<int, int> places[] = {{0, 2},      {1, 0}, {3, 5}, {-1, 0}, {0, -1}, {INT_MAX, INT_MAX},
                                          {INT_MIN, 0}};
    for (auto [w, l] : places) {
        SaveGame save = WithShape({2});
        // Makes a stored level differ from a default one, so returning a neighbour by mistake
        // would be noticed.
        save.levels->GetLevel(0, 1).finished = true;
        SaveGame before = save;
        LevelData& level = save.GetLevelData(w, l);
        EXPECT_EQ(level, LevelData{}) << w << "," << l;
        level.unlocked = true;
        EXPECT_EQ(save, before) << w << "," << l;
        EXPECT_FALSE(save.GetLevelData(w, l).unlocked) << w << "," << l;
    }
}

// Starting without a matrix, storing at (2, 3) first gives world 0 its usual single level, then
// adds an empty world 1 and a world 2 with levels 0 to 3. The result is {1, 0, 4}, and the levels
// added on the way are default ones.
TEST(SaveGameMatrix, SetLevelDataGrowsWithFreshLevels) {
    SaveGame save;
    LevelData data = Level(true, true, {true, true, false});
    save.SetLevelData(2, 3, data);
    EXPECT_EQ(Shape(save), (std::vector<int>{1, 0, 4}));
    EXPECT_EQ(save.levels->GetLevel(2, 3), data);
    EXPECT_EQ(save.levels->GetLevel(2, 0), LevelData{});

    // Negative indexes and the limits themselves are refused without growing anything, so valid
    // indexes lie below kMaxWorlds and kMaxLevelsPerWorld.
    SaveGame before = save;
    save.SetLevelData(-1, 0, data);
    save.SetLevelData(0, -1, data);
    save.SetLevelData(SaveGame::kMaxWorlds, 0, data);
    save.SetLevelData(0, SaveGame::kMaxLevelsPerWorld, data);
    EXPECT_EQ(save, before);
}

// With worlds of 3, 2 and 0 levels, (0, 2) is the last of its world and leads to (1, 0). World 2
// is empty, so (2, 0) leads to (3, 0), a place past the matrix that callers must expect. At
// INT_MAX the world number stays put instead of overflowing.
TEST(SaveGameMatrix, NextPlaceRunsThroughWorldsAndPastTheLast) {
    struct Case {
        int world, level, nworld, nlevel;
    };
    const Case cases[] = {{0, 0, 0, 1}, {0, 2, 1, 0}, {1, 0, 1, 1},
                          {1, 1, 2, 0}, {2, 0, 3, 0}, {INT_MAX, 0, INT_MAX, 0}};
    SaveGame save = WithShape({3, 2, 0});
    for (const Case& c : cases) {
        // Start values that no case expects, so an output left unwritten fails the test.
        int nworld = -9, nlevel = -9;
        save.GetNextWorldAndLevel(c.world, c.level, nworld, nlevel);
        EXPECT_EQ(nworld, c.nworld) << c.world << "," << c.level;
        EXPECT_EQ(nlevel, c.nlevel) << c.world << "," << c.level;
    }
}

TEST(SaveGameMatrix, UnlockNextLevelStopsAtTheLastWorld) {
    SaveGame save = WithShape({3, 2});
    save.UnlockNextLevel(0, 2);
    EXPECT_TRUE(save.levels->GetLevel(1, 0).unlocked);
    save.UnlockNextLevel(1, 0);
    EXPECT_TRUE(save.levels->GetLevel(1, 1).unlocked);
    SaveGame before = save;
    // Level (1, 1) ends the last world, and unlocking past it must not add a world.
    save.UnlockNextLevel(1, 1);
    EXPECT_EQ(save, before);
}

// Here the next world exists but has no levels, so the unlocked level is created in it; a missing
// world, by contrast, is not created.
TEST(SaveGameMatrix, UnlockIntoAnEmptyWorldStoresTheLevel) {
    SaveGame save = WithShape({1, 0});
    save.UnlockNextLevel(0, 0);
    EXPECT_EQ(Shape(save), (std::vector<int>{1, 1}));
    EXPECT_TRUE(save.levels->GetLevel(1, 0).unlocked);
}

// Searches from the end for a level that is unlocked and not finished. In the second case (1, 1)
// is locked, so (1, 0) wins over the earlier open level (0, 1). Level (0, 0) counts as unlocked
// even when it is stored as locked.
TEST(SaveGameMatrix, LastUnlockedLevelScansBackwards) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::pair<bool, bool>>> levels;  // (unlocked, finished)
        bool found;
        int world, level;
    };
    const Case cases[] = {
        {"every unlocked level finished", {{{true, true}, {true, true}}, {{false, false}}}, false, 0, 0},
        {"the latest open level wins",
         {{{true, true}, {true, false}}, {{true, false}, {false, false}}},
         true,
         1,
         0},
        {"level (0, 0) counts as unlocked", {{{false, false}, {false, false}}}, true, 0, 0},
    };
    for (const Case& c : cases) {
        SaveGame save;
        save.levels.emplace();
        for (size_t w = 0; w < c.levels.size(); ++w) {
            save.levels->AddWorld();
            for (auto [unlocked, finished] : c.levels[w])
                save.levels->AddLevel(static_cast<int>(w), Level(unlocked, finished, {}));
        }
        // Starting at -1 shows that both outputs are set to 0 even when nothing is found.
        int world = -1, level = -1;
        EXPECT_EQ(save.GetLastUnlockedLevel(world, level), c.found) << c.name;
        EXPECT_EQ(world, c.world) << c.name;
        EXPECT_EQ(level, c.level) << c.name;
    }
}

// A star is a true entry in a ranking: world 0 has 2 + 1 = 3, world 1 has 3, and the total is 6. A
// world outside the matrix gives 0, and -1 is such a world, not a way to ask for the total.
TEST(SaveGameMatrix, StarsAreCountedPerWorldAndInTotal) {
    SaveGame save = WithShape({2, 1});
    save.levels->GetLevel(0, 0).ranking = {true, true, false};
    save.levels->GetLevel(0, 1).ranking = {false, false, true};
    save.levels->GetLevel(1, 0).ranking = {true, true, true};
    EXPECT_EQ(save.GetTotalStarsCollected(), 6);
    EXPECT_EQ(save.GetTotalStarsCollected(0), 3);
    EXPECT_EQ(save.GetTotalStarsCollected(1), 3);
    EXPECT_EQ(save.GetTotalStarsCollected(2), 0);
    EXPECT_EQ(save.GetTotalStarsCollected(-1), 0);
}

// The content gives the least number of levels per world. Larger worlds and extra worlds in the
// save are kept, so content that gets smaller costs the player no progress.
TEST(SaveGameMatrix, SyncGrowsToTheContentAndNeverShrinks) {
    struct Case {
        const char* name;
        std::vector<int> before;
        std::vector<int> content;
        std::vector<int> after;
    };
    const Case cases[] = {
        {"a short world grows", {2}, {5}, {5}},
        {"a longer world stays", {7}, {5}, {7}},
        {"new worlds are added", {1}, {1, 3, 2}, {1, 3, 2}},
        {"worlds beyond the content stay", {2, 2, 2}, {1}, {2, 2, 2}},
        {"a world without levels is still made", {1}, {1, 0}, {1, 0}},
    };
    for (const Case& c : cases) {
        KorvexSave save;
        // WithShape returns the base class, so the cast assigns just that part and leaves the
        // KorvexSave fields at their defaults.
        static_cast<SaveGame&>(save) = WithShape(c.before);
        save.levels->GetLevel(0, 0).finished = true;
        save.SyncLevelData(c.content);
        EXPECT_EQ(Shape(save), c.after) << c.name;
        EXPECT_TRUE(save.levels->GetLevel(0, 0).finished) << c.name;
        for (size_t w = 0; w < c.after.size(); ++w) {
            // Levels from this index on were added by the sync and must be default ones. A world
            // that was not there before starts at 0: going from {1} to {1, 3, 2} checks levels 0
            // to 2 of world 1.
            int existed = w < c.before.size() ? c.before[w] : 0;
            for (int l = existed; l < c.after[w]; ++l)
                EXPECT_EQ(save.levels->GetLevel(static_cast<int>(w), l), LevelData{})
                    << c.name << " " << w << "," << l;
        }
    }
}

// ---- per-level and player data ----

TEST(SaveGameData, GetAndSetCreateAbsentDictionaries) {
    LevelData level;
    level.customData.reset();
    // Returns the fallback without storing it, yet the read itself creates the absent dictionary,
    // as the next line checks.
    EXPECT_EQ(level.GetData("Position", "10"), "10");
    EXPECT_TRUE(level.customData.has_value());
    level.SetData("Position", "3");
    level.SetData("Position", "2");
    EXPECT_EQ(level.GetData("Position", "10"), "2");

    KorvexSave save;
    // Without a fallback a missing key gives nullopt, which stays distinct from an empty string.
    EXPECT_EQ(save.GetData("DisplayName"), std::nullopt);
    EXPECT_TRUE(save.userData.has_value());
    save.SetData("nick", "a");
    save.SetData("nick", "b");
    EXPECT_EQ(save.GetData("nick", "x"), "b");
    EXPECT_EQ(save.GetData("missing", "x"), "x");
}

}  // namespace
}  // namespace korvex::test
