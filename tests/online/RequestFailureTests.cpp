#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/platform/DataFolder.h"
#include "online/OnlineFixture.h"
#include "online/PlayerPrefsSync.h"

namespace korvex::test {
namespace {

constexpr int64_t kHourMs = 3600 * 1000;

class FacadeRequestTest : public OnlineTest {
protected:
    static std::string LogFile() {
        std::ifstream in(engine::DataFolder() / "korvex.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<engine::Routine> TwoWrites(const std::string& value) {
        std::vector<engine::Routine> writes;
        writes.push_back(facade().UpdateUserData("first", value, UserDataPermission::Private));
        writes.push_back(facade().UpdateUserData("second", value, UserDataPermission::Public));
        return writes;
    }
};

// A refused ticket is renewed by a new login and the call repeated, whether it ran out or was
// never valid; calls refused together share the renewal.
TEST_F(FacadeRequestTest, ARefusedTicketLogsInAgainAndTheCallGoesThrough) {
    struct Case {
        const char* name;
        std::function<void()> spoil;
    };
    const std::vector<Case> table = {
        {"expired", [this] { service().clock.Advance(25 * kHourMs); }},
        {"invalid", [this] { facade().Client().SetTicket("not-a-ticket"); }},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        backend::test::Player me = Login(std::string("ticket-") + c.name);
        c.spoil();
        std::string spoiled = facade().Client().ticket();
        FailureRegistry outcome = Batch(TwoWrites(c.name));
        EXPECT_FALSE(outcome.requestError) << (outcome.requestError ? outcome.requestError->code : "");
        EXPECT_NE(facade().Client().ticket(), spoiled);
        EXPECT_EQ(facade().loggedPlayerId, me.id) << "the same account";
        backend::test::Response data =
            service().Get("/v1/me/data?keys=first,second", facade().Client().ticket());
        ASSERT_EQ(data.status, 200) << data;
        EXPECT_EQ(data.body["data"]["first"]["value"], c.name);
        EXPECT_EQ(data.body["data"]["second"]["value"], c.name);
    }
}

// Failures are written to the game's log file (the on-screen log is off in release builds),
// naming the call and the service's code, never the ticket.
TEST_F(FacadeRequestTest, EveryFailedRequestIsInTheLogFileWithoutTheTicket) {
    Login("log-file-player");
    const std::string ticket = facade().Client().ticket();
    ASSERT_FALSE(ticket.empty());
    FailureRegistry outcome = Batch(Routines(facade().PurchaseItem("no_such_item", "CT", 0)));
    ASSERT_TRUE(outcome.requestError);
    service().Stop();
    outcome = Batch(Routines(facade().CacheUserInventory()));
    ASSERT_TRUE(outcome.requestError);
    service().Start();

    std::string log = LogFile();
    EXPECT_NE(log.find("Backend request failed: POST /v1/me/purchases -> 404 ItemNotFound"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Backend request failed: GET /v1/me/inventory -> 0 NoAnswer"), std::string::npos)
        << log;
    EXPECT_EQ(log.find(ticket), std::string::npos) << "the ticket never reaches the log";
}

// Text that is not UTF-8, from anywhere the player or a file can put it, is sent with the bad
// bytes replaced; nothing ends the process.
TEST_F(FacadeRequestTest, TextThatIsNotUtf8IsSentReplacedAndNeverEndsTheProcess) {
    Login("utf8-player");
    const std::string broken = "caf\xC3 \xFF\xFE";
    FailureRegistry outcome = Batch(TwoWrites(broken));
    EXPECT_FALSE(outcome.requestError) << (outcome.requestError ? outcome.requestError->message : "");
    Run(facade().ChangeDisplayName("\xFFname"));
    Run(facade().CacheUserData());
    ASSERT_EQ(facade().cachedUserData.count("first"), 1u);
    const std::string& stored = facade().cachedUserData.at("first").value;
    EXPECT_EQ(stored.rfind("caf\xEF\xBF\xBD", 0), 0u) << stored;

    VelmorLib::Playfab::PlayerPrefsSync::PrefMap prefs;
    prefs["bad"] = {"bad\xFF", "string", "\xC0\x80"};
    auto mirror = nlohmann::json::parse(VelmorLib::Playfab::PlayerPrefsSync::ToJson(prefs), nullptr, false);
    ASSERT_TRUE(mirror.is_object());
    EXPECT_EQ(mirror["bad"]["name"], "bad\xEF\xBF\xBD");
}

}  // namespace
}  // namespace korvex::test
