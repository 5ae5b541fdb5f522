/*
 * Plays one library entry on the object's own audio source, looking its volume up again each frame
 * so that library changes are heard, and stops the source when the component is disabled.
 */
#include "ui/audio/SFXControl.h"

#include "ui/audio/SoundManager.h"

namespace VelmorLib::Audio {

void SFXControl::OnStart() {
    if (playOnStart) Play();
}

void SFXControl::OnFrame() {
    audioSource_.SetVolume(LibraryVolume());
}

void SFXControl::OnDisable() {
    audioSource_.Stop();
}

void SFXControl::Play() {
    const korvex::ClipData* entry = SoundManager::Find(sfxId);
    audioSource_.SetClip(entry ? SoundManager::ClipOf(*entry) : nullptr);
    audioSource_.SetVolume(LibraryVolume());
    audioSource_.Play();
}

void SFXControl::Stop() {
    audioSource_.Stop();
}

float SFXControl::LibraryVolume() const {
    const korvex::ClipData* entry = SoundManager::Find(sfxId);
    // An unknown or disabled entry gives 0, which mutes the source without stopping it.
    return entry && entry->enabled ? entry->volume : 0.0f;
}

}  // namespace VelmorLib::Audio
