/*
 * Registers the sound, music and screen transition components with the registry it is given, under
 * names equal to their class names.
 */
#include "ui/audio/InterfaceAudioAndTransitions.h"

#include "engine/content/ComponentRegistry.h"
#include "ui/audio/OSTManager.h"
#include "ui/audio/SFXControl.h"
#include "ui/audio/SoundManager.h"
#include "ui/transition/Transition.h"
#include "ui/transition/TransitionCover.h"
#include "ui/transition/TransitionManager.h"

namespace korvex {

// The using directives sit inside the function so that the two library namespaces stay out of the
// rest of korvex. The registry is borrowed for the call and not kept here.
void RegisterInterfaceAudioAndTransitions(engine::ComponentRegistry& registry) {
    using namespace VelmorLib::Audio;
    using namespace VelmorLib::Transitions;
    registry.Register<SoundManager>("SoundManager");
    registry.Register<PlaySFX>("PlaySFX");
    registry.Register<SoundActions>("SoundActions");
    registry.Register<SFXControl>("SFXControl");
    registry.Register<OSTManager>("OSTManager");
    registry.Register<OSTMusicChanger>("OSTMusicChanger");
    registry.Register<Transition>("Transition");
    registry.Register<TransitionManager>("TransitionManager");
    registry.Register<TransitionActions>("TransitionActions");
    registry.Register<TransitionCover>("TransitionCover");
}

}  // namespace korvex
