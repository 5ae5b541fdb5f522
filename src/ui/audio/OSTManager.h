#pragma once

#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "persistence/settings/ContentAddress.h"

namespace VelmorLib::Audio {

/// The background music player, on the engine's one music stream. Process-wide like the
/// SoundManager. Each frame it applies "BGMMute"/"BGMVolume" and starts the current clip again
/// when it is not sounding (not yet started, or played to its end); paused music stays paused.
class OSTManager : public engine::Component {
public:
    static engine::Ref<OSTManager>& Instance();

    /// The clip remembered by BufferOST, and where it was (seconds).
    engine::ClipHandle bufferedClip;
    float bufferedPosition = 0;

    /// Switches to `clip` from its start, unless it is null or already the current clip: then
    /// the music plays on untouched, so scenes sharing a clip do not restart it.
    void PlayClip(const engine::ClipHandle& clip);
    void BufferOST();
    /// Goes back to the remembered clip at the remembered position; nothing without one.
    void UnbufferOST();
    /// Takes effect at the next start of a clip.
    void SetLoop(bool loop) { loop_ = loop; }
    bool IsPlaying() const;
    bool IsOnFirstSample() const;
    bool IsOnLastSample() const;
    const engine::ClipHandle& CurrentClip() const { return clip_; }

    /// The clip at a content address ("sounds/music_menu.wav"): loaded once, null (logged)
    /// when it cannot be used.
    static engine::ClipHandle LoadClip(const korvex::ClipAddress& address);

protected:
    void OnCreate() override;
    void OnFrame() override;

private:
    void Start();

    engine::ClipHandle clip_;
    bool loop_ = true;

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

/// Names the music of the scene it is in; the player switches to it before the first frame.
class OSTMusicChanger : public engine::Component {
public:
    /// Content address of the clip; empty keeps whatever plays.
    korvex::ClipAddress musicToChange;
    ENGINE_FIELDS(OSTMusicChanger, musicToChange)

protected:
    void OnStart() override;
};

}  // namespace VelmorLib::Audio
