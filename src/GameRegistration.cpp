/*
 * Hands one component registry to the registration function of each game area in turn, from race
 * and runners to interface, bots, HUD and online play, so start-up needs a single call.
 */
#include "GameRegistration.h"

#include "competitors/BotRegistration.h"
#include "hud/HUD.h"
#include "competitors/CompetitorsRegistration.h"
#include "online/PlayfabManager.h"
#include "race/MapProgress.h"
#include "race/RaceRegistration.h"
#include "race/RunnerRegistration.h"
#include "race/terrain/TerrainRegistration.h"
#include "race/weapons/WeaponRegistration.h"
#include "race/devices/DeviceRegistration.h"
#include "ui/audio/InterfaceAudioAndTransitions.h"
#include "ui/gallery/UiGallery.h"
#include "ui/popup/PopupManager.h"
#include "ui/widgets/WidgetRegistration.h"

namespace korvex {

// A type that none of these calls registers cannot be looked up by name later: the bot spectator's
// finish card, for one, stays unfilled when its type is not found.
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
}

}  // namespace korvex
