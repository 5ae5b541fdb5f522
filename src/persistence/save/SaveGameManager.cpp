/*
 * Registers one live manager per engine and moves its record to and from disk through SaveSystem.
 * A load runs ReadLiveRecord first, then KeepOldFormat when the record is of another class, or
 * ResetSave when nothing was read, and that path ends in SaveGame. The play time is only brought
 * up to date inside SaveGame, measured from lastTimeSaved.
 */
#include "persistence/save/SaveGameManager.h"

#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"

namespace VelmorLib::Saving {

struct SaveGameManager::Statics {
    SaveGameManager* Instance = nullptr;
};

auto SaveGameManager::Instance() -> SaveGameManager*& {
    return engine::EngineState<Statics>().Instance;
}

void SaveGameManager::OnCreate() {
    if (Instance() != nullptr && Instance() != this) {
        engine::Destroy(&gameObject());
        return;
    }
    Instance() = this;
    engine::Engine::Current().KeepAcrossScenes(gameObject());
}

void SaveGameManager::OnDestroy() {
    // A duplicate manager also goes away at some point, and the slot must then still point at the
    // first one.
    if (Instance() == this) Instance() = nullptr;
}

bool SaveGameManager::ReadLiveRecord() {
    lastLoad = SaveSystem::LoadGame(saveGame);
    if (lastLoad.state == SaveFileState::Unreadable) saveWasLost = true;
    return saveGame != nullptr;
}

void SaveGameManager::KeepOldFormat() {
    engine::Result<std::filesystem::path> copy = SaveSystem::KeepCopy("old-format");
    if (copy) {
        engine::Log::Info("the save is of an older class; kept a copy as '" + copy.value().string() + "'");
    } else {
        engine::Log::Warning("the save is of an older class and no copy could be kept: " + copy.error());
    }
}

engine::Result<void> SaveGameManager::SaveGame(std::function<void()> afterSave) {
    engine::Result<void> result = engine::Failure("there is no save record to write");
    if (saveGame) {
        float now = engine::Time::GameTime();
        saveGame->timePlayed += now - lastTimeSaved;
        // Moved forward even if the write below fails: the seconds are already in the record, so
        // the next save must not add them again. Saves at 10 s and 25 s add 15 for the second.
        lastTimeSaved = now;
        result = SaveSystem::SaveGame(*saveGame);
    } else {
        engine::Log::Error(result.error());
    }
    if (afterSave) afterSave();
    return result;
}

}  // namespace VelmorLib::Saving
