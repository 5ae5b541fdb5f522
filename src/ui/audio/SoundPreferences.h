#pragma once

#include <string_view>

namespace VelmorLib::Audio {

/// The four stored sound settings. The settings popup writes them; the managers read them, and
/// whoever writes one calls SoundManager::UpdateVolume() so it is heard at once.
struct SoundPreferences {
    static constexpr std::string_view kSFXMute = "SFXMute";
    static constexpr std::string_view kSFXVolume = "SFXVolume";
    static constexpr std::string_view kBGMMute = "BGMMute";
    static constexpr std::string_view kBGMVolume = "BGMVolume";

    /// 0 while "SFXMute" is 1, else "SFXVolume" (default 1).
    static float EffectsVolume();
    /// 0 while "BGMMute" is 1, else "BGMVolume" (default 1).
    static float MusicVolume();

    static bool SFXMuted();
    static bool BGMMuted();

    /// Store the setting (an int 0/1 for mutes, a float clamped to 0..1 for volumes) and apply it.
    static void SetSFXMute(bool muted);
    static void SetSFXVolume(float volume);
    static void SetBGMMute(bool muted);
    static void SetBGMVolume(float volume);
};

}  // namespace VelmorLib::Audio
