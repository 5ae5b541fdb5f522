/*
 * Restarts the game in place by destroying the game objects of the managers, emptying their
 * instance slots and asking the scene manager for the first scene. The order matters around the
 * backend facade: it adds the play time and saves before it and the save manager are destroyed.
 * The restarter claims its own slot on creation and leaves itself out of the teardown.
 */
#include "online/AppRestarter.h"

#include "engine/content/SceneManager.h"
#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/Singleton.h"
#include "engine/platform/Log.h"
#include "online/PlayfabManager.h"
#include "persistence/save/SaveGameManager.h"
#include "ui/audio/OSTManager.h"
#include "ui/audio/SoundManager.h"
#include "ui/popup/PopupManager.h"
#include "ui/transition/TransitionManager.h"
#include "ui/widgets/PopLog.h"

namespace VelmorLib::Playfab {

struct AppRestarter::Statics {
    engine::Ref<AppRestarter> Instance;
};

auto AppRestarter::Instance() -> engine::Ref<AppRestarter>& {
    return engine::EngineState<Statics>().Instance;
}

namespace {

template <typename T>
void DestroyInstance(engine::Ref<T>& instance) {
    if (T* live = instance.Get()) engine::Destroy(&live->gameObject());
    // Emptied here as well, so the slot does not depend on the component's own OnDestroy having
    // run.
    instance.Reset();
}

}  // namespace

void AppRestarter::OnCreate() {
    engine::ClaimSingleton(Instance(), *this);
}

void AppRestarter::OnDestroy() {
    // An instance that does not hold the slot leaves it to the one that does.
    if (Instance().Get() == this) Instance().Reset();
}

void AppRestarter::RestartApp() {
    DestroyInstance(Transitions::TransitionManager::Instance());
    DestroyInstance(Popup::PopupManager::Instance());
    DestroyInstance(Logs::PopLog::Instance());
    DestroyInstance(Audio::SoundManager::Instance());
    DestroyInstance(Audio::OSTManager::Instance());
    if (PlayfabManager* facade = PlayfabManager::Instance().Get()) {
        facade->AddPlayTimeAndSave();
        DestroyInstance(PlayfabManager::Instance());
    }
    if (Saving::SaveGameManager* saves = Saving::SaveGameManager::Instance()) {
        engine::Destroy(&saves->gameObject());
        Saving::SaveGameManager::Instance() = nullptr;
    }
    engine::SceneManager* scenes = engine::SceneManager::Current();
    if (!scenes) {
        engine::Log::Error("AppRestarter: no scene manager to load \"" + firstScene + "\" with");
        return;
    }
    scenes->LoadSceneAsync(firstScene);
}

}  // namespace VelmorLib::Playfab
