#include "engine/content/ContentErrors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LogCapture.h"

namespace {

// A collector takes what is reported while it is open, the innermost one first; with none open
// the report is an error line of the log.
TEST(ContentErrors, CollectorsGatherWhileOpenAndTheLogTakesTheRest) {
    korvex::test::LogCapture log;
    engine::ReportContentError("before");
    {
        engine::ContentErrorCollector outer;
        engine::ReportContentError("a");
        {
            engine::ContentErrorCollector inner;
            engine::ReportContentError("b");
            EXPECT_EQ(inner.errors(), std::vector<std::string>{"b"});
        }
        engine::ReportContentError("c");
        EXPECT_EQ(outer.errors(), (std::vector<std::string>{"a", "c"}));
        auto outcome = outer.Outcome();
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error(), "a\nc");
    }
    engine::ReportContentError("after");
    EXPECT_EQ(log.Texts(engine::LogLevel::Error), (std::vector<std::string>{"before", "after"}));
    EXPECT_TRUE(engine::ContentErrorCollector().Outcome().ok());
}

}  // namespace
