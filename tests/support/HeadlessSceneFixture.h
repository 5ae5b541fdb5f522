#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/content/SceneManager.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/ImageRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/ui/UiAssets.h"
#include "engine/ui/UiInput.h"
#include "support/EngineFixture.h"

namespace korvex::test {

/// Scenes loaded by the scene manager and drawn headless at 1280x720 every frame, with an
/// input system that never polls SDL (tests inject what the player does). Register the
/// scene's component types before SetUp.
class HeadlessSceneFixture : public EngineFixture {
protected:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    void SetUp() override {
        engine::Input::Reset();
        engine::UiInput::Reset();
        engine().AddSystem(&input_);
        engine::PhysicsWorld::Current();
        auto renderer = engine::CreateImageRenderer(kWidth, kHeight);
        ASSERT_TRUE(renderer.ok()) << renderer.error();
        rendering_ = std::make_unique<engine::RenderSystem>(std::move(renderer).value());
        engine().AddSystem(rendering_.get());
        scenes_ = std::make_unique<engine::SceneManager>(engine());
    }
    void TearDown() override {
        // Components still drawing must not reach for a render system that is gone.
        engine().SetActiveScene(std::make_unique<engine::Scene>("Empty"));
        engine().StepFrames(1);
        if (rendering_) engine().RemoveSystem(rendering_.get());
        engine().RemoveSystem(&input_);
        scenes_.reset();
        rendering_.reset();
        engine::UiInput::Reset();
        engine::UiAssets::Clear();
        engine::Input::Reset();
        EngineFixture::TearDown();
    }

    /// Loads `scene` (a name or content path) the way the game does, in the background.
    void LoadInBackground(const std::string& scene) {
        auto load = scenes_->LoadSceneAsync(scene);
        scenes_->WaitForLoads();
        while (!load->isDone) engine().Step(0);
        ASSERT_TRUE(load->error.empty()) << load->error;
    }

    /// The last frame drawn.
    engine::Image Picture() const {
        engine::Image image = rendering_->renderer().ReadPixels();
        EXPECT_EQ(image.width(), kWidth);
        EXPECT_EQ(image.height(), kHeight);
        return image;
    }

    engine::InputSystem input_{engine::InputSystemDef{}};
    std::unique_ptr<engine::RenderSystem> rendering_;
    std::unique_ptr<engine::SceneManager> scenes_;
};

}  // namespace korvex::test
