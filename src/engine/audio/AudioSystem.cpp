/*
 * Hands each frame's real time to Audio, which drives the back end.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/Audio.h"
#include "engine/core/Time.h"

namespace engine {

void AudioSystem::BeginFrame() {
    Audio::Advance(Time::RealDelta());
}

}  // namespace engine
