#pragma once

#include <string>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace VelmorLib::Playfab {

/// Starts the game over inside the running process (after "delete all data", or from the debug
/// popup): the process-wide managers go, the play time is saved, and the first scene loads and
/// makes them anew. Survives the restart itself, like the preferences mirror.
class AppRestarter : public engine::Component {
public:
    static engine::Ref<AppRestarter>& Instance();
    /// The scene the game starts with.
    std::string firstScene = "scenes/startup";
    ENGINE_FIELDS(AppRestarter, firstScene)

    void RestartApp();

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

}  // namespace VelmorLib::Playfab
