/*
 * Simulates playback by arithmetic and logs requests as events. Music and sources are Voices whose
 * position moves with time only in Advance, which also ends the ones that run out. Record stamps
 * each event with the simulated clock and, for music, the position at that moment, so whether a
 * method records before or after changing state matters.
 */
#include "engine/audio/RecordingAudio.h"

#include <cmath>
#include <iterator>

namespace engine {

std::string_view AudioEventKindName(AudioEvent::Kind kind) {
    switch (kind) {
        case AudioEvent::Kind::OneShot:
            return "OneShot";
        case AudioEvent::Kind::MusicStart:
            return "MusicStart";
        case AudioEvent::Kind::MusicStop:
            return "MusicStop";
        case AudioEvent::Kind::Pause:
            return "Pause";
        case AudioEvent::Kind::Resume:
            return "Resume";
        case AudioEvent::Kind::Seek:
            return "Seek";
        case AudioEvent::Kind::SourcePlay:
            return "SourcePlay";
        case AudioEvent::Kind::SourceStop:
            return "SourceStop";
    }
    return "?";
}

void RecordingAudio::Record(AudioEvent::Kind kind, const ClipHandle& clip, float volume, int source,
                            bool loop) {
    AudioEvent e;
    e.kind = kind;
    e.clip = clip ? clip->name() : std::string();
    e.volume = volume;
    e.time = time_;
    // Source numbers from Audio start at 1, so 0 means music or a one-shot, and one-shots have no
    // position.
    bool musicEvent = source == 0 && kind != AudioEvent::Kind::OneShot;
    e.position = musicEvent ? MusicPosition() : 0;
    e.loop = loop;
    e.source = source;
    events_.push_back(std::move(e));
}

float RecordingAudio::SourceVolume(int source) const {
    auto it = sources_.find(source);
    // Uses the gain as it is now, while events keep the volume from when they were recorded.
    return it == sources_.end() ? 0.0f : it->second.volume * effectsGain_;
}

void RecordingAudio::SetGains(float effects, float music) {
    effectsGain_ = effects;
    musicGain_ = music;
}

void RecordingAudio::PlayOneShot(const ClipHandle& clip, float volume) {
    Record(AudioEvent::Kind::OneShot, clip, volume * effectsGain_);
}

void RecordingAudio::PlayMusic(const ClipHandle& clip, bool loop) {
    // Replacing music logs a MusicStop at the old position before the MusicStart at 0.
    if (musicState_ != MusicState::Stopped) StopMusic();
    music_ = Voice{clip, loop, 1, 0};
    musicState_ = MusicState::Playing;
    Record(AudioEvent::Kind::MusicStart, clip, musicGain_, 0, loop);
}

void RecordingAudio::StopMusic() {
    // Recorded before the state is cleared: afterwards the clip would be gone and the position 0.
    Record(AudioEvent::Kind::MusicStop, music_.clip, musicGain_);
    musicState_ = MusicState::Stopped;
    music_ = Voice{};
}

void RecordingAudio::PauseMusic() {
    musicState_ = MusicState::Paused;
    Record(AudioEvent::Kind::Pause, music_.clip, musicGain_);
}

void RecordingAudio::ResumeMusic() {
    musicState_ = MusicState::Playing;
    Record(AudioEvent::Kind::Resume, music_.clip, musicGain_);
}

void RecordingAudio::SeekMusic(std::int64_t frame) {
    // Moved first, so the event shows the target position.
    music_.position = static_cast<double>(frame);
    Record(AudioEvent::Kind::Seek, music_.clip, musicGain_);
}

std::int64_t RecordingAudio::MusicPosition() const {
    if (musicState_ == MusicState::Stopped) return 0;
    return static_cast<std::int64_t>(std::llround(music_.position));
}

void RecordingAudio::PlaySource(int source, const ClipHandle& clip, bool loop, float volume) {
    // Overwriting the voice restarts it at 0; no SourceStop is logged for the one replaced.
    sources_[source] = Voice{clip, loop, volume, 0};
    Record(AudioEvent::Kind::SourcePlay, clip, volume * effectsGain_, source, loop);
}

void RecordingAudio::StopSource(int source) {
    auto it = sources_.find(source);
    if (it == sources_.end()) return;
    Record(AudioEvent::Kind::SourceStop, it->second.clip, it->second.volume * effectsGain_, source);
    sources_.erase(it);
}

void RecordingAudio::SetSourceVolume(int source, float volume) {
    if (auto it = sources_.find(source); it != sources_.end()) it->second.volume = volume;
}

// Reaching the clip's length counts as the end. With a 30000-sample loop at 48000 Hz, one second
// moves 0 to 48000 and fmod wraps it to 18000, so a step longer than the clip still lands inside
// it.
bool RecordingAudio::Play(Voice& voice, double seconds) {
    auto frames = static_cast<double>(voice.clip->frameCount());
    voice.position += seconds * voice.clip->sampleRate();
    if (voice.position < frames) return true;
    if (!voice.loop) return false;
    voice.position = std::fmod(voice.position, frames);
    return true;
}

void RecordingAudio::Advance(double realSeconds) {
    // The clock never runs backwards.
    if (realSeconds <= 0) return;
    time_ += realSeconds;
    // Paused music keeps its position. Music that runs out stops without a MusicStop event, since
    // no call asked for it.
    if (musicState_ == MusicState::Playing && !Play(music_, realSeconds)) {
        musicState_ = MusicState::Stopped;
        music_ = Voice{};
    }
    for (auto it = sources_.begin(); it != sources_.end();)
        it = Play(it->second, realSeconds) ? std::next(it) : sources_.erase(it);
}

}  // namespace engine
