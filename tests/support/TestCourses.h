#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "GameRegistration.h"
#include "engine/content/Content.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"
#include "support/TempFolder.h"

namespace korvex::test {

/// The ground the headless race simulation runs on: fresh engine modules, the log kept off
/// stderr and the data folder in a temp folder. Each race brings its own engine.
class RaceSimFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetStderrEnabled(false);
        engine::SetDataFolderOverride(data_.path());
        ASSERT_TRUE(InitEngineModules().ok());
    }
    void TearDown() override {
        if (!previousRoot_.empty()) engine::Content::SetRoot(previousRoot_);
        engine::PhysicsSettings::ResetToDefaults();
        engine::ClearDataFolderOverride();
        engine::Log::SetStderrEnabled(true);
    }

    /// Makes root_ the content root: links to every entry of the shipped content, with the
    /// entries of `folder` added to (or replacing those of) its folder `as`. The shipped levels
    /// stay, so the settings that list them still load. The shipped root comes back after the test.
    void OverlayContent(const std::filesystem::path& folder, const std::string& as) {
        previousRoot_ = engine::Content::Root();
        for (const auto& entry : std::filesystem::directory_iterator(previousRoot_))
            if (entry.path().filename() != as)
                std::filesystem::create_directory_symlink(entry.path(), root_ / entry.path().filename());
        const std::filesystem::path merged = root_ / as;
        std::filesystem::create_directory(merged);
        if (std::filesystem::is_directory(previousRoot_ / as))
            for (const auto& entry : std::filesystem::directory_iterator(previousRoot_ / as))
                if (!std::filesystem::exists(folder / entry.path().filename()))
                    std::filesystem::create_symlink(entry.path(), merged / entry.path().filename());
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            std::filesystem::create_symlink(entry.path(), merged / entry.path().filename());
        engine::Content::SetRoot(root_.path());
    }

    /// The temp content root, once OverlayContent made it the content; tests may add files to it.
    TempFolder root_;
    /// The shipped content root, once OverlayContent ran.
    std::filesystem::path previousRoot_;

private:
    TempFolder data_;
};

/// The game's content with the test courses of tests/data/race/levels as its levels.
class TestCourses : public RaceSimFixture {
protected:
    void SetUp() override {
        RaceSimFixture::SetUp();
        OverlayContent(KORVEX_TEST_DATA_DIR "/race/levels", "levels");
    }
};

}  // namespace korvex::test
