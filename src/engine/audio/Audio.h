#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "engine/audio/AudioClip.h"
#include "engine/content/Result.h"

namespace engine {

class AudioBackend;
class RecordingAudio;

enum class AudioOutput {
    /// Plays nothing, records every call (tests, headless runs). In use until Open says otherwise.
    Recording,
    /// A sound device of the platform back end (OpenSdlAudio).
    Device,
};

/// The game's sound: overlapping effects, one music stream and looping sources, behind a
/// back end. Process-wide; main thread only. The AudioSystem advances it each frame.
///
/// Volume rules callers rely on:
/// - Every volume is clamped to 0..1. An effect or source is heard at its own volume times
///   the effects volume times the master volume; music at the music volume times master.
/// - Mute silences everything without stopping anything: music and sources go on (music
///   keeps its position) and are heard again on unmute.
/// - A one-shot that would be silent (muted, or any factor 0) is dropped, not played.
/// - Null clips play nothing; a clip that failed to load was already reported.
class Audio {
public:
    /// Plays through the device `open` makes and returns the output in use: with a device
    /// already open, that one stays; when `open` fails, why is logged and a recorder stays.
    /// Anything sounding is stopped; call at start-up.
    static AudioOutput OpenDevice(const std::function<Result<std::unique_ptr<AudioBackend>>()>& open);
    static AudioOutput Output();
    /// Stops everything and goes back to a fresh recorder (closes the device).
    static void Close();
    /// The recorder in use, or nullptr while a device plays.
    static RecordingAudio* Recording();

    /// Reads and validates a WAV file; loaded once per path and shared afterwards.
    static Result<ClipHandle> LoadClip(const std::filesystem::path& path);
    /// content/sounds/<name>.wav under the content root; null when it cannot be used, with the
    /// reason logged once per name.
    static ClipHandle LoadSound(std::string_view name);

    /// Fire and forget; effects overlap.
    static void PlayOneShot(const ClipHandle& clip, float volume = 1);

    /// Starts `clip` from the beginning, replacing the music playing (even the same clip).
    static void PlayMusic(const ClipHandle& clip, bool loop = true);
    static void PauseMusic();
    static void ResumeMusic();
    static void StopMusic();
    /// Jumps to a sample of the current music (clamped into the clip); ignored without music.
    static void SeekMusic(std::int64_t sample);
    /// Samples per channel from the start of the clip; 0 without music.
    static std::int64_t MusicPosition();
    /// Playing and not paused.
    static bool IsMusicPlaying();
    static bool IsMusicPaused();
    /// The clip last given to PlayMusic while it plays or is paused, else null.
    static ClipHandle CurrentMusic();

    static void SetMasterVolume(float volume);
    static float MasterVolume();
    static void SetEffectsVolume(float volume);
    static float EffectsVolume();
    static void SetMusicVolume(float volume);
    static float MusicVolume();
    static void SetMuted(bool muted);
    static bool IsMuted();

    /// Real time passed since the last call; the AudioSystem calls it each frame.
    static void Advance(double realSeconds);

    /// A fresh recorder, default volumes, no cached clips (tests start clean).
    static void Reset();

private:
    friend class AudioSource;
    static int NewSourceId();
    static void PlaySource(int source, const ClipHandle& clip, bool loop, float volume);
    static void StopSource(int source);
    static void SetSourceVolume(int source, float volume);
    static bool IsSourcePlaying(int source);
};

}  // namespace engine
