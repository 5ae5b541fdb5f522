/*
 * Routes the game's sound calls to a single replaceable back end, starting with a recorder that
 * makes no sound. Volumes, mute, the clip cache and the current music clip live in one
 * process-wide state, so the volumes and the cache survive a change of back end. Volume and mute
 * changes are combined into two group gains and pushed to the back end, which multiplies them into
 * each sound's own volume. Play, stop and pause calls are filtered here first.
 */
#include "engine/audio/Audio.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/RecordingAudio.h"
#include "engine/content/Content.h"
#include "engine/core/Math.h"
#include "engine/platform/Log.h"

namespace engine {

namespace {

struct AudioState {
    std::unique_ptr<AudioBackend> backend = std::make_unique<RecordingAudio>();
    AudioOutput output = AudioOutput::Recording;
    float master = 1;
    float effects = 1;
    float music = 1;
    bool muted = false;
    // Kept here because the back end reports only a music state, not which clip it plays.
    ClipHandle musicClip;
    // Holds a share of each loaded clip, so clips stay in memory until Reset.
    std::map<std::string, ClipHandle, std::less<>> clips;
    std::set<std::string, std::less<>> reportedSounds;
};

// Never destroyed: a device closed by a static destructor could outlive SDL itself. The
// game closes audio explicitly at shutdown.
AudioState& State() {
    static AudioState* state = new AudioState();
    return *state;
}

AudioBackend& Backend() {
    return *State().backend;
}

float EffectsGain() {
    const AudioState& s = State();
    return s.muted ? 0.0f : s.master * s.effects;
}

float MusicGain() {
    const AudioState& s = State();
    return s.muted ? 0.0f : s.master * s.music;
}

void PushGains() {
    Backend().SetGains(EffectsGain(), MusicGain());
}

// Back end and output change together; Recording relies on that pairing for its cast. The new back
// end knows nothing of the old music or gains, so the clip is dropped and the gains are sent
// again.
void Replace(std::unique_ptr<AudioBackend> backend, AudioOutput output) {
    AudioState& s = State();
    s.backend = std::move(backend);
    s.output = output;
    s.musicClip.reset();
    PushGains();
}

bool HasMusic() {
    return Backend().Music() != MusicState::Stopped;
}

}  // namespace

AudioOutput Audio::OpenDevice(const std::function<Result<std::unique_ptr<AudioBackend>>()>& open) {
    if (State().output == AudioOutput::Device) return AudioOutput::Device;
    auto device = open();
    if (!device) {
        Log::Warning("Audio: " + device.error() + "; sound goes to the recorder instead");
        return AudioOutput::Recording;
    }
    Replace(std::move(device).value(), AudioOutput::Device);
    return AudioOutput::Device;
}

AudioOutput Audio::Output() {
    return State().output;
}

void Audio::Close() {
    Replace(std::make_unique<RecordingAudio>(), AudioOutput::Recording);
}

RecordingAudio* Audio::Recording() {
    return State().output == AudioOutput::Recording ? static_cast<RecordingAudio*>(State().backend.get())
                                                    : nullptr;
}

Result<ClipHandle> Audio::LoadClip(const std::filesystem::path& path) {
    AudioState& s = State();
    // Normalising is purely textual: "sounds/x/../a.wav" and "sounds/a.wav" share one entry, but
    // links are not resolved.
    std::string key = path.lexically_normal().string();
    if (auto it = s.clips.find(key); it != s.clips.end()) return it->second;
    auto clip = AudioClip::Load(path);
    // Failures are not cached, so a later call tries the file again.
    if (!clip) return clip;
    s.clips.emplace(key, clip.value());
    return clip;
}

ClipHandle Audio::LoadSound(std::string_view name) {
    auto clip = LoadClip(Content::Root() / "sounds" / (std::string(name) + ".wav"));
    if (clip) return clip.value();
    // The insert succeeds only the first time a name fails, which limits the log to one line per
    // name until Reset.
    if (State().reportedSounds.insert(std::string(name)).second) Log::Error("Audio: " + clip.error());
    return nullptr;
}

void Audio::PlayOneShot(const ClipHandle& clip, float volume) {
    volume = math::Clamp01(volume);
    // The gain only decides whether to play. With volume, master and effects all 0.5 the product
    // is 0.125, yet 0.5 is passed on, since the back end applies the gain itself.
    if (!clip || volume * EffectsGain() <= 0) return;
    Backend().PlayOneShot(clip, volume);
}

// No silence check, unlike one-shots: music started while muted must run to be heard on unmute. A
// null clip leaves the current music playing.
void Audio::PlayMusic(const ClipHandle& clip, bool loop) {
    if (!clip) return;
    Backend().PlayMusic(clip, loop);
    State().musicClip = clip;
}

void Audio::PauseMusic() {
    if (Backend().Music() == MusicState::Playing) Backend().PauseMusic();
}

void Audio::ResumeMusic() {
    if (Backend().Music() == MusicState::Paused) Backend().ResumeMusic();
}

void Audio::StopMusic() {
    if (HasMusic()) Backend().StopMusic();
    State().musicClip.reset();
}

void Audio::SeekMusic(std::int64_t sample) {
    ClipHandle clip = CurrentMusic();
    if (!clip) return;
    // The last valid sample is frameCount - 1: in a 100-sample clip, 250 becomes 99 and -5 becomes
    // 0.
    Backend().SeekMusic(std::clamp<std::int64_t>(sample, 0, clip->frameCount() - 1));
}

std::int64_t Audio::MusicPosition() {
    return HasMusic() ? Backend().MusicPosition() : 0;
}

bool Audio::IsMusicPlaying() {
    return Backend().Music() == MusicState::Playing;
}

bool Audio::IsMusicPaused() {
    return Backend().Music() == MusicState::Paused;
}

ClipHandle Audio::CurrentMusic() {
    // Music that ran out on its own is over too.
    if (!HasMusic()) State().musicClip.reset();
    return State().musicClip;
}

void Audio::SetMasterVolume(float volume) {
    State().master = math::Clamp01(volume);
    PushGains();
}
float Audio::MasterVolume() {
    return State().master;
}

void Audio::SetEffectsVolume(float volume) {
    State().effects = math::Clamp01(volume);
    PushGains();
}
float Audio::EffectsVolume() {
    return State().effects;
}

void Audio::SetMusicVolume(float volume) {
    State().music = math::Clamp01(volume);
    PushGains();
}
float Audio::MusicVolume() {
    return State().music;
}

void Audio::SetMuted(bool muted) {
    // The three volumes stay untouched, so unmuting restores them.
    State().muted = muted;
    PushGains();
}
bool Audio::IsMuted() {
    return State().muted;
}

void Audio::Advance(double realSeconds) {
    Backend().Advance(realSeconds);
}

void Audio::Reset() {
    AudioState& s = State();
    // Defaults are set before Replace, which pushes the gains computed from them.
    s.master = s.effects = s.music = 1;
    s.muted = false;
    s.clips.clear();
    s.reportedSounds.clear();
    Replace(std::make_unique<RecordingAudio>(), AudioOutput::Recording);
}

// Numbers start at 1, so none matches an AudioSource's initial id of 0.
int Audio::NewSourceId() {
    // Never reused, so a source left over from before a Reset or an Open cannot reach a new one.
    static int next = 0;
    return ++next;
}

void Audio::PlaySource(int source, const ClipHandle& clip, bool loop, float volume) {
    if (clip) Backend().PlaySource(source, clip, loop, math::Clamp01(volume));
}

void Audio::StopSource(int source) {
    if (Backend().IsSourcePlaying(source)) Backend().StopSource(source);
}

void Audio::SetSourceVolume(int source, float volume) {
    // A change to a source that is not playing is dropped here, so the caller must pass its volume
    // to the next PlaySource.
    if (Backend().IsSourcePlaying(source)) Backend().SetSourceVolume(source, math::Clamp01(volume));
}

bool Audio::IsSourcePlaying(int source) {
    return Backend().IsSourcePlaying(source);
}

}  // namespace engine
