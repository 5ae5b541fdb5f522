// Files must interchange with a real .NET binary formatter: Mono runs tests/data/save/Interchange.cs,
// which defines the save classes, reads our files and writes its own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "game/persistence/SaveSamples.h"
#include "persistence/save/SaveCodec.h"
#include "support/TempFolder.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;
using VelmorLib::Saving::DecodeSave;
using VelmorLib::Saving::EncodeSave;

// Runs a shell command; its output (stdout and stderr) goes to `output`. Returns the exit code.
int RunCommand(const std::string& command, std::string& output) {
    // Cleared first, so one string can serve several commands and hold just the latest output.
    output.clear();
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    // pclose waits for the child and returns a wait status, not an exit code. A child ended by a
    // signal has no exit code and gives -1, the same value as a failed popen, so callers need only
    // compare with 0.
    int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Makes a path one shell word. Case names end up in file names, and "ours-older class.dat" would
// otherwise reach Mono as two arguments.
std::string Quote(const fs::path& path) {
    // Appended rather than "'" + ...: g++ 12 warns falsely (-Wrestrict) on that form.
    std::string quoted = "'";
    quoted += path.string();
    quoted += '\'';
    return quoted;
}

// Compiles the C# program once for the whole suite and lets every test run it. The outcome is kept
// in static pointers: skip_ is set when the tools are absent, compileError_ when compiling fails,
// and both are null when the tests may run.
class SaveInterchange : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string output;
        // Both tools are needed, one to compile and one to run, and the && makes the exit code
        // nonzero if either is absent.
        if (RunCommand("command -v mcs && command -v mono", output) != 0) {
            skip_ = new std::string(
                "Mono is not installed: the interchange with a .NET formatter is not checked "
                "(scripts/setup.sh installs mono-mcs and mono-runtime)");
            return;
        }
        // Created after the tool check, so folder_ stays null when the suite is skipped. Program()
        // and File() dereference it and may be used only past this point.
        folder_ = new TempFolder;
        const fs::path save = fs::path(KORVEX_TEST_DATA_DIR) / "save";
        if (RunCommand("mcs -nologo -out:" + Quote(Program()) + " " + Quote(save / "Interchange.cs") + " " +
                           Quote(save / "SaveClasses.cs"),
                       output) != 0)
            compileError_ = new std::string("Interchange.cs does not compile:\n" + output);
    }
    // Also runs after a skip; deleting the pointers that are still null does nothing.
    static void TearDownTestSuite() {
        delete folder_;
        delete skip_;
        delete compileError_;
        folder_ = nullptr;
        skip_ = compileError_ = nullptr;
    }

    void SetUp() override {
        if (skip_) GTEST_SKIP() << *skip_;
        // The message dereferences compileError_, but gtest evaluates it only when the assertion
        // fails, which is when the pointer is not null.
        ASSERT_EQ(compileError_, nullptr) << *compileError_;
    }

    static fs::path Program() { return folder_->path() / "Interchange.exe"; }
    static fs::path File(const std::string& name) { return folder_->path() / name; }

    // What the formatter reads from `file`: {"class", "dirty", "record"}.
    static nlohmann::json ReadThere(const fs::path& file) {
        std::string output;
        int code = RunCommand("mono " + Quote(Program()) + " read " + Quote(file), output);
        EXPECT_EQ(code, 0) << output;
        // The false argument turns parse exceptions off, so output that is not JSON gives a
        // discarded value. The helper returns a value and cannot use ASSERT, so its caller checks
        // is_discarded() itself.
        nlohmann::json json = nlohmann::json::parse(output, nullptr, false);
        EXPECT_FALSE(json.is_discarded()) << output;
        return json;
    }

    // The mode is both the program's argument and the file's base name: "write-old" writes
    // write-old.dat. Null is returned if decoding fails.
    static std::unique_ptr<SaveGame> WrittenThere(const char* mode) {
        fs::path file = File(std::string(mode) + ".dat");
        std::string output;
        EXPECT_EQ(RunCommand("mono " + Quote(Program()) + " " + mode + " " + Quote(file), output), 0)
            << output;
        std::string bytes = ReadFile(file);
        auto record = DecodeSave(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        EXPECT_TRUE(record) << record.error();
        return record ? std::move(record.value()) : nullptr;
    }

    // The record as the formatter saw it, dirty flag included, compared with `expected`.
    static void ExpectSeenThere(const SaveGame& expected, const fs::path& file, const char* className) {
        nlohmann::json seen = ReadThere(file);
        if (seen.is_discarded()) return;
        EXPECT_EQ(seen["class"], className);
        auto record = SaveGame::FromJson(seen["record"].dump());
        ASSERT_TRUE(record) << record.error() << "\n" << seen.dump();
        // The text form has no dirty flag, so the program reports it separately and it is put back
        // before the comparison, which would otherwise fail for a dirty record.
        if (seen["dirty"] == true) record.value()->SetDirty();
        EXPECT_TRUE(*record.value() == expected) << "there:\n"
                                                 << record.value()->ToJson() << "\nhere:\n"
                                                 << expected.ToJson();
    }

    static void Put(const SaveGame& record, const fs::path& file) {
        std::vector<uint8_t> bytes = EncodeSave(record);
        WriteFile(file, std::string(bytes.begin(), bytes.end()));
    }

    static TempFolder* folder_;
    static std::string* skip_;
    static std::string* compileError_;
};

TempFolder* SaveInterchange::folder_ = nullptr;
std::string* SaveInterchange::skip_ = nullptr;
std::string* SaveInterchange::compileError_ = nullptr;

TEST_F(SaveInterchange, OurFilesLoadThereWithTheSameValues) {
    KorvexSave rich = RichRecord();
    // Set so that the private flag is also checked on its way through the binary file; the other
    // cases leave it as built.
    rich.SetDirty();
    KorvexSave bare;  // no matrix, no player data
    SaveGame old = MonoSampleOld();
    struct Case {
        const char* name;
        const SaveGame* record;
        const char* className;
    };
    // The class name is part of what the formatter sees: the older class carries its namespace,
    // KorvexSave has none.
    const Case cases[] = {{"rich", &rich, "KorvexSave"},
                          {"bare", &bare, "KorvexSave"},
                          {"older class", &old, "VelmorLib.Saving.SaveGame"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path file = File(std::string("ours-") + c.name + ".dat");
        Put(*c.record, file);
        ExpectSeenThere(*c.record, file, c.className);
    }
}

TEST_F(SaveInterchange, TheirFilesLoadHereAndGoBack) {
    std::unique_ptr<SaveGame> korvex = WrittenThere("write");
    ASSERT_NE(korvex, nullptr);
    EXPECT_TRUE(*korvex == MonoSample()) << korvex->ToJson();
    std::unique_ptr<SaveGame> old = WrittenThere("write-old");
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(*old == MonoSampleOld()) << old->ToJson();

    // Read here, written here, read there again.
    fs::path back = File("back.dat");
    Put(*korvex, back);
    // Compared with the sample built here, not with the decoded record, so a value lost in reading
    // cannot pass as expected.
    ExpectSeenThere(MonoSample(), back, "KorvexSave");
}

}  // namespace
}  // namespace korvex::test
