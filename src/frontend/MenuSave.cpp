/*
 * Hands menu screens the live KorvexSave, creating a "Save Game Manager" object first if there is
 * none; Instance() is asked again because creation may change it.
 */
#include "frontend/MenuSave.h"

#include "engine/core/GameObject.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveGameManager.h"

namespace korvex {

KorvexSave* MenuSave() {
    using VelmorLib::Saving::SaveGameManager;
    if (!SaveGameManager::Instance())
        engine::GameObject::CreateIn("Save Game Manager").AddComponent<SaveGameManager>();
    SaveGameManager* manager = SaveGameManager::Instance();
    return manager ? manager->GetSaveGame<KorvexSave>() : nullptr;
}

}  // namespace korvex
