#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "GameRegistration.h"
#include "engine/render/RenderTestSupport.h"
#include "support/HeadlessSceneFixture.h"

namespace korvex::test {

/// Summed channel distance between two colours.
inline int ColourDiff(engine::Rgba8 a, engine::Rgba8 b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

/// Pixels in a box (window pixels, y down) brighter than 180 on every channel.
inline int LightPixels(const engine::Image& image, int left, int top, int width, int height) {
    int n = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            const engine::Rgba8 p = image.At(x, y);
            if (p.r > 180 && p.g > 180 && p.b > 180) ++n;
        }
    return n;
}

/// A game scene drawn headless, the game's component types known to content.
class DrawnSceneFixture : public HeadlessSceneFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitEngineModules());
        HeadlessSceneFixture::SetUp();
    }
};

}  // namespace korvex::test
