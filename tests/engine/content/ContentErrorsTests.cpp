#include "engine/content/ContentErrors.h"

#include <gtest/gtest.h>

#include <barrier>
#include <string>
#include <thread>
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

// Two threads load content at once, each with its collector open: each gathers its own reports,
// however their collectors open and close around each other.
TEST(ContentErrors, EachThreadGathersIntoItsOwnCollector) {
    std::barrier step(2);
    std::vector<std::string> gathered[2];
    auto load = [&](int me) {
        std::vector<std::string> errors;
        {
            engine::ContentErrorCollector mine;
            step.arrive_and_wait();  // both open
            engine::ReportContentError("from " + std::to_string(me));
            step.arrive_and_wait();
            if (me == 1) step.arrive_and_wait();  // 0 closes first
            errors = mine.errors();
        }
        if (me == 0) step.arrive_and_wait();
        {
            engine::ContentErrorCollector again;
            engine::ReportContentError("again " + std::to_string(me));
            errors.insert(errors.end(), again.errors().begin(), again.errors().end());
        }
        gathered[me] = errors;
    };
    std::thread a(load, 0), b(load, 1);
    a.join();
    b.join();
    EXPECT_EQ(gathered[0], (std::vector<std::string>{"from 0", "again 0"}));
    EXPECT_EQ(gathered[1], (std::vector<std::string>{"from 1", "again 1"}));
}

}  // namespace
