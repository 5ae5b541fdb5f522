#pragma once

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"

namespace VelmorLib::Audio {

/// An object's own looping sound (a zip line's hiss), kept at the library volume of `sfxId`.
/// The effects preferences reach it through the effects group, as they reach every effect.
class SFXControl : public engine::Component {
public:
    /// Library entry whose clip this object plays and whose volume applies.
    std::string sfxId;
    /// Start sounding before the first frame instead of waiting for Play.
    bool playOnStart = false;
    ENGINE_FIELDS(SFXControl, sfxId, playOnStart)
    ENGINE_METHODS(SFXControl, Play, Stop)

    /// Starts the clip of `sfxId` from the beginning (restarts it when sounding).
    void Play();
    void Stop();
    bool IsPlaying() const { return audioSource_.IsPlaying(); }
    /// This object's channel, for owners that set their own loop or clip.
    engine::AudioSource& audioSource() { return audioSource_; }

protected:
    void OnStart() override;
    void OnFrame() override;
    void OnDisable() override;

private:
    float LibraryVolume() const;

    engine::AudioSource audioSource_;
};

}  // namespace VelmorLib::Audio
