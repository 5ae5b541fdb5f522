#include "GameRegistration.h"

#include "competitors/CompetitorsRegistration.h"
#include "engine/EngineModules.h"
#include "hud/HUD.h"
#include "online/PlayfabManager.h"
#include "race/RaceChannels.h"
#include "race/RaceRegistration.h"
#include "ui/UiRegistration.h"
#include "ui/audio/SoundManager.h"

namespace korvex {

engine::Result<void> InitEngineModules() {
    // The race plays its sounds through the interface's sound manager, which knows no race.
    RaceChannels::SetSoundOutput({
        .play = [](const std::string& name, float volume) { VelmorLib::Audio::SoundManager::PlaySFX(name, volume); },
        .play3D =
            [](const std::string& name, const engine::Transform& at, float volume) {
                VelmorLib::Audio::SoundManager::Play3DSFX(name, at, volume);
            },
    });
    return engine::InitModules({RegisterRaceSubsystem, RegisterCompetitorsSubsystem, RegisterUiSubsystem,
                                RegisterHudComponents, RegisterOnlineComponents});
}

}  // namespace korvex
