/*
 * Runs FormatPattern over a table of patterns, arguments and exact results, then calls it with
 * braced lists.
 */
#include "engine/ui/FormatPattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FormatCase {
    const char* pattern;
    std::vector<std::string> args;
    const char* expected;
};

TEST(UiFormatPattern, FillsNumberedSlotsAndLeavesTheRestAlone) {
    // Slots that cannot be filled stay as written: an index past the arguments, a missing brace, a
    // name, a sign, a space or a huge number. D2 pads digits and not the sign, so "-3" gives
    // "-03", while "ab" passes through unchanged. Inserted text is not scanned again: an argument
    // "{1}" stays "{1}" even though a second argument exists.
    const FormatCase cases[] = {
        {"Acertou {0}\n com {1}!", {"Ana", "bomba"}, "Acertou Ana\n com bomba!"},
        {"{1}{0}{1}", {"a", "b"}, "bab"},
        {"{0}/{1}<sprite index=0>", {"3", "10"}, "3/10<sprite index=0>"},
        {"{2} fica", {"a"}, "{2} fica"},
        {"{{0}} = {0}", {"x"}, "{0} = x"},
        {"{0:D2}:{1:D2}.{2:D2}", {"1", "5", "43"}, "01:05.43"},
        {"{0:D2}", {"-3"}, "-03"},
        {"{0:D2}", {"123"}, "123"},
        {"{0:D2}", {"ab"}, "ab"},
        {"{0:D999}", {"7"}, "7"},
        {"{0:X}", {"7"}, "7"},
        {"{0", {"a"}, "{0"},
        {"}{", {}, "}{"},
        {"{x}{-1}{ 0}", {"a"}, "{x}{-1}{ 0}"},
        {"{99999999999}", {"a"}, "{99999999999}"},
        {"{0}", {"{1}", "no"}, "{1}"},
        {"", {"a"}, ""},
        {"serão {0}", {"GRÁTIS!"}, "serão GRÁTIS!"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(engine::FormatPattern(c.pattern, c.args), c.expected) << c.pattern;
}

TEST(UiFormatPattern, TakesABracedListOfLiterals) {
    EXPECT_EQ(engine::FormatPattern("WAIT FOR NEXT BAR: {0}H {1}M {2}S", {"1", "2", "3"}),
              "WAIT FOR NEXT BAR: 1H 2M 3S");
    const std::string name = "Ana";
    EXPECT_EQ(engine::FormatPattern("{0}!", {name}), "Ana!");
}

}  // namespace
