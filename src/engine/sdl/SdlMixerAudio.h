#pragma once

#include <memory>

#include "engine/audio/Audio.h"
#include "engine/audio/AudioBackend.h"
#include "engine/content/Result.h"

namespace engine {

/// Opens SDL2_mixer on the default audio device. Fails with SDL's reason when the machine has
/// no usable device (CI, containers); nothing is left open then. Closing the back end closes
/// the device.
Result<std::unique_ptr<AudioBackend>> OpenSdlMixerAudio();

/// Audio::OpenDevice on SDL2_mixer: Device when it plays, Recording (with the reason logged)
/// when the machine has no usable device.
AudioOutput OpenSdlAudio();

}  // namespace engine
