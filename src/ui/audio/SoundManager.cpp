/*
 * Turns effect names into one-shots on the engine's effects group. The static play calls find the
 * current manager and do nothing without one; the manager looks the name up in the library, gets
 * the clip from a cache keyed by path and multiplies the entry's volume by the caller's.
 * Positional calls first scale that volume by the distance to the main camera.
 */
#include "ui/audio/SoundManager.h"

#include <filesystem>
#include <map>
#include <mutex>

#include "engine/audio/Audio.h"
#include "engine/camera/Camera.h"
#include "engine/content/Content.h"
#include "engine/core/Context.h"
#include "engine/core/Singleton.h"
#include "engine/core/Transform.h"
#include "engine/platform/Log.h"
#include "persistence/settings/KorvexSettings.h"
#include "ui/audio/SoundPreferences.h"

namespace VelmorLib::Audio {

struct SoundManager::Statics {
    engine::Ref<SoundManager> Instance;
};

auto SoundManager::Instance() -> engine::Ref<SoundManager>& {
    return engine::EngineState<Statics>().Instance;
}

namespace {

// Null selects the settings' library. The pointer owns nothing and is shared by the whole process,
// whereas the manager reference is kept per engine.
const korvex::StringClipDict* g_library = nullptr;

}  // namespace

void SoundManager::PlaySFX(std::string_view key, float volume) {
    if (SoundManager* manager = Instance().Get()) manager->Play(key, volume);
}

void SoundManager::Play3DSFX(std::string_view key, const engine::Transform& at, float volume) {
    SoundManager* manager = Instance().Get();
    if (!manager) return;
    // Without a camera there is no listener to be far from: the sound plays as if at it.
    float distance = 0;
    if (engine::Camera* camera = engine::Camera::Main())
        distance = engine::Vec2::Distance(camera->transform().position2D(), at.position2D());
    manager->Play(key, manager->GainAtDistance(distance) * volume);
}

// With the default curve and scale, 5 units away gives 5 / 20 = 0.25 and a gain of 0.75; from 20
// units on the gain is 0.
float SoundManager::GainAtDistance(float distance) const {
    // A scale of 0 would divide by zero; it means "no falloff room", so everything is past the end.
    float x = falloffScale > 0 ? distance / falloffScale : (distance > 0 ? 1e9f : 0.0f);
    return falloff3D.Evaluate(x);
}

void SoundManager::UpdateVolume() {
    engine::Audio::SetEffectsVolume(SoundPreferences::EffectsVolume());
    engine::Audio::SetMusicVolume(SoundPreferences::MusicVolume());
}

const korvex::StringClipDict* SoundManager::Library() {
    if (g_library) return g_library;
    const korvex::KorvexSettings* settings = korvex::KorvexSettings::GetDefaultSettings();
    return settings ? &settings->sounds : nullptr;
}

void SoundManager::SetLibrary(const korvex::StringClipDict* library) {
    g_library = library;
}

const korvex::ClipData* SoundManager::Find(std::string_view key) {
    const korvex::StringClipDict* library = Library();
    return library ? library->Find(key) : nullptr;
}

engine::ClipHandle SoundManager::ClipOf(const korvex::ClipData& entry) {
    if (entry.audioClip.empty()) return nullptr;
    // Failures are kept too, so a missing file is read (and reported) once, not per footstep.
    // Shared by the engines of every thread, so loads are taken one at a time.
    static std::mutex mutex;
    static std::map<std::string, engine::ClipHandle, std::less<>> clips;
    // Normalizing the path makes different spellings of one address, such as "a/./b.wav" and
    // "a/b.wav", share a cache entry.
    std::string path = (engine::Content::Root() / entry.audioClip).lexically_normal().string();
    // Held through the load as well as the lookup, so two threads asking for the same new clip
    // cannot both load it.
    std::lock_guard lock(mutex);
    if (auto it = clips.find(path); it != clips.end()) return it->second;
    auto loaded = engine::Audio::LoadClip(path);
    if (!loaded) engine::Log::Error("SoundManager: " + loaded.error());
    engine::ClipHandle clip = loaded ? loaded.value() : nullptr;
    clips.emplace(std::move(path), clip);
    return clip;
}

void SoundManager::Play(std::string_view key, float volume) {
    const korvex::ClipData* entry = Find(key);
    if (!entry) {
        // The insertion succeeds only the first time a name is seen. Both warnings share this set,
        // so a name reported here is not reported again for a null clip.
        if (reported_.emplace(key).second)
            engine::Log::Warning("Trying to play SFX " + std::string(key) + " that is not registered");
        return;
    }
    // A disabled entry is silent by choice: no warning, and its clip is not loaded from here.
    if (!entry->enabled) return;
    engine::ClipHandle clip = ClipOf(*entry);
    if (!clip) {
        if (reported_.emplace(key).second)
            engine::Log::Warning("Trying to play SFX " + std::string(key) + " that has AudioClip null");
        return;
    }
    engine::Audio::PlayOneShot(clip, entry->volume * volume);
}

void SoundManager::OnCreate() {
    engine::ClaimSingleton(Instance(), *this);
}

void SoundManager::OnStart() {
    UpdateVolume();
}

}  // namespace VelmorLib::Audio
