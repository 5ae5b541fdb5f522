/*
 * Binds the interface component types to the names content uses for them. Where a second template
 * argument is given, it names a type registered on an earlier line, such as Widget for UiImage,
 * which derives from it. Keep that order when adding a type. The strings are separate from the
 * class names, so renaming a class leaves content working, while changing a string cuts off
 * content that still uses it.
 */
#include "engine/ui/UiRegistration.h"

#include "engine/content/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Label.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectNode.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextInput.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiImage.h"

namespace engine {

void RegisterUiComponents(ComponentRegistry& registry) {
    registry.Register<Canvas>("Canvas");
    registry.Register<RectNode>("RectNode");
    registry.Register<CanvasGroup>("CanvasGroup");
    registry.Register<Widget>("Widget");
    registry.Register<UiImage, Widget>("UiImage");
    registry.Register<Label, Widget>("Label");
    registry.Register<Control>("Control");
    registry.Register<Button, Control>("Button");
    registry.Register<Toggle, Control>("Toggle");
    registry.Register<Slider, Control>("Slider");
    registry.Register<TextInput, Control>("TextInput");
    registry.Register<ScrollView>("ScrollView");
    registry.Register<LayoutGroup>("LayoutGroup");
    registry.Register<LinearLayout, LayoutGroup>("LinearLayout");
    registry.Register<HorizontalLayout, LinearLayout>("HorizontalLayout");
    registry.Register<VerticalLayout, LinearLayout>("VerticalLayout");
    registry.Register<GridLayout, LayoutGroup>("GridLayout");
}

}  // namespace engine
