#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

/// One thing the recording back end was asked to do.
struct AudioEvent {
    enum class Kind { OneShot, MusicStart, MusicStop, Pause, Resume, Seek, SourcePlay, SourceStop };
    Kind kind = Kind::OneShot;
    std::string clip;
    /// What would be heard: the call's volume times its group gain (music: the music gain).
    float volume = 0;
    /// Seconds of real time given to the back end before the event.
    double time = 0;
    /// Music position in samples at the event (Seek: where it went); 0 for effects and sources.
    std::int64_t position = 0;
    bool loop = false;
    /// The AudioSource's number for SourcePlay/SourceStop, else 0.
    int source = 0;
};

/// "OneShot", "MusicStart", ...
std::string_view AudioEventKindName(AudioEvent::Kind kind);

/// A back end that plays nothing and records everything, in order. Headless runs and tests
/// use it; time passes only through Advance, so what it reports follows the engine's clock
/// and never the wall clock.
class RecordingAudio : public AudioBackend {
public:
    const std::vector<AudioEvent>& events() const { return events_; }
    void ClearEvents() { events_.clear(); }
    float effectsGain() const { return effectsGain_; }
    float musicGain() const { return musicGain_; }
    /// Effective volume of a playing source, 0 when it is not playing.
    float SourceVolume(int source) const;
    double time() const { return time_; }

    std::string_view Name() const override { return "recording"; }
    void SetGains(float effects, float music) override;
    void PlayOneShot(const ClipHandle& clip, float volume) override;
    void PlayMusic(const ClipHandle& clip, bool loop) override;
    void StopMusic() override;
    void PauseMusic() override;
    void ResumeMusic() override;
    void SeekMusic(std::int64_t frame) override;
    std::int64_t MusicPosition() const override;
    MusicState Music() const override { return musicState_; }
    void PlaySource(int source, const ClipHandle& clip, bool loop, float volume) override;
    void StopSource(int source) override;
    void SetSourceVolume(int source, float volume) override;
    bool IsSourcePlaying(int source) const override { return sources_.contains(source); }
    void Advance(double realSeconds) override;

private:
    struct Voice {
        ClipHandle clip;
        bool loop = false;
        float volume = 1;
        double position = 0;  // samples per channel, fractional so short frames add up exactly
    };
    void Record(AudioEvent::Kind kind, const ClipHandle& clip, float volume, int source = 0,
                bool loop = false);
    // Moves a voice on; false when a voice that does not loop ran out.
    static bool Play(Voice& voice, double seconds);

    std::vector<AudioEvent> events_;
    double time_ = 0;
    float effectsGain_ = 1;
    float musicGain_ = 1;
    Voice music_;
    MusicState musicState_ = MusicState::Stopped;
    std::map<int, Voice> sources_;
};

}  // namespace engine
