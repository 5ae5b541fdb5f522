/*
 * Sends analytics events over HTTP as logged-in players and reads the totals back through the
 * admin endpoint. Each test starts its own backend, whose day is 10 March 2030 in the expected
 * counts, so the totals hold just what that test posted. The second test reads them once after all
 * its refused batches, to show that none left a trace.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/TestBackend.h"

namespace korvex::backend::test {
namespace {

using nlohmann::json;

// The query is either empty or starts with its own question mark. A body without counts becomes an
// empty array, so the status is checked here to tell a failed read from an empty one. It is an
// EXPECT because ASSERT cannot be used in a function that returns a value.
json Counts(TestBackend& backend, const std::string& query) {
    Response response =
        backend.Send("GET", "/v1/admin/analytics" + query, nullptr, {{"X-Admin-Key", kAdminKey}});
    EXPECT_EQ(response.status, 200) << response;
    return response.body.value("counts", json::array());
}

TEST(BackendAnalytics, EventsAreCountedByNameAndDay) {
    TestBackend backend;
    Player ana = backend.Login("device-ana");
    Player bia = backend.Login("device-bia");
    // Two events carry no time and count on the day of arrival; one names 23:59 on the day before.
    const json batch = {{"events",
                         {{{"name", "level_start"}, {"parameters", {{"level", "vale_ponte"}}}},
                          {{"name", "level_start"}, {"time", "2030-03-09T23:59:00Z"}},
                          {{"name", "ads_10"}}}}};
    Response stored = backend.Post("/v1/analytics/events", batch, ana.ticket);
    ASSERT_EQ(stored.status, 200) << stored;
    EXPECT_EQ(stored.body["stored"], 3);
    ASSERT_EQ(
        backend.Post("/v1/analytics/events", {{"events", {{{"name", "level_start"}}}}}, bia.ticket).status,
        200);

    // Without a range just the current day is counted: the event of the 9th is stored but absent.
    // Bia's level_start joins Ana's, 1 + 1 = 2.
    EXPECT_EQ(Counts(backend, ""), json::parse(R"([{"day": "2030-03-10", "name": "ads_10", "count": 1},
                                                    {"day": "2030-03-10", "name": "level_start", "count": 2}])"));
    EXPECT_EQ(Counts(backend, "?from=2030-03-09&to=2030-03-10&name=level_start"),
              json::parse(R"([{"day": "2030-03-09", "name": "level_start", "count": 1},
                              {"day": "2030-03-10", "name": "level_start", "count": 2}])"));
    // A time far from the service's counts on the day the event arrived.
    ASSERT_EQ(backend
                  .Post("/v1/analytics/events",
                        {{"events", {{{"name", "late"}, {"time", "2001-01-01T00:00:00Z"}}}}}, ana.ticket)
                  .status,
              200);
    EXPECT_EQ(Counts(backend, "?name=late"),
              json::parse(R"([{"day": "2030-03-10", "name": "late", "count": 1}])"));
}

TEST(BackendAnalytics, RefusesWhatItCannotCountAndStoresNothingOfABadBatch) {
    TestBackend backend;
    Player ana = backend.Login("device-ana");
    json tooMany = json::array();
    for (int i = 0; i < 101; ++i) tooMany.push_back({{"name", "e"}});
    // In the row with two events the good one comes first, so storing events one by one as they
    // are checked would leave a count behind.
    const struct {
        json body;
        const char* code;
    } cases[] = {
        {json::object(), "FieldInvalid"},
        {{{"events", json::array()}}, "FieldInvalid"},
        {{{"events", tooMany}}, "TooManyEvents"},
        {{{"events", {{{"name", "ok"}}, {{"name", "<script>"}}}}}, "FieldInvalid"},
        {{{"events", {{{"name", "ok"}, {"parameters", {{"bad key", "x"}}}}}}}, "FieldInvalid"},
        {{{"events", {{{"name", "ok"}, {"parameters", {{"n", 3}}}}}}}, "FieldInvalid"},
        {{{"events", {{{"name", "ok"}, {"parameters", {{"n", std::string(201, 'x')}}}}}}}, "FieldInvalid"},
        {{{"events", {{{"name", "ok"}, {"time", "yesterday"}}}}}, "FieldInvalid"},
    };
    for (const auto& c : cases) {
        Response response = backend.Post("/v1/analytics/events", c.body, ana.ticket);
        // Integer division keeps the class alone, 413 / 100 = 4; the code below tells the refusals
        // apart.
        EXPECT_EQ(response.status / 100, 4) << c.body.dump().substr(0, 80);
        EXPECT_EQ(response.code(), c.code) << c.body.dump().substr(0, 80) << ": " << response.message();
    }
    EXPECT_EQ(Counts(backend, ""), json::array());

    EXPECT_EQ(backend.Post("/v1/analytics/events", {{"events", {{{"name", "ok"}}}}}).status, 401);
    // A player's ticket is recognised but gives no admin right, hence 403 and not the 401 of a
    // missing ticket.
    EXPECT_EQ(backend.Get("/v1/admin/analytics", ana.ticket).status, 403);
    Response badDay =
        backend.Send("GET", "/v1/admin/analytics?from=10/03/2030", nullptr, {{"X-Admin-Key", kAdminKey}});
    EXPECT_EQ(badDay.code(), "ParameterInvalid");
}

}  // namespace
}  // namespace korvex::backend::test
