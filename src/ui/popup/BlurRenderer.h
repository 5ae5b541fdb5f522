#pragma once

#include <cstdint>

#include "engine/content/Fields.h"
#include "engine/render/Image.h"
#include "engine/render/RenderHandles.h"

namespace VelmorLib::Blur {

struct ShaderParams {
    int iterations = 3;
    /// Each side of the blurred picture is divided by 2^downRes.
    int downRes = 2;
    float brightness = 0.6f;
    float saturation = 0.7f;
    ENGINE_FIELDS(ShaderParams, iterations, downRes, brightness, saturation)
};

/// The blurred snapshot behind popups, made on the CPU from the frame on screen.
class BlurRenderer {
public:
    /// `screen` shrunk by 2^downRes, box-blurred `iterations` times, then toned by brightness
    /// and saturation; opaque.
    static engine::Image BlurImage(const engine::Image& screen, const ShaderParams& params);
    /// The current frame blurred, as a texture; empty without a render system (headless).
    static engine::TextureHandle GetBlur(const ShaderParams& params);
    static void FreeBlur(engine::TextureHandle texture);
};

}  // namespace VelmorLib::Blur
