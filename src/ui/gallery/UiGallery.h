#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Label.h"
#include "ui/popup/PopupWindow.h"
#include "ui/widgets/SnappableScroll.h"

namespace engine {
class ComponentRegistry;
}

namespace korvex {

/// Shows every popup in turn over the gallery's widgets: open, hold, close, next; then again.
class UiGallery : public engine::Component {
public:
    /// Addresses opened in order.
    std::vector<std::string> popups;
    int layerOrder = 50;
    /// Addresses that the game opens over everything else, shown at the top layer.
    std::vector<std::string> topLayerPopups;
    /// Seconds before the first popup, so the widgets can be seen unobstructed.
    float firstDelay = 1;
    /// Seconds each popup stays open.
    float holdSeconds = 2;
    /// Seconds between a popup's close and the next one's open.
    float gapSeconds = 0.5f;
    /// Names the popup on screen; optional.
    engine::Ref<engine::Label> caption;
    /// A list brought to `snapTarget` at start, so the snap shows without a finger; optional.
    engine::Ref<VelmorLib::UI::SnappableScroll> snapScroll;
    engine::Ref<engine::RectNode> snapTarget;
    ENGINE_FIELDS(UiGallery, popups, layerOrder, topLayerPopups, firstDelay, holdSeconds, gapSeconds, caption,
                  snapScroll, snapTarget)

    /// The popup on screen now, or null.
    VelmorLib::Popup::PopupWindow* current() const { return current_.Get(); }
    /// How many popups have been opened so far.
    int opened() const { return opened_; }

protected:
    void OnStart() override;

private:
    engine::Ref<VelmorLib::Popup::PopupWindow> current_;
    int opened_ = 0;
};

void RegisterGalleryComponents(engine::ComponentRegistry& registry);

}  // namespace korvex
