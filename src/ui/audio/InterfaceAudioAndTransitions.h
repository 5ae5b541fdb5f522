#pragma once

namespace engine {
class ComponentRegistry;
}

namespace korvex {

/// Makes the sound, music and scene-transition components nameable from content: SoundManager,
/// PlaySFX, SoundActions, SFXControl, OSTManager, OSTMusicChanger, Transition, TransitionManager,
/// TransitionActions and TransitionCover. Call once at start-up.
void RegisterInterfaceAudioAndTransitions(engine::ComponentRegistry& registry);

}  // namespace korvex
