#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Random.h"
#include "engine/render/Image.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTestSupport.h"
#include "support/EngineFixture.h"

namespace korvex::test {

/// A fresh engine drawing every frame into a small headless frame, with the engine random source
/// reseeded so emission draws repeat.
class RenderedFixture : public EngineFixture {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 90;

    void SetUp() override {
        engine::Rng().Seed(7);
        auto renderer = Headless(kWidth, kHeight);
        ASSERT_TRUE(renderer);
        render_ = std::make_unique<engine::RenderSystem>(std::move(renderer));
        engine().AddSystem(render_.get());
    }
    // The render system goes before the engine, as in the game: components left over must not
    // reach for it while the engine tears them down.
    void TearDown() override {
        if (render_) engine().RemoveSystem(render_.get());
        render_.reset();
        EngineFixture::TearDown();
    }

    engine::RenderSystem& render() { return *render_; }
    engine::Image Frame() const { return render_->renderer().ReadPixels(); }
    engine::Rgba8 Background() const { return Px(render_->clearColor()); }

private:
    std::unique_ptr<engine::RenderSystem> render_;
};

}  // namespace korvex::test
