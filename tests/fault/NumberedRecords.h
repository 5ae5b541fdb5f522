#pragma once

#include <memory>
#include <string>

#include "engine/platform/Preferences.h"
#include "persistence/save/KorvexSave.h"

namespace korvex::test {

inline constexpr const char* kPrefCounter = "counter";

// Long enough that a write takes a while and a torn one cannot pass for another number's.
inline std::string Trail(int number) {
    std::string trail;
    while (trail.size() < 4000) trail += std::to_string(number) + ';';
    return trail;
}

/// The save record with number `number`: every field that varies follows from it, so a record
/// that mixes two writes compares unequal to both.
inline std::unique_ptr<KorvexSave> NumberedSave(int number) {
    auto record = std::make_unique<KorvexSave>();
    record->Initialize();
    record->currency = number;
    record->sessionCount = number * 3 + 1;
    record->SetData("trail", Trail(number));
    return record;
}

inline int SaveNumber(const VelmorLib::Saving::SaveGame& record) {
    return record.currency;
}

inline void SetNumberedPrefs(engine::Preferences& prefs, int number) {
    prefs.SetInt(kPrefCounter, number);
    prefs.SetFloat("half", number * 0.5f);
    prefs.SetString("trail", Trail(number));
}

inline bool HasNumberedPrefs(const engine::Preferences& prefs, int number) {
    return prefs.GetInt(kPrefCounter, -1) == number && prefs.GetFloat("half", -1.f) == number * 0.5f &&
           prefs.GetString("trail") == Trail(number) && prefs.Entries().size() == 3;
}

}  // namespace korvex::test
