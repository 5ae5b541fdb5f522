/*
 * Loads popups asynchronously, stacks them on one canvas per layer order and removes them once
 * closed. Both OpenPopup overloads start a routine that awaits OpenPopupRoutine, which waits for
 * the address map and then hands over to Open. Open records the popup in loadedPopups_ and its
 * canvas in createdCanvases_. Sweep walks both each frame and drops what has finished, so a popup
 * only has to report its own end through inScene and closedFrame.
 */
#include "ui/popup/PopupManager.h"

#include <algorithm>
#include <utility>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Content.h"
#include "engine/content/ObjectTemplate.h"
#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/Singleton.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/UiImage.h"
#include "ui/popup/PausePopup.h"

namespace VelmorLib::Popup {

struct PopupManager::Statics {
    engine::Ref<PopupManager> Instance;
};

auto PopupManager::Instance() -> engine::Ref<PopupManager>& {
    return engine::EngineState<Statics>().Instance;
}

PopupManager& PopupManager::Get() {
    // A manager already marked for destruction is passed over, so the caller does not queue work
    // on an object about to go.
    if (PopupManager* live = Instance().Get(); live && !live->IsPendingDestroy()) return *live;
    engine::GameObject& object = engine::GameObject::CreateIn("PopupManager");
    return *object.AddComponent<PopupManager>();
}

void PopupManager::OnCreate() {
    // A component that fails the claim leaves here with initialized_ still false and its map
    // empty.
    if (!engine::ClaimSingleton(Instance(), *this)) return;
    for (const std::string& address : engine::Content::FindByLabel("popups")) {
        // Two keys lead to the same popup, the listed address and the address its resolved file
        // reports, so callers may use either.
        resourceLocationMap_[address] = address;
        if (auto file = engine::Content::Resolve(address))
            resourceLocationMap_[file.value().address] = address;
    }
    initialized_ = true;
}

void PopupManager::OnDestroy() {
    // Only the registered manager clears the reference; a duplicate going away must not unregister
    // the live one.
    if (Instance().Get() == this) Instance().Reset();
}

engine::GameObject* PopupManager::CanvasFor(int layerOrder) const {
    // An entry can outlive its layer object, so null also covers a layer that was destroyed but
    // not yet swept.
    auto it = createdCanvases_.find(layerOrder);
    return it == createdCanvases_.end() ? nullptr : it->second.Get();
}

engine::GameObject& PopupManager::LayerFor(int layerOrder) {
    if (engine::GameObject* existing = CanvasFor(layerOrder)) return *existing;
    engine::GameObject& layer =
        engine::GameObject::CreateIn("Popups " + std::to_string(layerOrder), &gameObject());
    layer.AddComponent<engine::RectNode>();
    layer.AddComponent<engine::Canvas>()->order = layerOrder;
    // Assignment rather than insertion, so a stale entry for this order is replaced.
    createdCanvases_[layerOrder] = layer.RefTo();
    return layer;
}

engine::GameObject* PopupManager::GenerateBlackScreen(engine::GameObject& canvas) {
    engine::GameObject& blocker = engine::GameObject::CreateIn("Preto", &canvas);
    blocker.AddComponent<engine::RectNode>()->StretchToParent();
    auto* image = blocker.AddComponent<engine::UiImage>();
    image->color = engine::Color{1, 1, 1, 0};
    image->raycastTarget = true;
    return &blocker;
}

// The id is taken by value because the routine can still be suspended after the caller's string is
// gone.
engine::Task<PopupWindow*> PopupManager::OpenPopupRoutine(std::string assetId, int layerOrder) {
    auto ready = engine::WaitUntil([this] { return initialized_; });
    co_await ready;
    // Looked up only after the wait, since OnCreate fills the map. An id that is not in it is
    // tried as a template address as it stands.
    auto it = resourceLocationMap_.find(assetId);
    std::string address = it != resourceLocationMap_.end() ? it->second : assetId;
    co_return co_await Open(engine::ObjectTemplateRef(address), assetId, layerOrder);
}

engine::Task<PopupWindow*> PopupManager::OpenPopupRoutine(engine::ObjectTemplateRef assetReference,
                                                          int layerOrder) {
    auto ready = engine::WaitUntil([this] { return initialized_; });
    co_await ready;
    // Copied out first, because the reference is moved away in the next statement.
    std::string name = assetReference.address();
    co_return co_await Open(std::move(assetReference), std::move(name), layerOrder);
}

// Every outcome runs to the end of this method, where the blocker is removed and a blur that no
// popup took over is freed. On failure the result is null.
engine::Task<PopupWindow*> PopupManager::Open(engine::ObjectTemplateRef reference, std::string name,
                                              int layerOrder) {
    // Taken before anything of the popup is drawn.
    engine::TextureHandle blur = Blur::BlurRenderer::GetBlur(blurParams);
    engine::GameObject& layer = LayerFor(layerOrder);
    engine::Ref<engine::GameObject> blocker = GenerateBlackScreen(layer)->RefTo();
    PopupWindow* popup = nullptr;
    if (!reference || !engine::Content::Exists(reference.address())) {
        engine::Log::Error("PopupManager: no popup at address \"" + name + "\"");
    } else if (auto made = engine::Instantiate(reference, &layer); !made) {
        engine::Log::Error("PopupManager: popup \"" + name + "\" failed to load: " + made.error());
    } else if (popup = made.value()->GetComponent<PopupWindow>(); !popup) {
        engine::Log::Error("PopupManager: \"" + name + "\" has no PopupWindow on its root object");
        // The instance already hangs under the layer; left there, it would stay in the scene
        // untracked and keep the layer from being swept.
        engine::Destroy(made.value());
    } else {
        // The background is set before OpenPopup, so the Open state and the OnOpen listener start
        // with the blur in place.
        popup->SetBlurRenderer(blur);
        // The popup owns the texture now; emptying the local handle keeps the cleanup below from
        // freeing it while it is shown.
        blur = {};
        popup->OpenPopup();
        LoadedPopup = popup->RefTo<PopupWindow>();
        loadedPopups_.push_back(LoadedPopup);
    }
    if (blur.valid()) Blur::BlurRenderer::FreeBlur(blur);
    engine::Destroy(blocker.Get());
    co_return popup;
}

void PopupManager::OpenPopup(std::string assetKey, int layerOrder,
                             std::function<void(PopupWindow*)> callback) {
    // The lambda captures nothing and gets everything as arguments: a coroutine keeps its
    // parameters in its own frame, whereas captures would die with the temporary lambda at the end
    // of this statement.
    StartRoutine([](PopupManager* self, std::string key, int layer,
                    std::function<void(PopupWindow*)> done) -> engine::Routine {
        PopupWindow* popup = co_await self->OpenPopupRoutine(std::move(key), layer);
        if (done) done(popup);
    }(this, std::move(assetKey), layerOrder, std::move(callback)));
}

void PopupManager::OpenPopup(engine::ObjectTemplateRef assetReference, int layerOrder,
                             std::function<void(PopupWindow*)> callback) {
    StartRoutine([](PopupManager* self, engine::ObjectTemplateRef ref, int layer,
                    std::function<void(PopupWindow*)> done) -> engine::Routine {
        PopupWindow* popup = co_await self->OpenPopupRoutine(std::move(ref), layer);
        // The callback also runs after a failed load, with null, so it must check.
        if (done) done(popup);
    }(this, std::move(assetReference), layerOrder, std::move(callback)));
}

void PopupManager::OnFrame() {
    Sweep();
}

void PopupManager::Sweep() {
    const uint64_t frame = engine::Time::FrameCount();
    // Walked backwards, so erasing an entry does not shift those still to be visited.
    for (size_t i = loadedPopups_.size(); i-- > 0;) {
        PopupWindow* popup = loadedPopups_[i].Get();
        // A popup whose close ended in frame 120 is kept through 120 and destroyed by the sweep in
        // 121, so code running in the closing frame can still use it. Entries whose popup is
        // already gone are just erased.
        if (popup && (popup->inScene || popup->closedFrame() >= frame)) continue;
        if (popup) engine::Destroy(&popup->gameObject());
        loadedPopups_.erase(loadedPopups_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (auto it = createdCanvases_.begin(); it != createdCanvases_.end();) {
        engine::GameObject* layer = it->second.Get();
        // Children awaiting destruction do not count, so a layer need not outlast its last popup.
        bool empty = !layer || std::none_of(layer->children().begin(), layer->children().end(),
                                            [](const auto& child) { return !child->IsPendingDestroy(); });
        if (empty) {
            engine::Destroy(layer);
            // erase returns the next entry, which is why only the other branch advances the
            // iterator.
            it = createdCanvases_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace VelmorLib::Popup

namespace korvex {

void RegisterPopupComponents(engine::ComponentRegistry& registry) {
    using namespace VelmorLib::Popup;
    registry.Register<PopupManager>("PopupManager");
    registry.Register<PopupWindow>("PopupWindow");
    registry.Register<YesNoPopup>("YesNoPopup");
    registry.Register<OverlayPopup>("OverlayPopup");
    registry.Register<PausePopup>("PausePopup");
}

}  // namespace korvex
