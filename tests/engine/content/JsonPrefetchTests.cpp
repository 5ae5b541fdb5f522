/*
 * Checks that a live JsonPrefetch changes when a file is read but not what Content::ReadJson
 * returns for it. A document is loaded up front by address, handed to the first ReadJson of that
 * file, and gone once taken or once the prefetch is destroyed; after that ReadJson goes to the
 * file itself. Rewriting a file in between tells the two sources apart.
 */
#include <gtest/gtest.h>

#include "engine/content/Content.h"
#include "engine/content/ContentFixture.h"
#include "engine/content/JsonPrefetch.h"
#include "support/TempFolder.h"

namespace content_test {
namespace {

using engine::Content;
using engine::JsonPrefetch;
using korvex::test::TempFolder;
using korvex::test::WriteFile;

class JsonPrefetchFiles : public ContentFixture {
protected:
    void SetUp() override {
        ContentFixture::SetUp();
        std::filesystem::create_directories(root_ / "settings" / "levels");
        Content::SetRoot(root_.path());
    }

    Content::File Resolved(const std::string& address) {
        auto file = Content::Resolve(address);
        // EXPECT, since ASSERT cannot be used in a function returning a value; the empty File lets
        // the test carry on.
        EXPECT_TRUE(file.ok()) << file.error();
        return file.ok() ? file.value() : Content::File{};
    }

    TempFolder root_;
};

// Whatever a load would have read from the file, the prefetched document is the same: the
// value, or the error word for word.
TEST_F(JsonPrefetchFiles, GivesWhatReadingTheFileGives) {
    // A plain document, one with a comment and a negative zero, one cut short, and one whose
    // number overflows a double: two successes and two failures.
    const char* texts[] = {R"({"strength": 3, "name": "a"})", "// tuned by hand\n[1, -0, 2.5e3]",
                           R"({"strength": )", R"({"big": 1e999})"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        WriteFile(root_ / "settings" / "one.json", text);
        const Content::File file = Resolved("settings/one");
        // Read before the prefetch exists, so this result is the reference.
        const auto direct = Content::ReadJsonFile(file);
        JsonPrefetch prefetch({"settings/one"}, 2);
        const auto prefetched = Content::ReadJson(file);
        ASSERT_EQ(prefetched.ok(), direct.ok());
        if (direct.ok())
            EXPECT_EQ(prefetched.value(), direct.value());
        else
            EXPECT_EQ(prefetched.error(), direct.error());
    }
}

TEST_F(JsonPrefetchFiles, EachDocumentIsTakenOnceAndDroppedWithThePrefetch) {
    WriteFile(root_ / "settings" / "taken.json", R"({"v": 1})");
    WriteFile(root_ / "settings" / "left.json", R"({"v": 1})");
    const Content::File taken = Resolved("settings/taken");
    const Content::File left = Resolved("settings/left");
    {
        // The address without a file must not disturb the other two.
        JsonPrefetch prefetch({"settings/taken", "settings/left", "settings/missing"}, 3);
        ASSERT_TRUE(Content::ReadJson(taken).ok());
        // Taken: the next read is of the file as it is now.
        WriteFile(root_ / "settings" / "taken.json", R"({"v": 2})");
        EXPECT_EQ(Content::ReadJson(taken).value()["v"], 2);
    }
    WriteFile(root_ / "settings" / "left.json", R"({"v": 2})");
    // This document was not read inside the block; had it outlived the prefetch, the value would
    // still be 1.
    EXPECT_EQ(Content::ReadJson(left).value()["v"], 2);
}

TEST_F(JsonPrefetchFiles, ListsTheContentFilesUnderAFolder) {
    WriteFile(root_ / "settings" / "b.json", "{}");
    WriteFile(root_ / "settings" / "a.json", "{}");
    WriteFile(root_ / "settings" / "levels" / "l1.json", "{}");
    WriteFile(root_ / "settings" / "notes.txt", "");
    WriteFile(root_ / "other.json", "{}");
    // Subfolders are entered, only .json files count, the extension is dropped and the list is
    // sorted: b was written before a.
    EXPECT_EQ(JsonPrefetch::AddressesUnder("settings/"),
              (std::vector<std::string>{"settings/a", "settings/b", "settings/levels/l1"}));
    EXPECT_TRUE(JsonPrefetch::AddressesUnder("absent/").empty());
}

}  // namespace
}  // namespace content_test
