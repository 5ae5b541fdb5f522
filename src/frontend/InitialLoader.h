#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "frontend/RemoteConfig.h"
#include "ui/widgets/ProgressBar.h"

namespace korvex {

class KorvexSave;

/// The component of the game's first scene: prepares the process-wide settings, loads, creates
/// or migrates the save, offers the cloud copy when the local one cannot be trusted, and leaves
/// for the tutorial levels or the main menu. The managers it relies on are objects of its scene.
class InitialLoader : public engine::Component {
public:
    static constexpr const char* kMainMenuScene = "Main Menu";

    engine::Ref<VelmorLib::UI::ProgressBar> loadingProgress;
    /// Where the loading bar eases to, as a share of its maximum.
    float targetLoad = 1;
    /// Always ask the cloud-download question.
    bool forceDownloadSave = false;
    /// Address of the remote configuration's JSON object; empty keeps the built-in values.
    std::string remoteConfigUrl;
    ENGINE_FIELDS(InitialLoader, loadingProgress, targetLoad, forceDownloadSave, remoteConfigUrl)

    /// The player's save once loaded.
    KorvexSave* save = nullptr;

    void Setup();
    void LoadGame();
    engine::Routine AnalyticsSetup();
    engine::Routine SyncLocalData();
    void LoadScene();
    /// Leaves for `scene` under the default transition.
    void LoadInitialScene(std::string_view scene);

    /// The play-time bucket reported with the player's properties.
    static std::string GetTimePlayedString(float time);
    /// The player's properties as reported to analytics, in report order.
    static std::vector<std::pair<std::string, std::string>> UserProperties();
    /// "== User Properties ==" and one tab-indented "name = value" line per property.
    static std::string UserPropertiesText(const std::vector<std::pair<std::string, std::string>>& properties);

    /// The scene the start-up left for; empty until it did.
    const std::string& sceneLeftFor() const { return sceneLeftFor_; }
    bool IsDone() const { return !sceneLeftFor_.empty(); }

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    engine::Routine StartupRoutine();
    /// Tells the player when the save manager could not use the save file as it was.
    engine::Routine TellSaveTrouble();
    /// A notice with one button; waits until the player closes it.
    static engine::Routine ShowNotice(std::string title, std::string text);

    std::unique_ptr<RemoteConfig> remoteConfig_;
    std::string sceneLeftFor_;
};

/// The initial items and the default skins of a new game.
void GiveNewGameSetup(KorvexSave& save);

}  // namespace korvex
