#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "ui/popup/BlurRenderer.h"
#include "ui/popup/PopupWindow.h"

namespace engine {
class ComponentRegistry;
}

namespace VelmorLib::Popup {

/// Process-wide: loads popups from content labelled "popups" (or any template address), one
/// canvas per layer order, and releases each popup the frame after its close animation ended.
class PopupManager : public engine::Component {
public:
    static engine::Ref<PopupManager>& Instance();
    static constexpr int kOrdinaryLayer = 50;
    static constexpr int kTopLayer = 100;

    engine::Ref<PopupWindow> LoadedPopup;
    /// The blurred screen behind every popup.
    Blur::ShaderParams blurParams;
    ENGINE_FIELDS(PopupManager, blurParams)

    /// The live manager; one is made when there is none.
    static PopupManager& Get();

    /// Completes with the opened popup, or null (error logged) when `assetId` is neither a
    /// "popups" address nor a template address, or has no PopupWindow: callers check.
    engine::Task<PopupWindow*> OpenPopupRoutine(std::string assetId, int layerOrder);
    engine::Task<PopupWindow*> OpenPopupRoutine(engine::ObjectTemplateRef assetReference, int layerOrder);
    void OpenPopup(std::string assetKey, int layerOrder, std::function<void(PopupWindow*)> callback = {});
    void OpenPopup(engine::ObjectTemplateRef assetReference, int layerOrder,
                   std::function<void(PopupWindow*)> callback = {});

    /// A transparent full-screen child of `canvas` that takes every touch while a popup loads.
    static engine::GameObject* GenerateBlackScreen(engine::GameObject& canvas);

    bool initialized() const { return initialized_; }
    const std::vector<engine::Ref<PopupWindow>>& loadedPopups() const { return loadedPopups_; }
    /// The layer object for `layerOrder`, or null.
    engine::GameObject* CanvasFor(int layerOrder) const;

protected:
    void OnCreate() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    engine::Task<PopupWindow*> Open(engine::ObjectTemplateRef reference, std::string name, int layerOrder);
    engine::GameObject& LayerFor(int layerOrder);
    void Sweep();

    bool initialized_ = false;
    std::map<std::string, std::string> resourceLocationMap_;
    std::vector<engine::Ref<PopupWindow>> loadedPopups_;
    std::map<int, engine::Ref<engine::GameObject>> createdCanvases_;

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

}  // namespace VelmorLib::Popup

namespace korvex {
void RegisterPopupComponents(engine::ComponentRegistry& registry);
}
