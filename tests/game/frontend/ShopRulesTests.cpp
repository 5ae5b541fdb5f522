// The shops' pure rules: the skin order read from store data, and the free offer's windows.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "frontend/FreeOfferWindow.h"
#include "frontend/ShopOrder.h"

namespace korvex::test {
namespace {

using namespace std::chrono;

// Checks the shops' rules on plain values, with no scene or running clock. An item's data text is
// read into an order number, and sorting a store list relies on that number. A given time yields a
// window id and the start of the next window, from which the countdown text is made.
TEST(SkinOrder, ReadsAnIntegerOrderAndTreatsEverythingElseAsUnordered) {
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {R"({"order": 30})", 30},
        {R"({"order": -5, "x": 1})", -5},
        {R"({"order": 0})", 0},
        {"", kUnorderedSkin},
        {"not json", kUnorderedSkin},
        {R"({"order": "3"})", kUnorderedSkin},
        {R"({"order": 2.5})", kUnorderedSkin},
        {R"({"order": 99999999999})", kUnorderedSkin},
        {R"({"order": -99999999999})", kUnorderedSkin},
        {R"([{"order": 1}])", kUnorderedSkin},
        {R"({"other": 1})", kUnorderedSkin},
        {R"({"order": 1)", kUnorderedSkin},
        {"\xff\xfe{\"order\": 1}", kUnorderedSkin},
    };
    for (const auto& [data, order] : cases) EXPECT_EQ(SkinOrder(data), order) << data;
}

TEST(SkinOrder, SortsAscendingWithUnreadableAndMissingOrdersAfterTheRest) {
    // Unreadable and missing orders share one value, which these results place between 10 and
    // 20000, so "late" still follows them. Equal orders keep their place in the store: "b" before
    // "tie", "broken" before "none".
    const std::vector<StoreItem> store = {
        {"broken", 0, "{order: 1}"},  {"late", 0, R"({"order": 20000})"},
        {"b", 0, R"({"order": 10})"}, {"none", 0, ""},
        {"a", 0, R"({"order": 5})"},  {"tie", 0, R"({"order": 10})"},
    };
    std::vector<std::string> ids;
    for (const StoreItem& item : SortedByOrder(store)) ids.push_back(item.itemId);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b", "tie", "broken", "none", "late"}));
}

sys_time<microseconds> Utc(int y, unsigned m, unsigned d, int h, int min = 0, int s = 0, int us = 0) {
    return sys_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min) + seconds(s) + microseconds(us);
}

TEST(FreeOfferWindow, IdsAndCountdownsAroundTheWindowEdges) {
    struct Case {
        sys_time<microseconds> now;
        std::string id;
        std::string countdown;
    };
    // Windows begin at 00:00, 08:00 and 16:00, and the edge belongs to the new one: 08:00 sharp is
    // window 1 with eight hours left. Fractions of a second are dropped, so one microsecond before
    // the edge reads 00:00:00. The third window runs to midnight, across the year's end too.
    const Case cases[] = {
        {Utc(2030, 3, 10, 0), "2030-03-10-0", "08:00:00"},
        {Utc(2030, 3, 10, 7, 59), "2030-03-10-0", "00:01:00"},
        {Utc(2030, 3, 10, 7, 59, 59, 999999), "2030-03-10-0", "00:00:00"},
        {Utc(2030, 3, 10, 8), "2030-03-10-1", "08:00:00"},
        {Utc(2030, 3, 10, 15, 30, 15), "2030-03-10-1", "00:29:45"},
        {Utc(2030, 3, 10, 16), "2030-03-10-2", "08:00:00"},
        {Utc(2030, 12, 31, 23, 59, 59), "2030-12-31-2", "00:00:01"},
        {Utc(2031, 1, 1, 0), "2031-01-01-0", "08:00:00"},
        {Utc(2028, 2, 29, 9), "2028-02-29-1", "07:00:00"},
        {Utc(1999, 1, 2, 3), "1999-01-02-0", "05:00:00"},
    };
    for (const Case& c : cases) {
        const FreeOfferWindow window = FreeOfferWindowAt(c.now);
        EXPECT_EQ(window.id, c.id) << c.id;
        EXPECT_EQ(CountdownText(window.next - c.now), c.countdown) << c.id;
    }
}

TEST(FreeOfferWindow, CountdownClampsAtZero) {
    EXPECT_EQ(CountdownText(microseconds(0)), "00:00:00");
    // A negative span means the next window has already begun; it shows as zero, with no minus
    // sign, however long ago that was.
    EXPECT_EQ(CountdownText(-seconds(5)), "00:00:00");
    EXPECT_EQ(CountdownText(-hours(30)), "00:00:00");
    EXPECT_EQ(CountdownText(hours(8)), "08:00:00");
}

}  // namespace
}  // namespace korvex::test
