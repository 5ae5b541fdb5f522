/*
 * Checks who may read and write the key-value data of players, the limits on it, display names,
 * and the title data shared by all. The fixture logs in two players and stores public and private
 * keys for the owner, while the other player acts as the outsider. Most tests write through one
 * endpoint and read back through another or with the other ticket, so that the stored state is
 * verified and not just the answer to the write. Refusals are followed by a read where it matters
 * that nothing changed.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/TestBackend.h"

namespace korvex::backend::test {
namespace {

using nlohmann::json;

class BackendPlayerData : public ::testing::Test {
protected:
    // Two writes are needed because a permission applies to all keys of one request. The owner
    // ends up with two public and two private keys, which is where the counts 4 and 2 in the tests
    // come from.
    void SetUp() override {
        owner = backend.Login("owner");
        other = backend.Login("other");
        ASSERT_EQ(
            Write(owner, {{"head_skin_equipped", "llama_head"}, {"challenge_time", "1847483647"}}, "public")
                .status,
            200);
        ASSERT_EQ(Write(owner,
                        {{"PlayerPrefs", R"({"Sessions":{"name":"Sessions","type":"int","value":"3"}})"},
                         {"free_trophy_timestamp", "638000000000000000"}},
                        "private")
                      .status,
                  200);
    }
    // Writes with the given player's own ticket; the path names no player, so the ticket alone
    // decides whose data changes.
    Response Write(const Player& player, const json& data, const std::string& permission) {
        return backend.Post("/v1/me/data", {{"data", data}, {"permission", permission}}, player.ticket);
    }

    TestBackend backend;
    Player owner, other;
};

TEST_F(BackendPlayerData, TheOwnerReadsEverythingOthersOnlyPublicKeys) {
    Response own = backend.Get("/v1/me/data", owner.ticket);
    ASSERT_EQ(own.status, 200) << own;
    EXPECT_EQ(own.body["data"].size(), 4u);
    EXPECT_EQ(own.body["data"]["PlayerPrefs"]["permission"], "private");
    EXPECT_EQ(own.body["data"]["head_skin_equipped"]["value"], "llama_head");
    // The clock has not been moved since the start, so the time of the write is kStart.
    EXPECT_EQ(own.body["data"]["head_skin_equipped"]["updated"], FormatTime(kStart));

    Response seen = backend.Get("/v1/players/" + owner.id + "/data", other.ticket);
    ASSERT_EQ(seen.status, 200) << seen;
    EXPECT_EQ(seen.body["playerId"], owner.id);
    EXPECT_EQ(seen.body["data"].size(), 2u);
    EXPECT_TRUE(seen.body["data"].contains("head_skin_equipped"));
    EXPECT_FALSE(seen.body["data"].contains("PlayerPrefs"));

    // Asking by name for a private key of someone else gives nothing, as for a missing key.
    Response asked = backend.Get("/v1/players/" + owner.id +
                                     "/data?keys=PlayerPrefs,free_trophy_timestamp,"
                                     "head_skin_equipped",
                                 other.ticket);
    ASSERT_EQ(asked.status, 200);
    EXPECT_EQ(asked.body["data"].size(), 1u);
    EXPECT_TRUE(asked.body["data"].contains("head_skin_equipped"));

    // The owner's ticket also opens private keys through the path with the id, so the rule depends
    // on who asks and not on which path is used.
    Response byId = backend.Get("/v1/players/" + owner.id + "/data?keys=PlayerPrefs", owner.ticket);
    EXPECT_EQ(byId.body["data"].size(), 1u);
}

TEST_F(BackendPlayerData, NoRequestWritesAnotherPlayersData) {
    std::string body =
        json{{"data", {{"head_skin_equipped", "crown_head"}}}, {"permission", "public"}}.dump();
    // There is no endpoint for writing by player id, hence 404 and not a permission error.
    for (const char* method : {"POST", "PUT"}) {
        Response response = backend.Send(method, "/v1/players/" + owner.id + "/data", &body,
                                         TestBackend::Bearer(other.ticket));
        EXPECT_EQ(response.status, 404) << method;
        EXPECT_EQ(response.code(), "EndpointNotFound");
    }
    // The other player writes the same key name, which must land in that player's own data and
    // leave the owner's value alone.
    ASSERT_EQ(Write(other, {{"head_skin_equipped", "crown_head"}}, "public").status, 200);
    EXPECT_EQ(backend.Get("/v1/me/data", owner.ticket).body["data"]["head_skin_equipped"]["value"],
              "llama_head");
    EXPECT_EQ(backend.Get("/v1/me/data", other.ticket).body["data"]["head_skin_equipped"]["value"],
              "crown_head");
}

TEST_F(BackendPlayerData, WritesKeepOtherKeysAndSetTheirPermission) {
    Response before = backend.Get("/v1/me/data", owner.ticket);
    Response written = Write(owner, {{"head_skin_equipped", "crown_head"}}, "private");
    ASSERT_EQ(written.status, 200);
    // The data version rises by one for the write, and the keys that were not named stay as they
    // were.
    EXPECT_EQ(written.body["dataVersion"].get<int64_t>(), before.body["dataVersion"].get<int64_t>() + 1);
    Response after = backend.Get("/v1/me/data", owner.ticket);
    EXPECT_EQ(after.body["data"].size(), 4u);
    EXPECT_EQ(after.body["data"]["head_skin_equipped"]["permission"], "private");
    // Rewriting the key as private takes it away from others, so of the two public keys
    // challenge_time is left.
    EXPECT_EQ(backend.Get("/v1/players/" + owner.id + "/data", other.ticket).body["data"].size(), 1u);
    // No permission given: private.
    ASSERT_EQ(backend.Post("/v1/me/data", {{"data", {{"shown_powerups", "[]"}}}}, owner.ticket).status, 200);
    EXPECT_EQ(backend.Get("/v1/me/data?keys=shown_powerups", owner.ticket)
                  .body["data"]["shown_powerups"]["permission"],
              "private");
}

TEST_F(BackendPlayerData, RefusedWritesChangeNothing) {
    // 33 keys are too many for one request, while the batches of 31 further down are accepted.
    json tooMany = json::object();
    for (int i = 0; i < 33; ++i) tooMany["key" + std::to_string(i)] = "v";
    json fillUp = json::object();
    for (int i = 0; i < 30; ++i) fillUp["fill" + std::to_string(i)] = "v";
    const struct {
        json body;
        int status;
        std::string code;
    } cases[] = {
        {{{"data", tooMany}}, 413, "TooManyKeys"},
        {{{"data", {{"bad key", "v"}}}}, 400, "KeyInvalid"},
        {{{"data", {{"it's", "v"}}}}, 400, "KeyInvalid"},
        {{{"data", {{"n", 5}}}}, 400, "ValueInvalid"},
        {{{"data", {{"big", std::string(192 * 1024 + 1, 'x')}}}}, 413, "ValueTooLarge"},
        {{{"data", json::object()}}, 400, "FieldInvalid"},
        {{{"data", "text"}}, 400, "FieldInvalid"},
        {{{"data", {{"k", "v"}}}, {"permission", "friends"}}, 400, "FieldInvalid"},
    };
    // All of these go to the owner, who must still have exactly the four keys of the fixture
    // afterwards, because the count up to 128 below starts from them.
    for (const auto& c : cases) {
        Response response = backend.Post("/v1/me/data", c.body, owner.ticket);
        EXPECT_EQ(response.status, c.status) << c.body.dump().substr(0, 80);
        EXPECT_EQ(response.code(), c.code) << response.message();
        EXPECT_TRUE(response.isErrorRecord());
    }
    // Past 128 keys, or 512 KiB, the whole write is refused.
    for (int round = 0; round < 4; ++round) {
        json batch = json::object();
        for (int i = 0; i < 31; ++i) {
            std::string key = "r";
            // The factor 100 keeps the batches apart: r0 to r30, r100 to r130 and so on. Repeated
            // names would overwrite keys instead of adding new ones.
            key += std::to_string(round * 100 + i);
            batch[key] = "v";
        }
        ASSERT_EQ(Write(owner, batch, "private").status, 200) << round;
    }
    // The owner now has 4 + 4 * 31 = 128 keys, so the store is exactly full and the 30 new keys do
    // not fit.
    Response full = Write(owner, fillUp, "private");
    EXPECT_EQ(full.status, 413);
    EXPECT_EQ(full.code(), "PlayerDataFull");
    Response huge =
        Write(other, {{"a", std::string(190 * 1024, 'x')}, {"b", std::string(190 * 1024, 'x')}}, "public");
    EXPECT_EQ(huge.status, 413);  // the body limit speaks first
    // Sent one at a time the two values pass the body limit and take up 380 KiB. A third would
    // make 570 KiB, above the 512 KiB allowed.
    ASSERT_EQ(Write(other, {{"a", std::string(190 * 1024, 'x')}}, "public").status, 200);
    ASSERT_EQ(Write(other, {{"b", std::string(190 * 1024, 'x')}}, "public").status, 200);
    Response overflow = Write(other, {{"c", std::string(190 * 1024, 'x')}}, "public");
    EXPECT_EQ(overflow.code(), "PlayerDataFull");
    // The refused write left no trace: just a and b are stored.
    EXPECT_EQ(backend.Get("/v1/me/data", other.ticket).body["data"].size(), 2u);
}

TEST_F(BackendPlayerData, PlayerIdsMustNameAPlayer) {
    // The first id has the right form but belongs to nobody, the second does not have the form of
    // an id, and the two get different codes.
    EXPECT_EQ(backend.Get("/v1/players/0123456789ABCDEF/data", other.ticket).code(), "PlayerNotFound");
    EXPECT_EQ(backend.Get("/v1/players/xyz/data", other.ticket).code(), "PlayerIdInvalid");
    // The list is split at the comma and %20 is a space, so the second key is bad and the whole
    // request is refused, although the first is fine.
    EXPECT_EQ(backend.Get("/v1/me/data?keys=a,b%20c", other.ticket).code(), "KeyInvalid");
}

TEST_F(BackendPlayerData, DisplayNamesAreValidatedAndShownToOthers) {
    // Spaces at both ends are removed, and the answer carries the name as stored.
    Response set = backend.Put("/v1/me/display-name", {{"displayName", "  Corredora  "}}, owner.ticket);
    ASSERT_EQ(set.status, 200) << set;
    EXPECT_EQ(set.body["displayName"], "Corredora");
    Response seen = backend.Get("/v1/players/" + owner.id, other.ticket);
    EXPECT_EQ(seen.body["displayName"], "Corredora");
    // The creation time appears in a player's own record but is withheld from others.
    EXPECT_FALSE(seen.body.contains("created"));
    // In order: empty, markup, a control character, 26 characters, and U+202E, which reverses the
    // direction of the text after it and could garble a list of names.
    for (const std::string& name : {std::string(""), std::string("<b>x</b>"), std::string("a\u0007b"),
                                    std::string(26, 'n'), std::string("x\u202Ey")}) {
        Response refused = backend.Put("/v1/me/display-name", {{"displayName", name}}, owner.ticket);
        EXPECT_EQ(refused.status, 400) << name;
        EXPECT_EQ(refused.code(), "DisplayNameInvalid") << name;
    }
    // The last accepted name is still in place after the five refusals.
    EXPECT_EQ(backend.Get("/v1/me", owner.ticket).body["displayName"], "Corredora");
    ASSERT_EQ(backend
                  .Post("/v1/me/statistics", {{"statistics", {{{"name", "Races Won"}, {"value", 3}}}}},
                        owner.ticket)
                  .status,
              200);
    Response board = backend.Get("/v1/leaderboards/Races%20Won", other.ticket);
    EXPECT_EQ(board.body["entries"][0]["displayName"], "Corredora");
}

TEST_F(BackendPlayerData, TitleDataIsSeededAndOnlyOperatorsChangeIt) {
    Response all = backend.Get("/v1/title-data", other.ticket);
    ASSERT_EQ(all.status, 200);
    EXPECT_EQ(all.body["data"]["minVersion"], "1.2.0");
    EXPECT_EQ(all.body["data"]["minLeaderboardVersion"], "1.1.0");
    // Version 1 of the daily challenge plays rotation[1]; yesterday is rotation[0].
    EXPECT_EQ(json::parse(all.body["data"]["minigame"].get<std::string>()),
              json({{"name", "level_b"}, {"yesterday", "level_a"}}));

    std::string body = json{{"data", {{"minVersion", "9.0.0"}}}}.dump();
    // A player's ticket does not count as an operator key, so the answer is that the key is
    // missing, whereas a wrong key gets a code of its own.
    EXPECT_EQ(backend.Send("PUT", "/v1/admin/title-data", &body, TestBackend::Bearer(other.ticket)).code(),
              "AdminKeyMissing");
    EXPECT_EQ(
        backend.Send("PUT", "/v1/admin/title-data", &body, {{"X-Admin-Key", "wrong-key-0123456789"}}).code(),
        "AdminKeyInvalid");
    // A null removes the key. The read below asks for both names and gets just minVersion back.
    Response set = backend.Admin("PUT", "/v1/admin/title-data",
                                 {{"data", {{"minVersion", "1.3.0"}, {"minigame", nullptr}}}});
    ASSERT_EQ(set.status, 200) << set;
    Response some = backend.Get("/v1/title-data?keys=minVersion,minigame", other.ticket);
    EXPECT_EQ(some.body["data"], json({{"minVersion", "1.3.0"}}));
    // What an operator set survives restarts: the seed fills only missing keys.
    backend.Restart();
    EXPECT_EQ(backend.Get("/v1/title-data?keys=minVersion", other.ticket).body["data"]["minVersion"],
              "1.3.0");
}

}  // namespace
}  // namespace korvex::backend::test
