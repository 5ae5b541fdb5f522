/*
 * Plays effects, music and controllable sources through SDL2_mixer behind the AudioBackend
 * interface. Clips for effects and sources pass through Chunk, which caches the decoded sound, and
 * then Start, which sets a channel's volume and plays it; music has its own single stream.
 * sourceChannels_ ties a source number to its channel until StopSource, or until Advance finds it
 * finished, so Advance has to be called regularly or ended sources keep their channels.
 * OpenSdlMixerAudio starts SDL audio and the mixer, and the backend's destructor shuts both down.
 */
#include "engine/sdl/SdlMixerAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <array>
#include <map>
#include <set>
#include <string>

#include "engine/core/Math.h"
#include "engine/platform/Log.h"

namespace engine {

namespace {

// Looping sources get channels of their own so a burst of effects can never steal one.
constexpr int kSourceChannels = 16;
// Channels 0 to 15 belong to sources and 16 to 47 to one-shot effects.
constexpr int kOneShotChannels = 32;
constexpr int kChannels = kSourceChannels + kOneShotChannels;

// Maps 0..1 to the mixer's integer scale, where MIX_MAX_VOLUME is 128: 0.5 gives 64, and values
// outside the range are clamped first.
int MixVolume(float volume) {
    return static_cast<int>(std::lround(math::Clamp01(volume) * MIX_MAX_VOLUME));
}

class SdlMixerAudio : public AudioBackend {
public:
    SdlMixerAudio() {
        Mix_AllocateChannels(kChannels);
        Mix_ReserveChannels(kSourceChannels);
        baseVolume_.fill(0);
    }

    // Playback is halted before the music and chunks are freed, and those are freed before the
    // mixer closes. musicClip_ is a member, so its bytes outlive the music object that may read
    // them.
    ~SdlMixerAudio() override {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        for (auto& [clip, cached] : chunks_) Mix_FreeChunk(cached.chunk);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    std::string_view Name() const override { return "SDL2_mixer"; }

    // Channel volumes are recomputed from baseVolume_, which excludes the gain, so repeated
    // changes do not compound: a base of 0.5 gives 32 at gain 0.5 and 64 again at gain 1. Idle
    // channels are skipped because Start sets their volume when they are next used.
    void SetGains(float effects, float music) override {
        effectsGain_ = effects;
        musicGain_ = music;
        Mix_VolumeMusic(MixVolume(musicGain_));
        for (int ch = 0; ch < kChannels; ++ch)
            if (Mix_Playing(ch)) Mix_Volume(ch, MixVolume(baseVolume_[ch] * effectsGain_));
    }

    void PlayOneShot(const ClipHandle& clip, float volume) override {
        Mix_Chunk* chunk = Chunk(clip);
        if (!chunk) return;
        // The channel is picked here so its volume is set before it starts: a loud first
        // buffer would click.
        for (int ch = kSourceChannels; ch < kChannels; ++ch) {
            if (Mix_Playing(ch)) continue;
            Start(ch, chunk, volume, 0);
            return;
        }
        WarnOnce("all " + std::to_string(kOneShotChannels) + " effect channels busy; dropping effects");
    }

    void PlayMusic(const ClipHandle& clip, bool loop) override {
        StopMusic();
        auto bytes = clip->fileBytes();
        // The stream wraps the memory without copying it, and music can be read from it during
        // playback, so musicClip_ holds the clip until StopMusic. The 1 passed to the loader makes
        // SDL2_mixer close the stream itself.
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        music_ = rw ? Mix_LoadMUS_RW(rw, 1) : nullptr;
        if (!music_) {
            Log::Error("Audio: " + clip->source() +
                       ": SDL2_mixer cannot play it as music: " + Mix_GetError());
            return;
        }
        musicClip_ = clip;
        Mix_VolumeMusic(MixVolume(musicGain_));
        // Music counts plays, so 1 means once; channels count extra repeats, so PlaySource passes
        // 0 for once. In both, -1 loops forever.
        if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0) {
            Log::Error("Audio: " + clip->source() + ": " + Mix_GetError());
            StopMusic();
        }
    }

    // The clip is released last, after the music object that may read its bytes is gone. It also
    // works with nothing loaded, which PlayMusic relies on.
    void StopMusic() override {
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        music_ = nullptr;
        musicClip_.reset();
    }

    void PauseMusic() override { Mix_PauseMusic(); }
    void ResumeMusic() override { Mix_ResumeMusic(); }

    // Frames are converted to seconds at the clip's own rate: frame 88200 at 44100 Hz is 2
    // seconds. Some music formats cannot seek, which ends in a warning.
    void SeekMusic(std::int64_t frame) override {
        if (!musicClip_) return;
        double seconds = static_cast<double>(frame) / musicClip_->sampleRate();
        if (Mix_SetMusicPosition(seconds) != 0) WarnOnce(std::string("music seek failed: ") + Mix_GetError());
    }

    std::int64_t MusicPosition() const override {
        if (!music_ || !musicClip_) return 0;
        double seconds = Mix_GetMusicPosition(music_);
        // SDL2_mixer reports a negative position when the format cannot tell it; that reads as 0
        // here.
        return seconds < 0 ? 0 : static_cast<std::int64_t>(std::llround(seconds * musicClip_->sampleRate()));
    }

    MusicState Music() const override {
        // Paused music still counts as playing to Mix_PlayingMusic, so the pause is tested
        // separately.
        if (!music_ || !Mix_PlayingMusic()) return MusicState::Stopped;
        return Mix_PausedMusic() ? MusicState::Paused : MusicState::Playing;
    }

    // Playing a source that already has a channel restarts it there with the new clip. If the clip
    // cannot be decoded, whatever the source was playing goes on untouched.
    void PlaySource(int source, const ClipHandle& clip, bool loop, float volume) override {
        Mix_Chunk* chunk = Chunk(clip);
        if (!chunk) return;
        int ch = -1;
        if (auto it = sourceChannels_.find(source); it != sourceChannels_.end()) {
            ch = it->second;
            Mix_HaltChannel(ch);
        } else {
            ch = FreeSourceChannel();
            if (ch < 0) {
                WarnOnce("all " + std::to_string(kSourceChannels) +
                         " source channels busy; dropping a source");
                return;
            }
            sourceChannels_[source] = ch;
        }
        Start(ch, chunk, volume, loop ? -1 : 0);
    }

    void StopSource(int source) override {
        auto it = sourceChannels_.find(source);
        if (it == sourceChannels_.end()) return;
        Mix_HaltChannel(it->second);
        sourceChannels_.erase(it);
    }

    void SetSourceVolume(int source, float volume) override {
        auto it = sourceChannels_.find(source);
        if (it == sourceChannels_.end()) return;
        baseVolume_[it->second] = volume;
        Mix_Volume(it->second, MixVolume(volume * effectsGain_));
    }

    bool IsSourcePlaying(int source) const override {
        auto it = sourceChannels_.find(source);
        return it != sourceChannels_.end() && Mix_Playing(it->second);
    }

    void Advance(double) override {
        // Sources that ran out give their channel back.
        std::erase_if(sourceChannels_, [](const auto& entry) { return !Mix_Playing(entry.second); });
    }

private:
    // The weak pointer lets the cache notice that a clip has died without keeping it alive; the
    // chunk is owned by the cache and freed by hand.
    struct CachedChunk {
        std::weak_ptr<const AudioClip> clip;
        Mix_Chunk* chunk = nullptr;
    };

    void Start(int ch, Mix_Chunk* chunk, float volume, int loops) {
        baseVolume_[ch] = volume;
        Mix_Volume(ch, MixVolume(volume * effectsGain_));
        if (Mix_PlayChannel(ch, chunk, loops) < 0)
            WarnOnce(std::string("cannot start a channel: ") + Mix_GetError());
    }

    // Returns the lowest source channel not listed in sourceChannels_, or -1 when all 16 are held.
    // A source that has ended still counts as holding its channel until Advance removes it.
    int FreeSourceChannel() const {
        std::set<int> used;
        for (const auto& [source, ch] : sourceChannels_) used.insert(ch);
        for (int ch = 0; ch < kSourceChannels; ++ch)
            if (!used.contains(ch)) return ch;
        return -1;
    }

    // SDL converts each clip to the device format once, on first play.
    Mix_Chunk* Chunk(const ClipHandle& clip) {
        auto it = chunks_.find(clip.get());
        if (it != chunks_.end()) {
            if (!it->second.clip.expired()) return it->second.chunk;
            // A new clip at a freed clip's address: the old chunk must stop before it goes.
            for (int ch = 0; ch < kChannels; ++ch)
                if (Mix_GetChunk(ch) == it->second.chunk) Mix_HaltChannel(ch);
            Mix_FreeChunk(it->second.chunk);
            chunks_.erase(it);
        }
        auto bytes = clip->fileBytes();
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        Mix_Chunk* chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
        if (!chunk) {
            // Failures are not cached, so each play tries to decode again, but the error is logged
            // once per source name.
            if (failed_.insert(clip->source()).second)
                Log::Error("Audio: " + clip->source() + ": SDL2_mixer cannot decode it: " + Mix_GetError());
            return nullptr;
        }
        chunks_[clip.get()] = CachedChunk{clip, chunk};
        return chunk;
    }

    void WarnOnce(const std::string& text) {
        if (warned_.insert(text).second) Log::Warning("Audio: " + text);
    }

    float effectsGain_ = 1;
    float musicGain_ = 1;
    std::array<float, kChannels> baseVolume_;
    std::map<const AudioClip*, CachedChunk> chunks_;
    std::map<int, int> sourceChannels_;
    Mix_Music* music_ = nullptr;
    ClipHandle musicClip_;
    std::set<std::string> failed_;
    std::set<std::string> warned_;
};

}  // namespace

Result<std::unique_ptr<AudioBackend>> OpenSdlMixerAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return Failure(std::string("SDL audio cannot start: ") + SDL_GetError());
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        // The message is copied before the shutdown call, which could replace SDL's current error
        // text.
        std::string reason = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return Failure("SDL2_mixer cannot open an audio device: " + reason);
    }
    return std::unique_ptr<AudioBackend>(std::make_unique<SdlMixerAudio>());
}

// The earlier state is read first so the message is logged only when this call is what opened the
// device, not on repeated calls.
AudioOutput OpenSdlAudio() {
    const bool wasOpen = Audio::Output() == AudioOutput::Device;
    const AudioOutput output = Audio::OpenDevice(OpenSdlMixerAudio);
    if (!wasOpen && output == AudioOutput::Device) Log::Info("Audio: playing through SDL2_mixer");
    return output;
}

}  // namespace engine
