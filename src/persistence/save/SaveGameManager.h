#pragma once

#include <functional>
#include <memory>

#include "engine/content/Result.h"
#include "engine/core/Component.h"
#include "persistence/save/SaveGame.h"
#include "persistence/save/SaveSystem.h"

namespace VelmorLib::Saving {

/// Holds the one live save record of the process and writes it when asked. The first manager
/// created becomes Instance and survives scene changes; any later one destroys its own object.
class SaveGameManager : public engine::Component {
public:
    /// The live manager; null before the first and after it is gone.
    static SaveGameManager*& Instance();

    /// The live record; empty until first loaded.
    std::unique_ptr<Saving::SaveGame> saveGame;
    /// Game time in seconds at the last save.
    float lastTimeSaved = 0;
    /// The last load found save files but could read none, so a new game began; the start-up
    /// screen tells the player.
    bool saveWasLost = false;
    /// How the last load went.
    SaveLoadReport lastLoad;

    /// The live record as a T (loading it first if needed), or null when it is of another class.
    template <typename T>
    T* GetSaveGame() {
        if (!saveGame) LoadGame<T>();
        return dynamic_cast<T*>(saveGame.get());
    }

    /// Reads the save file into the live record; without a readable one, a fresh T is made and
    /// saved. `afterLoad` gets the record as a T, or null when it is of another class (an older
    /// build's), whose file is then kept as "save.dat.old-format-<UTC time>".
    template <typename T>
    void LoadGame(std::function<void(T*)> afterLoad = {}) {
        if (ReadLiveRecord()) {
            if (!dynamic_cast<T*>(saveGame.get())) KeepOldFormat();
        } else {
            ResetSave<T>();
        }
        if (afterLoad) afterLoad(dynamic_cast<T*>(saveGame.get()));
    }

    /// Replaces the live record with a fresh, initialized T and saves it.
    template <typename T>
    engine::Result<void> ResetSave(std::function<void()> afterReset = {}) {
        auto fresh = std::make_unique<T>();
        fresh->Initialize();
        saveGame = std::move(fresh);
        return SaveGame(std::move(afterReset));
    }

    /// Adds the game time since the last save to the play time and writes the live record.
    /// `afterSave` runs either way; the result says whether the file was written.
    engine::Result<void> SaveGame(std::function<void()> afterSave = {});

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    bool ReadLiveRecord();
    void KeepOldFormat();

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

}  // namespace VelmorLib::Saving
