/*
 * Registers the interface widgets with the component registry, each under its class name without
 * the namespace, then passes the same registry on for the utility components. One call to
 * RegisterWidgetComponents therefore covers both groups.
 */
#include "ui/widgets/WidgetRegistration.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "ui/results/ResultCard.h"
#include "ui/widgets/Carousel.h"
#include "ui/widgets/PopLog.h"
#include "ui/widgets/ProgressBar.h"
#include "ui/widgets/SnappableScroll.h"
#include "ui/widgets/TouchGestures.h"
#include "ui/widgets/Utilities.h"

namespace korvex {

void RegisterWidgetComponents(engine::ComponentRegistry& registry) {
    using namespace VelmorLib::Logs;
    registry.Register<Pop>("Pop");
    registry.Register<PopLog>("PopLog");
    registry.Register<VelmorLib::UI::DragAreaDetector>("DragAreaDetector");
    registry.Register<VelmorLib::UI::HorizontalCaroussel>("HorizontalCaroussel");
    registry.Register<VelmorLib::UI::ProgressBar>("ProgressBar");
    registry.Register<VelmorLib::UI::SnappableScroll>("SnappableScroll");
    registry.Register<VelmorLib::UI::SwipeDetection>("SwipeDetection");
    // The only entry that also names a base type: QuickPressButton derives from engine::Button and
    // overrides its pointer handlers.
    registry.Register<VelmorLib::UI::QuickPressButton, engine::Button>("QuickPressButton");
    registry.Register<CompetitorPostGameFrame>("CompetitorPostGameFrame");
    // Utility components are listed beside their own code, so a new one is added there and not
    // here.
    RegisterUtilityComponents(registry);
}

}  // namespace korvex
