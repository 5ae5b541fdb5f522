/*
 * Checks that ParseJsonText and ParseOrderedJsonText hand back failures as values with the same
 * wording, and that the ordered one keeps members as written. For an oversized number the message
 * adds the line, the column and the path of fields and indexes leading to it.
 */
#include "engine/content/JsonText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A number a double cannot hold is an error like any other, naming where it stands; the
// library alone would throw, and nothing catches that kind.
TEST(JsonText, NumbersOutOfRangeAreErrorsNamingTheField) {
    // The column is that of the number's last character: in {"a": -1e999} the number spans columns
    // 7 to 12. An array element with a name shows it after its index, and comment lines count as
    // lines.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"1e999", "f.json: line 1, column 5: not valid JSON: number overflow parsing '1e999' (at the top)"},
        {"{\"a\": -1e999}", "line 1, column 12: not valid JSON: number overflow parsing '-1e999' (at a)"},
        {"{\"objects\": [{\"name\": \"Ground\",\n  \"size\": [1, 1e400]}]}",
         "line 2, column 19: not valid JSON: number overflow parsing '1e400' (at objects[0] "
         "\"Ground\".size[1])"},
        {"[[0, 1], {\"x\": {\"y\": [2, 3, 1E+999]}}]", "(at [1].x.y[2])"},
        {"// a comment\n{\"t\": 1e999}",
         "line 2, column 11: not valid JSON: number overflow parsing '1e999' (at t)"},
    };
    for (const auto& c : cases) {
        auto parsed = engine::ParseJsonText(c.text, "f.json");
        ASSERT_FALSE(parsed) << c.text;
        EXPECT_NE(parsed.error().find(c.error), std::string::npos) << parsed.error();
        auto ordered = engine::ParseOrderedJsonText(c.text, "f.json");
        ASSERT_FALSE(ordered) << c.text;
        EXPECT_EQ(ordered.error(), parsed.error());
    }
}

TEST(JsonText, ReadsWhatTheLibraryReads) {
    auto parsed =
        engine::ParseOrderedJsonText("{\"b\": 1.5e300, // big but finite\n \"a\": [true, null, \"x\"]}", "f");
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed.value().dump(), "{\"b\":1.5e+300,\"a\":[true,null,\"x\"]}") << "member order kept";
    // With comments off, the first slash is the error, at column 10.
    auto strict = engine::ParseJsonText("{\"a\": 1} // note", "f.json", /*comments=*/false);
    ASSERT_FALSE(strict);
    EXPECT_NE(strict.error().find("f.json: not valid JSON: parse error at line 1, column 10"),
              std::string::npos)
        << strict.error();
    auto unnamed = engine::ParseJsonText("[", "");
    ASSERT_FALSE(unnamed);
    // rfind with position 0 matches only at the start, so no file name or stray colon may come
    // first.
    EXPECT_EQ(unnamed.error().rfind("not valid JSON: ", 0), 0u) << unnamed.error();
}

}  // namespace
