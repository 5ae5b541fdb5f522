#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/content/Content.h"
#include "engine/platform/Log.h"
#include "persistence/save/KorvexSave.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace korvex::settings_test {

inline std::filesystem::path SettingsData(std::string_view relative) {
    return std::filesystem::path(KORVEX_TEST_DATA_DIR) / "settings" / relative;
}

/// Builds a content root from layers of tests/data/settings (later layers replace files of
/// earlier ones) in a folder named "content", so messages read "content/settings/...".
class SettingsContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        fileWas_ = engine::Log::FileEnabled();
        engine::Log::SetFileEnabled(false);
    }
    void TearDown() override {
        engine::Content::SetRoot(KORVEX_CONTENT_DIR);
        KorvexSave::SetBundleLookup({});
        engine::Log::SetFileEnabled(fileWas_);
    }

    /// Each call makes a new root: the default settings are kept per root folder.
    void UseLayers(std::initializer_list<std::string_view> layers) {
        root_ = temp_ / std::to_string(++roots_) / "content";
        std::filesystem::path root = root_;
        std::filesystem::create_directories(root);
        for (std::string_view layer : layers)
            std::filesystem::copy(
                SettingsData(layer), root,
                std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        engine::Content::SetRoot(root);
    }
    void UseValid() { UseLayers({"valid"}); }
    const std::filesystem::path& Root() const { return root_; }

    korvex::test::TempFolder temp_;
    std::filesystem::path root_;
    int roots_ = 0;
    korvex::test::LogCapture log_;
    bool fileWas_ = true;
};

}  // namespace korvex::settings_test
