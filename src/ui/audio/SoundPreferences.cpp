/*
 * Reads and writes the sound settings kept in the engine's preferences. Each setter stores its
 * value before calling SoundManager::UpdateVolume, because that call reads EffectsVolume and
 * MusicVolume back from the store. Mute and volume are separate entries, so unmuting brings the
 * earlier level back.
 */
#include "ui/audio/SoundPreferences.h"

#include "engine/core/Math.h"
#include "engine/platform/Preferences.h"
#include "ui/audio/SoundManager.h"

namespace VelmorLib::Audio {

namespace {

engine::Preferences& Prefs() {
    return engine::Preferences::Get();
}

}  // namespace

bool SoundPreferences::SFXMuted() {
    // Only a stored 1 mutes; a missing entry or another number leaves effects audible.
    return Prefs().GetInt(kSFXMute, 0) == 1;
}

bool SoundPreferences::BGMMuted() {
    return Prefs().GetInt(kBGMMute, 0) == 1;
}

float SoundPreferences::EffectsVolume() {
    // Clamped on reading too, so a stored 1.5 from elsewhere still gives 1.
    return SFXMuted() ? 0.0f : engine::math::Clamp01(Prefs().GetFloat(kSFXVolume, 1));
}

float SoundPreferences::MusicVolume() {
    return BGMMuted() ? 0.0f : engine::math::Clamp01(Prefs().GetFloat(kBGMVolume, 1));
}

void SoundPreferences::SetSFXMute(bool muted) {
    Prefs().SetInt(kSFXMute, muted ? 1 : 0);
    SoundManager::UpdateVolume();
}

void SoundPreferences::SetSFXVolume(float volume) {
    Prefs().SetFloat(kSFXVolume, engine::math::Clamp01(volume));
    SoundManager::UpdateVolume();
}

void SoundPreferences::SetBGMMute(bool muted) {
    Prefs().SetInt(kBGMMute, muted ? 1 : 0);
    SoundManager::UpdateVolume();
}

void SoundPreferences::SetBGMVolume(float volume) {
    Prefs().SetFloat(kBGMVolume, engine::math::Clamp01(volume));
    SoundManager::UpdateVolume();
}

}  // namespace VelmorLib::Audio
