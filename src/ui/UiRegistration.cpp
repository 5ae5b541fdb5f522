/*
 * Passes one registry through the four interface registration functions in turn, so a single call
 * covers audio, widgets, popups and the gallery.
 */
#include "ui/UiRegistration.h"

#include "ui/audio/InterfaceAudioAndTransitions.h"
#include "ui/gallery/UiGallery.h"
#include "ui/popup/PopupManager.h"
#include "ui/widgets/WidgetRegistration.h"

namespace korvex {

void RegisterUiSubsystem(engine::ComponentRegistry& registry) {
    RegisterInterfaceAudioAndTransitions(registry);
    RegisterWidgetComponents(registry);
    RegisterPopupComponents(registry);
    RegisterGalleryComponents(registry);
}

}  // namespace korvex
