/*
 * Keeps one current clip sounding on the engine's music stream. A scene's music changer loads a
 * clip by address and hands it to the manager, whose frame step reapplies the volume preference
 * and restarts the clip when the stream is neither playing nor paused. Buffering saves the clip
 * and its position so that other music can play in between.
 */
#include "ui/audio/OSTManager.h"

#include <cmath>
#include <cstdint>

#include "engine/audio/Audio.h"
#include "engine/core/Context.h"
#include "engine/core/Singleton.h"
#include "ui/audio/SoundManager.h"
#include "ui/audio/SoundPreferences.h"

namespace VelmorLib::Audio {

struct OSTManager::Statics {
    engine::Ref<OSTManager> Instance;
};

auto OSTManager::Instance() -> engine::Ref<OSTManager>& {
    return engine::EngineState<Statics>().Instance;
}

void OSTManager::OnCreate() {
    // An instance that fails the claim stops here and leaves the volume alone.
    if (!engine::ClaimSingleton(Instance(), *this)) return;
    engine::Audio::SetMusicVolume(SoundPreferences::MusicVolume());
}

void OSTManager::OnFrame() {
    engine::Audio::SetMusicVolume(SoundPreferences::MusicVolume());
    if (clip_ && !engine::Audio::IsMusicPlaying() && !engine::Audio::IsMusicPaused()) Start();
}

void OSTManager::Start() {
    engine::Audio::PlayMusic(clip_, loop_);
}

void OSTManager::PlayClip(const engine::ClipHandle& clip) {
    if (!clip || clip == clip_) return;
    clip_ = clip;
    Start();
}

void OSTManager::BufferOST() {
    bufferedClip = clip_;
    // The stream position counts frames, so 88200 at a 44100 rate is stored as 2 seconds.
    bufferedPosition =
        clip_ ? static_cast<float>(engine::Audio::MusicPosition()) / clip_->sampleRate() : 0.0f;
}

void OSTManager::UnbufferOST() {
    if (!bufferedClip) return;
    clip_ = bufferedClip;
    // Starting directly skips PlayClip's same-clip check, so the jump back also works within the
    // current clip. The seek has to follow, because a start begins at the beginning.
    Start();
    engine::Audio::SeekMusic(static_cast<std::int64_t>(std::llround(bufferedPosition * clip_->sampleRate())));
}

bool OSTManager::IsPlaying() const {
    return engine::Audio::IsMusicPlaying();
}

bool OSTManager::IsOnFirstSample() const {
    return engine::Audio::MusicPosition() == 0;
}

bool OSTManager::IsOnLastSample() const {
    if (!clip_) return false;
    // A clip that ran out is no longer the engine's current music: it stands at its end.
    if (engine::Audio::CurrentMusic() != clip_) return true;
    return engine::Audio::MusicPosition() >= clip_->frameCount();
}

engine::ClipHandle OSTManager::LoadClip(const korvex::ClipAddress& address) {
    // Wrapping the address in a library entry lets music share the SoundManager's clip cache.
    korvex::ClipData entry;
    entry.audioClip = address;
    return SoundManager::ClipOf(entry);
}

void OSTMusicChanger::OnStart() {
    if (OSTManager* player = OSTManager::Instance().Get())
        player->PlayClip(OSTManager::LoadClip(musicToChange));
}

}  // namespace VelmorLib::Audio
