/*
 * Shared setup for the content tests: SetUp registers the test components, turns file logging off
 * and redirects the global content root and layer lookup, and TearDown ends the redirection. A
 * derived fixture with its own SetUp calls this one first and then sets its root.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/content/Content.h"
#include "engine/content/TestComponents.h"
#include "engine/platform/Log.h"
#include "support/LogCapture.h"

namespace content_test {

inline std::filesystem::path TestContentRoot() {
    return std::filesystem::path(KORVEX_TEST_DATA_DIR) / "content";
}

inline int TestLayers(std::string_view name) {
    if (name == "Default") return 0;
    if (name == "Scenario") return 3;
    // Minus one means that no layer has this name.
    return -1;
}

/// Points content at tests/data/content with the test components and layer names.
class ContentFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestComponents();
        fileWas_ = engine::Log::FileEnabled();
        engine::Log::SetFileEnabled(false);
        engine::Content::SetRoot(TestContentRoot());
        engine::Content::SetLayerLookup(TestLayers);
    }
    void TearDown() override {
        engine::Content::SetRoot(KORVEX_CONTENT_DIR);
        engine::Content::SetLayerLookup(nullptr);
        engine::Log::SetFileEnabled(fileWas_);
    }

    korvex::test::LogCapture log_;
    bool fileWas_ = true;
};

}  // namespace content_test
