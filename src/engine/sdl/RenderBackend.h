#pragma once

#include <memory>
#include <string>

#include "engine/content/Result.h"
#include "engine/render/Renderer.h"

namespace engine {

/// The game window.
struct WindowDef {
    std::string title = "Korvex";
    /// Phone-like landscape by default, the shape the interface is laid out for.
    int width = 1280;
    int height = 720;
    bool vsync = true;
    bool resizable = true;
};

/// The window's software rasteriser drawing into an offscreen image of `width` x `height`, with
/// no display. Headless runs draw with CreateImageRenderer instead; this is what that renderer
/// is checked against, so headless frames stay what a window shows.
Result<std::unique_ptr<Renderer>> CreateSdlOffscreenRenderer(int width, int height);

/// A window with a GPU renderer (software when none is available). Fails with a message, never
/// a crash, when no display can be opened.
/// @warning The window only stays responsive while someone pumps SDL events (the input system).
Result<std::unique_ptr<Renderer>> CreateWindowRenderer(const WindowDef& def = {});

/// Whether a window could be opened: DISPLAY or WAYLAND_DISPLAY is set and video starts.
bool HasDisplay();

}  // namespace engine
