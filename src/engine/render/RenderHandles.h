#pragma once

#include <cstdint>

namespace engine {

/// A texture owned by a Renderer. Ids are never reused, so a handle kept after UnloadTexture
/// reports gone (Renderer::IsLoaded is false) and draws nothing instead of another texture.
struct TextureHandle {
    std::uint32_t id = 0;
    /// False for the default handle, which means "no texture" (plain coloured geometry).
    constexpr bool valid() const { return id != 0; }
    constexpr bool operator==(const TextureHandle&) const = default;
};

/// A font file loaded by a Renderer, usable at any pixel size and style.
struct FontHandle {
    std::uint32_t id = 0;
    constexpr bool valid() const { return id != 0; }
    constexpr bool operator==(const FontHandle&) const = default;
};

}  // namespace engine
