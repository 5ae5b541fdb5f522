#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Channel.h"
#include "engine/core/Engine.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"
#include "support/TempFolder.h"

namespace korvex::test {

/// A fresh engine per test, with the log kept off stderr and the data folder in a temp folder,
/// so tests neither print nor write into the user's data. Drive it with StepFrames / Step.
class EngineFixture : public ::testing::Test {
protected:
    explicit EngineFixture(engine::EngineDef def = {}) : stderrWas_(engine::Log::StderrEnabled()) {
        engine::Log::SetStderrEnabled(false);
        engine::SetDataFolderOverride(temp_.path());
        engine_ = std::make_unique<engine::Engine>(def);
    }
    // The engine goes in TearDown, while the derived fixture's members (call logs the
    // components write into) are still alive; its OnDestroy hooks may log, too.
    void TearDown() override { engine_.reset(); }
    ~EngineFixture() override {
        engine_.reset();
        engine::ClearDataFolderOverride();
        engine::Log::SetStderrEnabled(stderrWas_);
    }

    engine::Engine& engine() { return *engine_; }
    /// Keeps a channel subscription until the fixture goes.
    void Keep(engine::Subscription subscription) { subscriptions_.push_back(std::move(subscription)); }
    engine::Scene& scene() { return engine_->activeScene(); }
    const TempFolder& temp() const { return temp_; }

    /// An object under `parent`, or a root of the active scene.
    engine::GameObject& Spawn(std::string name, engine::GameObject* parent = nullptr) {
        return engine::GameObject::CreateIn(std::move(name), parent);
    }

private:
    std::vector<engine::Subscription> subscriptions_;
    bool stderrWas_;
    TempFolder temp_;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace korvex::test
