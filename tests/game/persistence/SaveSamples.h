/*
 * Builds the records that the save tests share, from a single level up to a large matrix.
 * FillMonoSample sets the base class fields, and the two Mono samples wrap it in either class, so
 * both carry the same base values. The records are filled through fields as well as methods, which
 * lets them hold states such as duplicate stacks and negative amounts. Functions return a new
 * record per call, so a test can change its own copy.
 */
#pragma once

#include <string>

#include "persistence/save/KorvexSave.h"

namespace korvex::test {

using VelmorLib::Saving::ComposedLevelDataList;
using VelmorLib::Saving::InventoryItem;
using VelmorLib::Saving::LevelData;
using VelmorLib::Saving::SaveGame;
using VelmorLib::Saving::StringDictionary;

// customData keeps its default, an empty dictionary; callers that want it absent reset it
// themselves.
inline LevelData Level(bool unlocked, bool finished, std::array<bool, 3> ranking) {
    LevelData level;
    level.unlocked = unlocked;
    level.finished = finished;
    level.ranking = ranking;
    return level;
}

/// The record tests/data/save/Interchange.cs writes; keep the two the same.
inline void FillMonoSample(SaveGame& save) {
    save.currency = -1234;
    save.timePlayed = 5025.25f;
    save.levels.emplace();
    ComposedLevelDataList& m = *save.levels;
    m.AddWorld();
    LevelData won = Level(true, true, {true, false, true});
    won.customData = StringDictionary{{"Position", "2"}, {"BestTime", "31.25"}};
    m.AddLevel(0, won);
    m.AddLevel(0, Level(true, false, {false, false, false}));
    // Two calls in a row leave world 1 without levels; the next level goes into world 2.
    m.AddWorld();
    m.AddWorld();
    LevelData bare = Level(false, false, {false, true, false});
    // An absent dictionary must stay distinct from the empty one that the second level of world 0
    // has.
    bare.customData.reset();
    m.AddLevel(2, bare);
    save.inventory = {{"boost", 3}, {"freeze", 1}, {"boost", 2}};
    // Leaves the two boost stacks, 3 and 2, waiting to be merged. Reading an item amount would
    // compact them to 5 and clear the flag, and the record would no longer match the C# side.
    save.SetDirty();
}

inline KorvexSave MonoSample() {
    KorvexSave save;
    FillMonoSample(save);
    save.fetchedFromCloud = true;
    save.sessionCount = 42;
    // Covers characters of two, three and four UTF-8 bytes, and a key whose value is empty.
    save.userData = StringDictionary{
        {"nick", "Zo\u00eb \U0001F3C1 \u30e9\u30f3"}, {"head_skin_equipped", "hat_07"}, {"empty", ""}};
    return save;
}

inline SaveGame MonoSampleOld() {
    SaveGame save;
    FillMonoSample(save);
    return save;
}

/// Unicode everywhere, empty and absent dictionaries, empty worlds and a large matrix.
inline KorvexSave RichRecord(int worlds = 10, int levelsPerWorld = 30, int stacks = 100) {
    KorvexSave save;
    save.currency = 2147483647;
    save.timePlayed = 0.1f;
    save.sessionCount = 7;
    save.userData = StringDictionary{{"nick", "\u00c5sa \u2603 \u0928\u092e\u0938\u094d\u0924\u0947"},
                                     {"", "empty key"},
                                     {"quote\"back\\slash", "line\nbreak\ttab\x01"},
                                     {"emoji", "\U0001F600\U0001F3CE"}};
    save.levels.emplace();
    for (int w = 0; w < worlds; ++w) {
        save.levels->AddWorld();
        for (int l = 0; l < levelsPerWorld; ++l) {
            // In world 2, levels 0 to 2 are unlocked and 0 and 1 are finished, so the matrix mixes
            // the three states.
            LevelData level = Level(l <= w, l < w, {l % 2 == 0, l % 3 == 0, l % 5 == 0});
            // The remainder by 4 picks the dictionary: 1 is absent, 2 has three entries, 0 and 3
            // stay empty. Level 6, for example, gets Position 7 and BestTime 26.5.
            if (l % 4 == 1) level.customData.reset();
            if (l % 4 == 2) {
                level.SetData("Position", std::to_string(l % 8 + 1));
                level.SetData("BestTime", std::to_string(20 + l) + ".5");
                level.SetData("n\u00f8te", "\u65e5\u672c");
            }
            save.levels->AddLevel(w, level);
        }
    }
    save.levels->AddWorld();  // a world without levels
    // The first amount is 0 * 37 - 5 = -5 and the second 32, so a negative number is covered too.
    // The ids are distinct and the record is not marked dirty.
    for (int i = 0; i < stacks; ++i) save.inventory.push_back({"item_" + std::to_string(i), i * 37 - 5});
    return save;
}

}  // namespace korvex::test
