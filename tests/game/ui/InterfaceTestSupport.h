#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GameRegistration.h"
#include "engine/audio/AudioClip.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/UiRegistration.h"
#include "support/SilentWav.h"
#include "ui/audio/InterfaceAudioAndTransitions.h"
#include "ui/audio/SoundPreferences.h"

namespace korvex::test {

/// The engine's, the race's and the interface's component types, registered once per process
/// whoever registers first.
inline void RegisterInterfaceTypes() {
    static const bool registered = [] {
        (void)InitEngineModules();
        auto& registry = engine::ComponentRegistry::Get();
        if (!registry.Find("Canvas")) engine::RegisterUiComponents(registry);
        if (!registry.Find("SoundManager")) RegisterInterfaceAudioAndTransitions(registry);
        return true;
    }();
    (void)registered;
}

/// Writes `text` to `path`, making its folders.
inline void WriteContent(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

/// SilentWav written to `path`, its folders made.
inline void WriteSilentWav(const std::filesystem::path& path, std::int64_t frames, int sampleRate = 8000) {
    const std::vector<std::uint8_t> b = SilentWav(frames, sampleRate);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

/// The process-wide preference store is shared by every test: each starts and ends without the
/// sound settings, so they read their defaults.
inline void ClearSoundPreferences() {
    using Prefs = VelmorLib::Audio::SoundPreferences;
    engine::Preferences& prefs = engine::Preferences::Get();
    for (auto key : {Prefs::kSFXMute, Prefs::kSFXVolume, Prefs::kBGMMute, Prefs::kBGMVolume})
        prefs.DeleteKey(key);
    if (!prefs.IsDirty() || prefs.Path().empty()) return;
    // The store lives on the first test's temp folder, gone by now; written there and removed
    // again, it has nothing left to save (and fail to save) at exit.
    std::filesystem::path folder = prefs.Path().parent_path();
    bool made = std::filesystem::create_directories(folder);
    prefs.Save();
    std::error_code ignored;
    if (made)
        std::filesystem::remove_all(folder, ignored);
    else
        std::filesystem::remove(prefs.Path(), ignored);
}

}  // namespace korvex::test
