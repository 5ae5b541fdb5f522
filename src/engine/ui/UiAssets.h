#pragma once

#include <string_view>

#include "engine/render/RenderHandles.h"

namespace engine {

class Renderer;

/// Fonts and images the interface loads by name, once per renderer. Whatever cannot be loaded
/// is logged once and comes back as an invalid handle, which draws nothing.
class UiAssets {
public:
    struct Fonts {
        FontHandle regular;
        /// Invalid when the bold file is missing; bold text is then synthesised from regular.
        FontHandle bold;
    };

    /// Font files by name, found with FindFontFile.
    static Fonts FontsFor(Renderer& renderer, std::string_view regularFile, std::string_view boldFile);
    /// An image file by content address (a path under the content root, "images/icons/coin.png")
    /// or by absolute path.
    static TextureHandle Texture(Renderer& renderer, std::string_view address);
    /// Forgets every handle (a test replacing its renderer).
    static void Clear();
};

}  // namespace engine
