#pragma once

#include "engine/audio/AudioClip.h"

namespace engine {

/// A sound that belongs to one object (a bot's footsteps, the zip-line hiss): started and
/// stopped by its owner, looping by default, in the effects group. Owned by value; it
/// stops when destroyed. A moved-from source plays nothing.
class AudioSource {
public:
    AudioSource();
    ~AudioSource();
    AudioSource(AudioSource&& other) noexcept;
    AudioSource& operator=(AudioSource&& other) noexcept;
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    /// Takes effect at the next Play.
    void SetClip(ClipHandle clip) { clip_ = std::move(clip); }
    const ClipHandle& clip() const { return clip_; }
    /// Takes effect at the next Play.
    void SetLoop(bool loop) { loop_ = loop; }
    bool loop() const { return loop_; }
    /// 0..1; applies at once while playing.
    void SetVolume(float volume);
    float volume() const { return volume_; }

    /// Starts the clip from the beginning (restarts it when playing); nothing without a clip.
    void Play();
    void Stop();
    /// False once a clip that does not loop has run out.
    bool IsPlaying() const;
    /// Audio's number for this source, as the recorder shows it.
    int id() const { return id_; }

private:
    int id_ = 0;
    ClipHandle clip_;
    bool loop_ = true;
    float volume_ = 1;
};

}  // namespace engine
