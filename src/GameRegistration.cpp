#include "GameRegistration.h"

#include "competitors/BotRegistration.h"
#include "hud/HUD.h"
#include "competitors/CompetitorsRegistration.h"
#include "online/PlayfabManager.h"
#include "race/MapProgress.h"
#include "race/RaceChannels.h"
#include "race/RaceRegistration.h"
#include "race/RunnerRegistration.h"
#include "race/terrain/TerrainRegistration.h"
#include "race/weapons/WeaponRegistration.h"
#include "race/devices/DeviceRegistration.h"
#include "ui/audio/InterfaceAudioAndTransitions.h"
#include "ui/audio/SoundManager.h"
#include "ui/gallery/UiGallery.h"
#include "ui/popup/PopupManager.h"
#include "ui/widgets/WidgetRegistration.h"

namespace korvex {

void RegisterGameComponents(engine::ComponentRegistry& registry) {
    RegisterRaceComponents(registry);
    RegisterRunnerComponents(registry);
    RegisterDeviceComponents(registry);
    RegisterMapProgress(registry);
    RegisterCompetitorComponents(registry);
    RegisterTerrainComponents(registry);
    RegisterHookAndWeaponComponents(registry);
    RegisterInterfaceAudioAndTransitions(registry);
    RegisterWidgetComponents(registry);
    RegisterPopupComponents(registry);
    RegisterGalleryComponents(registry);
    RegisterBotComponents(registry);
    RegisterHudComponents(registry);
    RegisterOnlineComponents(registry);
    // The race plays its sounds through the interface's sound manager, which knows no race.
    RaceChannels::SetSoundOutput({
        .play = [](const std::string& name, float volume) { VelmorLib::Audio::SoundManager::PlaySFX(name, volume); },
        .play3D =
            [](const std::string& name, const engine::Transform& at, float volume) {
                VelmorLib::Audio::SoundManager::Play3DSFX(name, at, volume);
            },
    });
}

}  // namespace korvex
