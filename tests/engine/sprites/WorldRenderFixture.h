#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/content/Content.h"
#include "engine/platform/Log.h"
#include "engine/render/Image.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/sprites/SpriteTextures.h"
#include "support/EngineFixture.h"

namespace korvex::test {

/// An engine drawing headless into a white frame through a fixed view; components under test are
/// added to the active scene and drawn by stepping one frame. Content is the shipped content
/// unless a test points it at its temp folder (it is put back afterwards).
class WorldRenderFixture : public EngineFixture {
protected:
    /// `width` x `height` pixels showing the world around `centre`, `halfHeight` units up and down.
    void StartRendering(int width, int height, engine::Vec2 centre, float halfHeight) {
        auto renderer = Headless(width, height);
        ASSERT_TRUE(renderer);
        system_ = std::make_unique<engine::RenderSystem>(std::move(renderer));
        system_->SetClearColor(kWhite);
        system_->view().centre = centre;
        system_->view().halfHeight = halfHeight;
        engine().AddSystem(system_.get());
        fileLogWas_ = engine::Log::FileEnabled();
        engine::Log::SetFileEnabled(false);
    }
    void TearDown() override {
        if (system_) engine().RemoveSystem(system_.get());
        EngineFixture::TearDown();
        system_.reset();
        engine::ForgetSpriteTextures();
        engine::Content::SetRoot(KORVEX_CONTENT_DIR);
        engine::Log::SetFileEnabled(fileLogWas_);
    }

    /// Steps one frame and returns what was drawn.
    engine::Image Render() {
        engine().StepFrames(1);
        return system_->renderer().ReadPixels();
    }
    const engine::View& view() const { return system_->view(); }

    /// The pixel a world point falls in (white when it is off the frame).
    engine::Rgba8 At(const engine::Image& frame, engine::Vec2 world) const {
        const engine::Vec2 s = view().WorldToScreen(world);
        const int x = static_cast<int>(std::floor(s.x));
        const int y = static_cast<int>(std::floor(s.y));
        return frame.InBounds(x, y) ? frame.At(x, y) : Px(kWhite);
    }
    bool Inked(const engine::Image& frame, engine::Vec2 world) const {
        return !Near(At(frame, world), Px(kWhite), 8);
    }
    /// The inked area of the frame in world units (x, y its bottom-left corner).
    engine::Rect InkWorld(const engine::Image& frame) const {
        const engine::Rect px = InkBounds(frame, Px(kWhite));
        if (px.empty()) return {};
        const engine::Vec2 topLeft = view().ScreenToWorld({px.x, px.y});
        const engine::Vec2 bottomRight = view().ScreenToWorld({px.x + px.width, px.y + px.height});
        return engine::Rect::FromMinMax({topLeft.x, bottomRight.y}, {bottomRight.x, topLeft.y});
    }

    std::unique_ptr<engine::RenderSystem> system_;
    bool fileLogWas_ = true;
};

}  // namespace korvex::test
