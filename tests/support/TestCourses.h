#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/content/Content.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"
#include "race/EngineModules.h"
#include "race/RaceLinks.h"
#include "support/TempFolder.h"

namespace korvex::test {

/// The game's content with the test courses of tests/data/race/levels as its levels, in a
/// temp content root the test may add files to; the data folder is a temp folder too.
class TestCourses : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderrEnabled(false);
        engine::SetDataFolderOverride(data_.path());
        previousRoot_ = engine::Content::Root();
        for (const auto& entry : std::filesystem::directory_iterator(previousRoot_))
            if (entry.path().filename() != "levels")
                std::filesystem::create_directory_symlink(entry.path(), root_ / entry.path().filename());
        std::filesystem::create_directory_symlink(KORVEX_TEST_DATA_DIR "/race/levels", root_ / "levels");
        engine::Content::SetRoot(root_.path());
        RaceLinks::Reset();
        ASSERT_TRUE(InitEngineModules().ok());
    }
    void TearDown() override {
        engine::Content::SetRoot(previousRoot_);
        engine::PhysicsSettings::ResetToDefaults();
        engine::ClearDataFolderOverride();
        engine::Log::SetStderrEnabled(true);
        RaceLinks::Reset();
    }

    /// The temp content root.
    TempFolder root_;
    /// The shipped content root.
    std::filesystem::path previousRoot_;

private:
    TempFolder data_;
};

}  // namespace korvex::test
