#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/anim/Curve.h"
#include "engine/audio/AudioClip.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/particles/FloatCurveField.h"
#include "persistence/settings/DictCollections.h"

namespace engine {
class Transform;
}

namespace VelmorLib::Audio {

/// Plays the effects of the settings' sound library by name, flat or attenuated by the
/// distance from the main camera. Process-wide: the first one is kept across scenes and later
/// copies destroy themselves. Every effect goes to the engine's effects group as an overlapping
/// one-shot; that group's volume is the effects channel (UpdateVolume).
class SoundManager : public engine::Component {
public:
    static engine::Ref<SoundManager>& Instance();

    /// Gain by distance from the camera, the distance divided by falloffScale (so 1 is
    /// falloffScale units away); past the last key the last value holds.
    engine::FloatCurve falloff3D = engine::FloatCurve::Linear(0, 1, 1, 0);
    /// Level units that map to 1 on falloff3D's axis.
    float falloffScale = 20;
    ENGINE_FIELDS(SoundManager, falloff3D, falloffScale)

    static void PlaySFX(std::string_view key, float volume = 1);
    static void Play3DSFX(std::string_view key, const engine::Transform& at, float volume = 1);

    /// Re-reads the four sound preferences into the effects and music volumes. Call after
    /// changing any of them.
    static void UpdateVolume();

    /// The gain Play3DSFX gives a point at `distance` units from the camera, before the caller's volume.
    float GainAtDistance(float distance) const;

    /// The library entry for `key`, or null when absent (nothing logged).
    static const korvex::ClipData* Find(std::string_view key);
    /// The effects library in use: the settings' `sounds` unless replaced.
    static const korvex::StringClipDict* Library();
    /// Plays from `library` instead of the settings' (tests, tools); null goes back. The
    /// library must outlive its use.
    static void SetLibrary(const korvex::StringClipDict* library);

    /// The clip of a library entry, loaded once per address and shared (null when it has none
    /// or it cannot be read; the reason is logged once).
    static engine::ClipHandle ClipOf(const korvex::ClipData& entry);

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    void Play(std::string_view key, float volume);

    // Warnings go out once per name: footsteps ask dozens of times a second.
    std::set<std::string, std::less<>> reported_;

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

/// Plays an effect by name from buttons and animation events: `Play` plays `key`.
class PlaySFX : public engine::Component {
public:
    std::string key;
    ENGINE_FIELDS(PlaySFX, key)
    ENGINE_METHODS(PlaySFX, Play)

    void Play() { Play(key); }
    void Play(std::string_view effect) { SoundManager::PlaySFX(effect); }
};

/// The same for content that names the effect `soundId`: `PlaySound`.
class SoundActions : public engine::Component {
public:
    std::string soundId;
    ENGINE_FIELDS(SoundActions, soundId)
    ENGINE_METHODS(SoundActions, PlaySound)

    void PlaySound() { PlaySound(soundId); }
    void PlaySound(std::string_view effect) { SoundManager::PlaySFX(effect); }
};

}  // namespace VelmorLib::Audio
