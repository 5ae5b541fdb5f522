/*
 * Checks accounts and tickets through HTTP requests to a TestBackend. A login turns a customId
 * into a player and a new ticket, and the other calls must present that ticket as a bearer token.
 * The tests move the backend's clock and restart it to follow a ticket from valid to expired to
 * forgotten, and compare the error code at each stage.
 */
#include <gtest/gtest.h>

#include <string>

#include "backend/service/GameService.h"
#include "support/TestBackend.h"

namespace korvex::backend::test {
namespace {

TEST(BackendLogin, TheFirstLoginCreatesTheAccountLaterOnesFindIt) {
    TestBackend backend;
    Response first = backend.Post("/v1/login", {{"customId", "device-1"}});
    ASSERT_EQ(first.status, 200) << first;
    EXPECT_TRUE(first.body["newlyCreated"].get<bool>());
    EXPECT_TRUE(first.body["lastLogin"].is_null());
    EXPECT_EQ(first.body["playerId"].get<std::string>().size(), 16u);
    EXPECT_EQ(first.body["ticketExpires"], FormatTime(kStart + 24 * kHourMs));

    backend.clock.Advance(kHourMs);
    // With createAccount false a login can find an account but not make one. It works here because
    // the first login created this one; device-2 below gets AccountNotFound.
    Response second = backend.Post("/v1/login", {{"customId", "device-1"}, {"createAccount", false}});
    ASSERT_EQ(second.status, 200) << second;
    EXPECT_FALSE(second.body["newlyCreated"].get<bool>());
    // The reply gives the time of the login before this one, so it reads kStart although the clock
    // is an hour further on.
    EXPECT_EQ(second.body["lastLogin"], FormatTime(kStart));
    EXPECT_EQ(second.body["playerId"], first.body["playerId"]);
    EXPECT_NE(second.body["ticket"], first.body["ticket"]);

    Response me = backend.Get("/v1/me", second.body["ticket"]);
    ASSERT_EQ(me.status, 200) << me;
    EXPECT_EQ(me.body["playerId"], first.body["playerId"]);
    EXPECT_EQ(me.body["displayName"], "");
    EXPECT_EQ(me.body["created"], FormatTime(kStart));

    Response unknown = backend.Post("/v1/login", {{"customId", "device-2"}, {"createAccount", false}});
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.code(), "AccountNotFound");
}

TEST(BackendLogin, CustomIdsAreChecked) {
    TestBackend backend;
    // One fault each: empty, a control character, 129 characters long, a number instead of a
    // string, and no customId at all.
    for (const nlohmann::json& body :
         {nlohmann::json{{"customId", ""}}, nlohmann::json{{"customId", "a\u0001b"}},
          nlohmann::json{{"customId", std::string(129, 'x')}}, nlohmann::json{{"customId", 12}},
          nlohmann::json::object()}) {
        Response response = backend.Post("/v1/login", body);
        EXPECT_EQ(response.status, 400) << body;
        EXPECT_EQ(response.code(), "FieldInvalid") << body;
    }
}

TEST(BackendLogin, EveryOtherCallNeedsAValidTicket) {
    TestBackend backend;
    Player player = backend.Login("device-1");
    std::string forged(43, 'A');
    // Another scheme than Bearer counts as no ticket, whereas a bearer token the service does not
    // know counts as a wrong one. The last case is served, which shows that the case of the scheme
    // name does not matter.
    const struct {
        httplib::Headers headers;
        std::string code;  // empty: served
    } cases[] = {
        {{}, "TicketMissing"},
        {{{"Authorization", "Basic " + player.ticket}}, "TicketMissing"},
        {{{"Authorization", "Bearer not-a-ticket"}}, "TicketInvalid"},
        {{{"Authorization", "Bearer " + forged}}, "TicketInvalid"},
        {{{"Authorization", "Bearer " + player.ticket.substr(1) + "A"}}, "TicketInvalid"},
        {{{"Authorization", "bearer " + player.ticket}}, ""},
    };
    const std::pair<const char*, const char*> endpoints[] = {
        {"GET", "/v1/me"},       {"GET", "/v1/me/data"},      {"POST", "/v1/me/data"},
        {"GET", "/v1/catalog"},  {"GET", "/v1/me/inventory"}, {"POST", "/v1/me/statistics"},
        {"GET", kChallengePath}, {"GET", "/v1/title-data"},
    };
    // One body serves every endpoint: it holds the data that one POST needs and the statistics
    // that the other needs, so the valid ticket can reach 200 on both.
    std::string body = R"({"data": {"k": "v"}, "statistics": [{"name": "Races Won", "value": 1}]})";
    for (const auto& [method, path] : endpoints)
        for (const auto& c : cases) {
            Response response = backend.Send(method, path, &body, c.headers);
            if (c.code.empty()) {
                EXPECT_EQ(response.status, 200) << method << " " << path << ": " << response;
            } else {
                EXPECT_EQ(response.status, 401) << method << " " << path;
                EXPECT_EQ(response.code(), c.code) << method << " " << path;
                EXPECT_TRUE(response.isErrorRecord());
            }
        }
}

TEST(BackendLogin, TicketsOutliveARestartButNotTheirLifetime) {
    TestBackend backend;
    Player player = backend.Login("device-1");
    // The restart comes first, so the ticket has to be found in storage.
    backend.Restart();
    EXPECT_EQ(backend.Get("/v1/me", player.ticket).status, 200);
    // The lifetime runs from the login: one millisecond short of 24 hours the ticket still works,
    // and at exactly 24 hours it does not.
    backend.clock.Advance(24 * kHourMs - 1);
    EXPECT_EQ(backend.Get("/v1/me", player.ticket).status, 200);
    backend.clock.Advance(1);
    Response expired = backend.Get("/v1/me", player.ticket);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.code(), "TicketExpired");
}

// Pruning runs at start-up and hourly; a ticket it has seen expire must still say so.
TEST(BackendLogin, AnExpiredTicketStillReadsAsExpiredAfterPruning) {
    TestBackend backend;
    Player player = backend.Login("device-1");
    // One hour past the end of the ticket's life, so the pruning at the next start meets it as
    // expired.
    backend.clock.Advance(25 * kHourMs);
    backend.Restart();
    EXPECT_EQ(backend.Get("/v1/me", player.ticket).code(), "TicketExpired");
    // The player logs in again and again elsewhere: that prunes too, and the old ticket stays expired.
    for (int i = 0; i < 10; ++i) {
        // Ten steps of two hours take the clock 45 hours past the first login, with a new ticket
        // issued at every step.
        backend.clock.Advance(2 * kHourMs);
        backend.Login("device-1");
    }
    EXPECT_EQ(backend.Get("/v1/me", player.ticket).code(), "TicketExpired");
    // Expired tickets are remembered for this long. After that, pruning drops the ticket and it
    // can no longer be told from one that never existed.
    backend.clock.Advance(kExpiredTicketMemoryMs);
    backend.Restart();
    EXPECT_EQ(backend.Get("/v1/me", player.ticket).code(), "TicketInvalid");
}

TEST(BackendLogin, TheOldestSessionsEndBeyondEightPerPlayer) {
    TestBackend backend;
    std::vector<Player> logins;
    // Nine logins exceed the limit by one. The second between them makes clear which is oldest,
    // and nine seconds are far too few for a ticket to expire by age.
    for (int i = 0; i < 9; ++i) {
        logins.push_back(backend.Login("device-1"));
        backend.clock.Advance(kSecondMs);
    }
    // The session that was pushed out reads as unknown, not as expired.
    EXPECT_EQ(backend.Get("/v1/me", logins[0].ticket).code(), "TicketInvalid");
    for (int i = 1; i < 9; ++i) EXPECT_EQ(backend.Get("/v1/me", logins[i].ticket).status, 200) << i;
}

}  // namespace
}  // namespace korvex::backend::test
