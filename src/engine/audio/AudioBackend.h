#pragma once

#include <cstdint>
#include <string_view>

#include "engine/audio/AudioClip.h"

namespace engine {

enum class MusicState { Stopped, Playing, Paused };

/// Where Audio sends sound. Audio has already applied the volume rules and dropped no-op
/// calls (pausing silence, stopping a source that is not playing), so a back end does what
/// it is told. Volumes are 0..1 and are multiplied by the group's gain.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    virtual std::string_view Name() const = 0;

    /// Master volume, group volume and mute, combined; applies to what is already sounding.
    virtual void SetGains(float effects, float music) = 0;

    virtual void PlayOneShot(const ClipHandle& clip, float volume) = 0;

    /// Replaces whatever music was playing.
    virtual void PlayMusic(const ClipHandle& clip, bool loop) = 0;
    virtual void StopMusic() = 0;
    virtual void PauseMusic() = 0;
    virtual void ResumeMusic() = 0;
    /// `frame` is within the clip.
    virtual void SeekMusic(std::int64_t frame) = 0;
    /// In samples per channel of the music clip.
    virtual std::int64_t MusicPosition() const = 0;
    virtual MusicState Music() const = 0;

    /// Sources are numbered by Audio; playing one that plays restarts it.
    virtual void PlaySource(int source, const ClipHandle& clip, bool loop, float volume) = 0;
    virtual void StopSource(int source) = 0;
    virtual void SetSourceVolume(int source, float volume) = 0;
    virtual bool IsSourcePlaying(int source) const = 0;

    /// Once a frame, with the real time since the previous one.
    virtual void Advance(double realSeconds) = 0;
};

}  // namespace engine
