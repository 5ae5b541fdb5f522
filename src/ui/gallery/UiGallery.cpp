/*
 * Shows a list of popups in a loop: open one, hold it, close it, pause, then go on to the next.
 * The routine started at the beginning does all of this, going through the popup manager and
 * keeping a reference to the popup on show. The list is checked for emptiness before each pass.
 */
#include "ui/gallery/UiGallery.h"

#include <algorithm>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Routine.h"
#include "ui/popup/PopupManager.h"
#include "ui/widgets/PopLog.h"

namespace korvex {

void UiGallery::OnStart() {
    if (auto* scroll = snapScroll.Get())
        if (auto* target = snapTarget.Get())
            scroll->SnapTo(*target, VelmorLib::UI::SnapType::Top, {}, VelmorLib::UI::SnapDirection::Vertical,
                           true);
    // The component is passed as an argument, not captured: arguments are copied into the
    // coroutine's frame, while captures would die with this temporary lambda at the first wait.
    StartRoutine([](UiGallery* self) -> engine::Routine {
        co_await engine::WaitSeconds(self->firstDelay);
        // An empty list would spin without ever waiting.
        while (!self->popups.empty()) {
            for (std::size_t i = 0; i < self->popups.size(); ++i) {
                // A copy, because the waits below give other code the chance to change the list.
                const std::string address = self->popups[i];
                if (engine::Label* caption = self->caption.Get()) caption->text = address;
                const auto& top = self->topLayerPopups;
                const int layer = std::find(top.begin(), top.end(), address) != top.end()
                                      ? VelmorLib::Popup::PopupManager::kTopLayer
                                      : self->layerOrder;
                VelmorLib::Popup::PopupWindow* popup =
                    co_await VelmorLib::Popup::PopupManager::Get().OpenPopupRoutine(address, layer);
                // Failed openings count too, since this runs before the null check.
                ++self->opened_;
                if (!popup) {
                    // The manager has logged why; carry on with the rest.
                    co_await engine::WaitSeconds(self->gapSeconds);
                    continue;
                }
                self->current_ = popup->RefTo<VelmorLib::Popup::PopupWindow>();
                VelmorLib::Logs::PopLog::Log("Opened " + address, VelmorLib::Logs::Colors::Blue, true);
                co_await engine::WaitSeconds(self->holdSeconds);
                // The popup may have been closed by a press in the meantime.
                if (VelmorLib::Popup::PopupWindow* still = self->current_.Get()) {
                    // A popup can still exist after it stopped being open, so it is closed only
                    // when open, but waited for in both cases. The next one opens only after this
                    // reference has gone empty.
                    if (still->isOpen) still->ClosePopup();
                    co_await engine::WaitWhile([self] { return self->current_.Get() != nullptr; });
                }
                co_await engine::WaitSeconds(self->gapSeconds);
            }
        }
    }(this));
}

void RegisterGalleryComponents(engine::ComponentRegistry& registry) {
    registry.Register<UiGallery>("UiGallery");
}

}  // namespace korvex
