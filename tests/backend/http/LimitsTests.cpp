/*
 * Sends requests that are too large, malformed or random and checks that the backend refuses them
 * with a proper error record and keeps running. Raw passes the body on as text, which is needed
 * because a JSON builder could not produce the broken input. Unless a test gives headers, the
 * fixture's logged-in player signs the request, so a missing ticket does not hide the error under
 * test.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/TestBackend.h"

namespace korvex::backend::test {
namespace {

using nlohmann::json;

class BackendLimits : public ::testing::Test {
protected:
    void SetUp() override { player = backend.Login("player"); }
    // Empty headers are replaced by the player's ticket, so this helper cannot send a request
    // without any credentials.
    Response Raw(const char* method, const std::string& path, const std::string& body,
                 httplib::Headers headers = {}) {
        if (headers.empty()) headers = TestBackend::Bearer(player.ticket);
        return backend.Send(method, path, &body, headers);
    }

    TestBackend backend;
    Player player;
};

TEST_F(BackendLimits, OversizedBodiesAreRefusedBeforeTheyAreRead) {
    // Valid JSON with one value of 300 KiB, so its size is the reason for the refusal and not its
    // syntax.
    std::string large = json{{"data", {{"k", std::string(300 * 1024, 'x')}}}}.dump();
    Response player_ = Raw("POST", "/v1/me/data", large);
    EXPECT_EQ(player_.status, 413);
    EXPECT_EQ(player_.code(), "BodyTooLarge");
    // Two MiB of spaces are not a JSON document. The answer is 413 and not a parse error, which
    // shows that size is judged before content.
    std::string huge(2 * 1024 * 1024, ' ');
    Response admin = Raw("POST", "/v1/admin/players", huge, {{"X-Admin-Key", kAdminKey}});
    EXPECT_EQ(admin.status, 413);
    EXPECT_TRUE(admin.isErrorRecord()) << admin;
    json many = json::array();
    // The entries are tiny, about 21 bytes each or some 105 KB in all, so the body passes the size
    // limit and the count of players is what gets refused.
    for (int i = 0; i < 5001; ++i) {
        std::string id = "p";
        id += std::to_string(i);
        many.push_back({{"customId", id}});
    }
    Response seeded = backend.Admin("POST", "/v1/admin/players", {{"players", many}});
    EXPECT_EQ(seeded.code(), "TooManyPlayers");
    json nine = json::array();
    // Nine entries that would each be acceptable alone; their number is the fault.
    for (int i = 0; i < 9; ++i) nine.push_back({{"name", "Races Won"}, {"value", 1}});
    EXPECT_EQ(backend.Post("/v1/me/statistics", {{"statistics", nine}}, player.ticket).code(),
              "TooManyStatistics");
}

TEST_F(BackendLimits, MalformedRequestsGetAJsonErrorRecord) {
    // The brackets are balanced, so this is correct JSON and the nesting of 40 arrays is what gets
    // it refused.
    std::string deep = std::string(40, '[') + std::string(40, ']');
    const struct {
        const char* method;
        std::string path;
        std::string body;
        int status;
        std::string code;
    } cases[] = {
        {"POST", "/v1/me/data", "not json", 400, "BodyInvalid"},
        {"POST", "/v1/me/data", "[1, 2]", 400, "BodyInvalid"},
        {"POST", "/v1/me/data", "{\"data\": " + deep + "}", 400, "BodyInvalid"},
        {"POST", "/v1/me/data", "{\"data\": {\"k\": \"\\ud800\"}}", 400, "BodyInvalid"},
        {"POST", "/v1/login", "{\"customId\": 5}", 400, "FieldInvalid"},
        {"POST", "/v1/login", "{}", 400, "FieldInvalid"},
        {"POST", "/v1/me/statistics", "{\"statistics\": [{\"name\": \"Races Won\", \"value\": 1.5}]}", 400,
         "FieldInvalid"},
        {"POST", "/v1/me/statistics", "{\"statistics\": [{\"name\": \"Races Won\", \"value\": 4294967296}]}",
         400, "FieldInvalid"},
        {"GET", std::string(kChallengePath) + "?count=101", "", 400, "ParameterInvalid"},
        {"GET", std::string(kChallengePath) + "?count=ten", "", 400, "ParameterInvalid"},
        {"GET", std::string(kChallengePath) + "?start=-1", "", 400, "ParameterInvalid"},
        {"GET", "/v1/nowhere", "", 404, "EndpointNotFound"},
        {"PUT", "/v1/login", "{}", 404, "EndpointNotFound"},
    };
    for (const auto& c : cases) {
        Response response = Raw(c.method, c.path, c.body);
        EXPECT_EQ(response.status, c.status) << c.method << " " << c.path << " " << c.body.substr(0, 40);
        EXPECT_EQ(response.code(), c.code) << c.path << ": " << response.message();
        EXPECT_TRUE(response.isErrorRecord()) << response;
        EXPECT_EQ(response.headers.find("Content-Type")->second, "application/json");
    }
}

// Whatever arrives, the service answers and keeps answering.
TEST_F(BackendLimits, GarbageNeverBringsTheServiceDown) {
    // The fixed seed yields the same bodies on each run, so a failure can be repeated.
    std::mt19937 random(99);
    const char* paths[] = {"/v1/login",         "/v1/me/data",         "/v1/me/purchases", "/v1/me/consume",
                           "/v1/me/statistics", "/v1/me/currency/add", "/v1/admin/players"};
    // Fragments that often join into nearly valid JSON and so reach past the first syntax check.
    // Among them are a number too large for a double, an integer beyond 64 bits, an escaped null
    // character and a byte that is not valid UTF-8.
    const std::string pieces[] = {"{",
                                  "}",
                                  "[",
                                  "]",
                                  "\"",
                                  ":",
                                  ",",
                                  "\"data\"",
                                  "\"statistics\"",
                                  "\"name\"",
                                  "\"value\"",
                                  "1e999",
                                  "-0",
                                  "null",
                                  "true",
                                  "\"\\u0000\"",
                                  "\xff",
                                  "\"Korvex Daily Challenge\"",
                                  "{\"k\":",
                                  "\"requestId\":\"abcdefgh\"",
                                  "99999999999999999999",
                                  "\"itemId\""};
    for (int i = 0; i < 300; ++i) {
        std::string body;
        // Between 0 and 23 pieces, so empty bodies occur too.
        int n = static_cast<int>(random() % 24);
        for (int k = 0; k < n; ++k) body += pieces[random() % std::size(pieces)];
        // The paths take turns, which gives each of the seven at least 42 of the 300 bodies. The
        // admin path receives the player's ticket as well, not the operator key.
        Response response = Raw("POST", paths[i % std::size(paths)], body);
        // Status 0 means that no answer came. The test stops at once then, since later requests
        // would say nothing new.
        ASSERT_NE(response.status, 0) << body;
        // Success is allowed, because a random body may happen to be acceptable. What counts is
        // that refusals are well formed and that none is a 500.
        if (response.status >= 400) {
            EXPECT_TRUE(response.isErrorRecord()) << body << " -> " << response;
        }
        EXPECT_NE(response.status, 500) << body;
    }
    EXPECT_EQ(backend.Get("/v1/health").status, 200);
}

}  // namespace
}  // namespace korvex::backend::test
