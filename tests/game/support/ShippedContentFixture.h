#pragma once

#include <gtest/gtest.h>

#include "GameRegistration.h"
#include "engine/content/Content.h"
#include "engine/core/Engine.h"
#include "support/EngineFixture.h"

namespace korvex::test {

/// A fresh engine on the game's shipped content, component types and physics layers, with the
/// race links cleared before and after each test so no test hears another's callbacks.
class ShippedContentFixture : public EngineFixture {
protected:
    explicit ShippedContentFixture(engine::EngineDef def = {}) : EngineFixture(def) {}

    void SetUp() override {
        engine::Content::SetRoot(KORVEX_CONTENT_DIR);
        // Loads the shipped physics layers on every call: other suites reset the process-wide ones.
        ASSERT_TRUE(InitEngineModules());
    }
    void TearDown() override { EngineFixture::TearDown(); }
};

}  // namespace korvex::test
