/*
 * Ties a sound to its owner's lifetime through a number from Audio. An id of 0 marks a moved-from
 * source, so calls that pass the id are guarded by it.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/Audio.h"
#include "engine/core/Math.h"

namespace engine {

AudioSource::AudioSource() : id_(Audio::NewSourceId()) {}

AudioSource::~AudioSource() {
    if (id_ != 0) Audio::StopSource(id_);
}

// Taking over the id lets a playing sound continue under the new owner; zeroing the old one keeps
// its destructor from stopping it.
AudioSource::AudioSource(AudioSource&& other) noexcept
    : id_(other.id_), clip_(std::move(other.clip_)), loop_(other.loop_), volume_(other.volume_) {
    other.id_ = 0;
}

AudioSource& AudioSource::operator=(AudioSource&& other) noexcept {
    if (this == &other) return *this;
    // This object's own sound must stop before its id is overwritten, or nothing could stop it
    // later.
    if (id_ != 0) Audio::StopSource(id_);
    id_ = other.id_;
    clip_ = std::move(other.clip_);
    loop_ = other.loop_;
    volume_ = other.volume_;
    other.id_ = 0;
    return *this;
}

void AudioSource::SetVolume(float volume) {
    volume_ = math::Clamp01(volume);
    if (id_ != 0) Audio::SetSourceVolume(id_, volume_);
}

void AudioSource::Play() {
    if (id_ != 0 && clip_) Audio::PlaySource(id_, clip_, loop_, volume_);
}

void AudioSource::Stop() {
    if (id_ != 0) Audio::StopSource(id_);
}

bool AudioSource::IsPlaying() const {
    return id_ != 0 && Audio::IsSourcePlaying(id_);
}

}  // namespace engine
