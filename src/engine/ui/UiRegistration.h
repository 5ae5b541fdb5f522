#pragma once

namespace engine {

class ComponentRegistry;

/// Makes the interface components nameable from content: Canvas, RectNode, CanvasGroup, the
/// widgets (UiImage, Label), the controls (Button, Toggle, Slider, TextInput), ScrollView and the
/// layout groups. Call once at start-up.
void RegisterUiComponents(ComponentRegistry& registry);

}  // namespace engine
