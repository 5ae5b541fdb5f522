/*
 * Pins the text and time functions by calling them directly, with no service running. Most tests
 * walk a table that pairs an input with its expected result, and they use EXPECT throughout, so a
 * failing row is reported and the rows after it still run. Names are judged twice over: first with
 * typical inputs, then code point by code point, where the visibility check and the full name
 * check have to agree.
 */
#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include <string>

#include "backend/core/Clock.h"
#include "backend/core/Text.h"

namespace korvex::backend::test {
namespace {

struct NameCase {
    std::string raw;
    std::string stored;  // empty: refused
    // A fragment to find in the error, so the wording around it may change. A refused row needs a
    // non-empty one, because find("") succeeds on every string.
    std::string errorHas;
};

TEST(BackendText, DisplayNamesAreTrimmedAndRefusedForLengthControlsAndMarkup) {
    // 25 and 26 letters pin both sides of the length limit. Two literals are split before the b
    // because a \x escape swallows the hex digits that follow it, and b is one.
    const NameCase cases[] = {
        {"Ana", "Ana", ""},
        {"  Ana Maria  ", "Ana Maria", ""},
        {"Zoë Ñandú", "Zoë Ñandú", ""},
        {"日本語の名前", "日本語の名前", ""},
        {std::string(25, 'x'), std::string(25, 'x'), ""},
        {"", "", "empty"},
        {"    ", "", "empty"},
        {std::string(26, 'x'), "", "26 characters"},
        {"a\tb", "", "control"},
        {"a\nb", "", "control"},
        {"a\xE2\x80\x8B"
         "b",
         "", "invisible"},  // zero-width space
        {"a\xE2\x80\xAE"
         "b",
         "", "invisible"},  // right-to-left override
        {"<color=red>Ana</color>", "", "'<'"},
        {"Ana>", "", "'<'"},
        {"\xFF\xFE", "", "UTF-8"},
        {"\xC0\xAF", "", "UTF-8"},  // overlong '/'
    };
    for (const NameCase& c : cases) {
        DisplayNameCheck check = CheckDisplayName(c.raw);
        EXPECT_EQ(check.name, c.stored) << c.raw;
        if (c.stored.empty())
            EXPECT_NE(check.error.find(c.errorHas), std::string::npos) << c.raw << ": " << check.error;
        else
            EXPECT_EQ(check.error, "") << c.raw;
    }
}

// The ICU macro writes up to four bytes without checking the code point or the buffer, so cp must
// be valid. The array gets no terminating zero, hence the explicit length: U+00AD gives C2 AD and
// length 2.
std::string Utf8(char32_t cp) {
    char bytes[U8_MAX_LENGTH];
    int32_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, static_cast<UChar32>(cp));
    return std::string(bytes, static_cast<size_t>(length));
}

// Format controls far from the familiar zero-width ones, private use, separators and unassigned
// code points, beside visible characters from the same blocks that must stay allowed.
TEST(BackendText, NamesRefuseEveryInvisibleCategoryWhereverItLies) {
    const struct {
        char32_t first, last;
        bool refused;
        const char* what;
    } ranges[] = {
        {0x061C, 0x061C, true, "Arabic letter mark"},
        {0x180E, 0x180E, true, "Mongolian vowel separator"},
        {0x13430, 0x13438, true, "Egyptian hieroglyph format controls"},
        {0x1BCA0, 0x1BCA3, true, "shorthand format controls"},
        {0x1D173, 0x1D17A, true, "musical symbol format controls"},
        {0xE0001, 0xE0001, true, "language tag"},
        {0xE0020, 0xE007F, true, "tag characters"},
        {0x00AD, 0x00AD, true, "soft hyphen"},
        {0x0085, 0x0085, true, "C1 next line"},
        {0x2028, 0x2028, true, "line separator"},
        {0x2029, 0x2029, true, "paragraph separator"},
        {0xE000, 0xE000, true, "private use"},
        {0xF0000, 0xF0000, true, "supplementary private use"},
        {0x0378, 0x0379, true, "unassigned in Greek"},
        {0xE0080, 0xE0080, true, "unassigned after the tags"},
        {0xFFFF, 0xFFFF, true, "noncharacter"},
        {0x0627, 0x0627, false, "Arabic alef"},
        {0x1820, 0x1820, false, "Mongolian a"},
        {0x13000, 0x13000, false, "Egyptian hieroglyph"},
        {0x1BC00, 0x1BC00, false, "Duployan letter"},
        {0x1D165, 0x1D165, false, "musical symbol stem"},
        {0x1F600, 0x1F600, false, "emoji"},
    };
    for (const auto& range : ranges) {
        for (char32_t cp = range.first; cp <= range.last; ++cp) {
            // Letters on both sides keep trimming away from the code point, and six characters
            // keep the length limit out of the result.
            std::string name = "Ana" + Utf8(cp) + "Bo";
            EXPECT_EQ(HasOnlyVisibleCharacters(name), !range.refused)
                << range.what << " U+" << std::hex << static_cast<uint32_t>(cp);
            DisplayNameCheck check = CheckDisplayName(name);
            EXPECT_EQ(check.name.empty(), range.refused)
                << range.what << " U+" << std::hex << static_cast<uint32_t>(cp);
        }
    }
}

TEST(BackendText, Base64DecodesOnlyStrictStandardText) {
    // An empty optional means refusal, so the empty text, which decodes to an empty string, is a
    // success. The refused rows cover misplaced or missing padding, a trailing newline and the
    // URL-safe characters - and _.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"", std::string{}},        {"Zm9v", std::string("foo")},   {"Zm8=", std::string("fo")},
        {"Zg==", std::string("f")}, {"AAA=", std::string(2, '\0')}, {"Zg=A", std::nullopt},
        {"Z===", std::nullopt},     {"Zm9", std::nullopt},          {"Zm9v\n", std::nullopt},
        {"Zm-v", std::nullopt},     {"Zm_v", std::nullopt},         {"=Zm9", std::nullopt},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(DecodeBase64(text), bytes) << text;
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // Dropping 0 to 4 leading bytes gives lengths 256 down to 252, with remainders 1, 0, 2, 1, 0
    // after division by 3. That covers two, none and one padding characters.
    for (size_t n = 0; n < 5; ++n) EXPECT_EQ(DecodeBase64(EncodeBase64(all.substr(n))), all.substr(n));
}

TEST(BackendText, KeysRequestIdsAndHexIds) {
    EXPECT_TRUE(IsDataKey("head_skin_equipped"));
    EXPECT_TRUE(IsDataKey("Y_challenge_time"));
    EXPECT_TRUE(IsDataKey("level.one-2"));
    EXPECT_FALSE(IsDataKey(""));
    EXPECT_FALSE(IsDataKey(std::string(65, 'k')));
    EXPECT_FALSE(IsDataKey("a,b"));
    EXPECT_FALSE(IsDataKey("a b"));
    EXPECT_FALSE(IsDataKey("key'--"));
    EXPECT_TRUE(IsRequestId("0f8c2a7e-1b2c"));
    EXPECT_FALSE(IsRequestId("short"));
    EXPECT_FALSE(IsRequestId("has.dot.inside"));
    // Formatting gives upper case padded to 16 digits, while parsing also takes lower case. The
    // refused texts below have 15 digits and a 16th that is not hex.
    EXPECT_EQ(FormatHex64(0x00AB'CDEF'0123'4567ULL), "00ABCDEF01234567");
    EXPECT_EQ(ParseHex64("00abcdef01234567"), 0x00AB'CDEF'0123'4567ULL);
    EXPECT_FALSE(ParseHex64("00ABCDEF0123456"));
    EXPECT_FALSE(ParseHex64("00ABCDEF0123456G"));
    EXPECT_EQ(ParseInteger("-42"), -42);
    EXPECT_FALSE(ParseInteger("+42"));
    EXPECT_FALSE(ParseInteger("42 "));
    // Twenty digits exceed the 64-bit range; the text is refused, not clamped.
    EXPECT_FALSE(ParseInteger("99999999999999999999"));
}

TEST(BackendText, TimesAreIsoUtcWithMilliseconds) {
    // UtcMs is given whole seconds, so the milliseconds are added by hand. A text without a
    // fraction must read as .000, which is 250 less.
    int64_t ms = UtcMs(2030, 3, 10, 10, 5, 7) + 250;
    EXPECT_EQ(FormatTime(ms), "2030-03-10T10:05:07.250Z");
    EXPECT_EQ(ParseTime("2030-03-10T10:05:07.250Z"), ms);
    EXPECT_EQ(ParseTime("2030-03-10T10:05:07Z"), ms - 250);
    EXPECT_EQ(FormatTime(0), "1970-01-01T00:00:00.000Z");
    // A day the calendar lacks is refused, not rolled over into March.
    EXPECT_FALSE(ParseTime("2030-02-30T00:00:00Z"));
    EXPECT_FALSE(ParseTime("2030-03-10 10:05:07Z"));
}

}  // namespace
}  // namespace korvex::backend::test
