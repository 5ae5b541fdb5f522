/*
 * Checks how the data folder is chosen, created and reported. Each test points the override or the
 * environment variables at paths, nearly all of them under a temp folder, then reads the result
 * through ResolveDataFolder, which returns a status with path and error, or through DataFolder,
 * which returns just the path. Override and environment belong to the whole process, so the
 * fixture clears both before a test and puts the variables back afterwards. Failures are forced by
 * putting a regular file where a folder would have to be.
 */
#include "engine/platform/DataFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

using engine::ClearDataFolderOverride;
using engine::DataFolder;
using engine::ResolveDataFolder;
using engine::SetDataFolderOverride;
using korvex::test::LogCapture;
using korvex::test::TempFolder;
using ::testing::HasSubstr;

// The saved_ slots and the values array in the precedence test are matched to these names by
// index, so a change of order or length has to be made there too.
constexpr std::array<const char*, 3> kVariables = {"KORVEX_DATA_DIR", "XDG_DATA_HOME", "HOME"};

// Every test starts with none of the variables set and no override, and leaves the process as it
// found it.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (size_t i = 0; i < kVariables.size(); ++i) {
            // The value is copied into a string before the variable is removed, because the
            // pointer from getenv may not stay valid after unsetenv.
            if (const char* value = std::getenv(kVariables[i])) saved_[i] = value;
            ::unsetenv(kVariables[i]);
        }
        ClearDataFolderOverride();
    }
    void TearDown() override {
        ClearDataFolderOverride();
        for (size_t i = 0; i < kVariables.size(); ++i) {
            if (saved_[i]) {
                ::setenv(kVariables[i], saved_[i]->c_str(), 1);
            } else {
                ::unsetenv(kVariables[i]);
            }
        }
    }

    // As a member it outlives TearDown, so the override no longer points into the folder when it
    // is destroyed.
    TempFolder temp_;
    LogCapture log_;

private:
    // An empty optional means the variable was absent; a variable set to "" is stored as an empty
    // string, and TearDown restores the two differently.
    std::array<std::optional<std::string>, 3> saved_;
};

struct PrecedenceRow {
    // Shown through SCOPED_TRACE when a check in this row fails.
    const char* name;
    // nullptr leaves it unset; "" sets the variable to the empty string.
    const char* override;
    const char* korvexDataDir;
    const char* xdgDataHome;
    const char* home;
    // Relative to the temp folder; "" means no folder can be chosen.
    const char* expected;
};

TEST_F(DataFolderTest, PrecedenceIsOverrideThenEnvThenXdgThenHome) {
    const PrecedenceRow rows[] = {
        {"all set: override wins", "ovr", "env", "xdg", "home", "ovr"},
        {"no override: env wins", nullptr, "env", "xdg", "home", "env"},
        {"no env: xdg wins", nullptr, nullptr, "xdg", "home", "xdg/korvex"},
        {"only home", nullptr, nullptr, nullptr, "home", "home/.local/share/korvex"},
        {"override alone", "ovr", nullptr, nullptr, nullptr, "ovr"},
        {"empty env counts as unset", nullptr, "", "xdg", "home", "xdg/korvex"},
        {"empty xdg counts as unset", nullptr, nullptr, "", "home", "home/.local/share/korvex"},
        {"relative xdg is ignored", nullptr, nullptr, "@relative", "home", "home/.local/share/korvex"},
        {"nothing set", nullptr, nullptr, nullptr, nullptr, ""},
    };
    for (const PrecedenceRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Turns a table cell into the real value: "" stays empty, "@relative" becomes the relative
        // path "relative", and "xdg" becomes an absolute path under the temp folder. It reads
        // value[0], so callers test for nullptr first.
        auto place = [&](const char* value) -> std::string {
            if (value[0] == '\0') return "";
            if (value[0] == '@') return value + 1;
            return (temp_ / value).string();
        };
        // All rows run in one fixture, so each must set or clear every input. Without the clear,
        // "ovr" from the first row would still win in the second.
        if (row.override) {
            SetDataFolderOverride(place(row.override));
        } else {
            ClearDataFolderOverride();
        }
        const char* values[] = {row.korvexDataDir, row.xdgDataHome, row.home};
        for (size_t i = 0; i < kVariables.size(); ++i) {
            if (values[i]) {
                ::setenv(kVariables[i], place(values[i]).c_str(), 1);
            } else {
                ::unsetenv(kVariables[i]);
            }
        }

        engine::DataFolderStatus status = ResolveDataFolder();
        // With no source left the status has an empty path and its error mentions HOME, the last
        // variable in the order.
        if (row.expected[0] == '\0') {
            EXPECT_TRUE(status.path.empty());
            EXPECT_FALSE(status.ok());
            EXPECT_THAT(status.error, HasSubstr("HOME"));
        } else {
            EXPECT_EQ(status.path, temp_ / row.expected);
            EXPECT_TRUE(status.ok()) << status.error;
            EXPECT_EQ(DataFolder(), temp_ / row.expected);
        }
    }
}

TEST_F(DataFolderTest, CreatesTheFolderOnFirstUse) {
    // Neither "a" nor "b" exists yet, so the parents have to be created along with the last
    // folder.
    std::filesystem::path folder = temp_ / "a" / "b" / "korvex";
    SetDataFolderOverride(folder);
    ASSERT_FALSE(std::filesystem::exists(folder));

    EXPECT_EQ(DataFolder(), folder);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // Creating the folder is normal on a first run and logs nothing.
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(DataFolderTest, FailureToCreateIsReportedNotThrown) {
    // A regular file as the parent makes creation fail whatever rights the user running the tests
    // has.
    korvex::test::WriteFile(temp_ / "file", "not a folder");
    std::filesystem::path folder = temp_ / "file" / "korvex";
    SetDataFolderOverride(folder);

    engine::DataFolderStatus status = ResolveDataFolder();
    EXPECT_EQ(status.path, folder);
    EXPECT_FALSE(status.ok());
    EXPECT_THAT(status.error, HasSubstr(folder.string()));

    // DataFolder has no status to return, so it still gives the chosen path and reports the
    // failure as an Error line in the log.
    std::filesystem::path returned;
    EXPECT_NO_THROW(returned = DataFolder());
    EXPECT_EQ(returned, folder);
    EXPECT_THAT(log_.Texts(engine::LogLevel::Error), ::testing::Contains(HasSubstr(folder.string())));
}

TEST_F(DataFolderTest, AFileInThePlaceOfTheFolderIsAnError) {
    // Here the path itself exists but is a file, so mere existence does not count as success.
    korvex::test::WriteFile(temp_ / "korvex", "not a folder");
    SetDataFolderOverride(temp_ / "korvex");

    engine::DataFolderStatus status = ResolveDataFolder();
    EXPECT_FALSE(status.ok());
    EXPECT_THAT(status.error, HasSubstr((temp_ / "korvex").string()));
}

TEST_F(DataFolderTest, EmptyOverrideClearsIt) {
    ::setenv("KORVEX_DATA_DIR", (temp_ / "env").c_str(), 1);
    SetDataFolderOverride(temp_ / "ovr");
    // An empty path acts like ClearDataFolderOverride: the choice falls back to KORVEX_DATA_DIR
    // instead of using "" as a folder.
    SetDataFolderOverride("");
    EXPECT_EQ(DataFolder(), temp_ / "env");
}

TEST_F(DataFolderTest, GenerationChangesWithTheOverride) {
    std::uint64_t before = engine::DataFolderGeneration();
    SetDataFolderOverride(temp_.path());
    std::uint64_t afterSet = engine::DataFolderGeneration();
    ClearDataFolderOverride();
    // Just inequality is checked: setting and clearing must each change the number, by whatever
    // step, so that a holder of an old value can notice.
    EXPECT_NE(afterSet, before);
    EXPECT_NE(engine::DataFolderGeneration(), afterSet);
}

}  // namespace
