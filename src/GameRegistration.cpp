#include "GameRegistration.h"

#include "online/PlayfabManager.h"
#include "race/MapProgress.h"
#include "race/RaceRegistration.h"
#include "race/RunnerRegistration.h"
#include "ui/audio/InterfaceAudioAndTransitions.h"
#include "ui/gallery/UiGallery.h"
#include "ui/popup/PopupManager.h"
#include "ui/widgets/WidgetRegistration.h"

namespace korvex {

void RegisterGameComponents(engine::ComponentRegistry& registry) {
    RegisterRaceComponents(registry);
    RegisterRunnerComponents(registry);
    RegisterMapProgress(registry);
    RegisterInterfaceAudioAndTransitions(registry);
    RegisterWidgetComponents(registry);
    RegisterPopupComponents(registry);
    RegisterGalleryComponents(registry);
    RegisterOnlineComponents(registry);
}

}  // namespace korvex
