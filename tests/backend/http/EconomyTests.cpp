/*
 * Exercises the catalogue, store, purchase, currency and inventory routes with one logged-in
 * buyer. The fixture's helpers send the requests, and the tests compare the replies with an
 * inventory fetched afterwards, so both the answer and the stored state are checked. Each write
 * carries a request id: repeating the request replays the first answer, and a different request
 * under that id is refused, so ids must differ within a test unless reuse is the point. The
 * expected prices and counts come from the loaded content and change with it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/TestBackend.h"

namespace korvex::backend::test {
namespace {

using nlohmann::json;

// The members are public because the state lambdas in RetriedRequestsAreAppliedOnce take a
// BackendEconomy&. A test class derived from the fixture could not reach protected members through
// a reference to its base.
class BackendEconomy : public ::testing::Test {
public:
    void SetUp() override { player = backend.Login("buyer"); }

    // The price is the caller's claim, which the backend checks against what the stores ask. An
    // empty store leaves storeId out of the body altogether, and a purchase can still succeed
    // without it, as the 50 CT pack does.
    Response Buy(const std::string& item, int64_t price, const std::string& requestId,
                 const std::string& store = "") {
        json body = {{"itemId", item}, {"currency", "CT"}, {"price", price}, {"requestId", requestId}};
        if (!store.empty()) body["storeId"] = store;
        return backend.Post("/v1/me/purchases", body, player.ticket);
    }
    Response Add(int64_t amount, const std::string& requestId) {
        return backend.Post("/v1/me/currency/add",
                            {{"currency", "CT"}, {"amount", amount}, {"requestId", requestId}},
                            player.ticket);
    }
    json Inventory() { return backend.Get("/v1/me/inventory", player.ticket).body; }
    int64_t Balance() { return Inventory()["currencies"]["CT"].get<int64_t>(); }
    // Returns the first inventory entry for the item, or JSON null when the player has none.
    // Indexing that null by key yields another null instead of throwing, so a missing item shows
    // up as a failed comparison.
    json Instance(const std::string& item) {
        json inventory = Inventory();
        for (const json& entry : inventory["items"])
            if (entry["itemId"] == item) return entry;
        return nullptr;
    }

    TestBackend backend;
    Player player;
};

TEST_F(BackendEconomy, CatalogueAndStoresComeFromTheContent) {
    Response catalog = backend.Get("/v1/catalog", player.ticket);
    ASSERT_EQ(catalog.status, 200);
    // The checks below pick entries 0, 5 and 9 by position, so both the number of items and their
    // order matter.
    ASSERT_EQ(catalog.body["items"].size(), 10u);
    const json& first = catalog.body["items"][0];
    EXPECT_EQ(first["itemId"], "stickman_head");
    EXPECT_EQ(first["imageUrl"], "images/catalog/stickman_head.png");
    EXPECT_FALSE(first["consumable"].get<bool>());
    EXPECT_TRUE(catalog.body["items"][5]["consumable"].get<bool>());
    EXPECT_EQ(catalog.body["items"][9]["bundle"],
              json::parse(R"([{"itemId": "powerup_boost", "amount": 3}])"));

    Response store = backend.Get("/v1/stores/skins_head", player.ticket);
    ASSERT_EQ(store.status, 200);
    EXPECT_EQ(store.body["currency"], "CT");
    // customData is a string that holds JSON, not a nested object, so its inner text must match
    // exactly, while spacing and key order outside it do not matter.
    EXPECT_EQ(store.body["items"][1], json::parse(R"({"itemId": "llama_head", "price": 300,
                                                      "customData": "{\"order\": 10}"})"));
    EXPECT_EQ(backend.Get("/v1/stores/nowhere", player.ticket).code(), "StoreNotFound");
}

TEST_F(BackendEconomy, InitialItemsThenAPurchaseThatMustBePaidFor) {
    // CT is listed with 0 before anything is earned, so Balance can read it for a new player.
    EXPECT_EQ(Inventory(), json::parse(R"({"items": [], "currencies": {"CT": 0}})"));
    Response initial = Buy("initial_items", 0, "initial-0001");
    ASSERT_EQ(initial.status, 200) << initial;
    EXPECT_EQ(initial.body["items"].size(), 4u);
    EXPECT_EQ(Instance("powerup_boost")["remainingUses"], 1);
    // Only consumables carry remainingUses; for other items the key is absent rather than zero.
    EXPECT_FALSE(Instance("stickman_head").contains("remainingUses"));

    Response poor = Buy("powerup_boost_pack_3", 50, "pack-0001");
    EXPECT_EQ(poor.status, 409);
    EXPECT_EQ(poor.code(), "InsufficientFunds");
    EXPECT_NE(poor.message().find("costs 50 CT and the balance is 0 CT"), std::string::npos)
        << poor.message();
    // The refused purchase must not have delivered the pack's uses.
    EXPECT_EQ(Instance("powerup_boost")["remainingUses"], 1);

    ASSERT_EQ(Add(80, "earn-0001").status, 200);
    // The refused attempt stored nothing, so the same request id now goes through.
    Response paid = Buy("powerup_boost_pack_3", 50, "pack-0001");
    ASSERT_EQ(paid.status, 200) << paid;
    // 80 earned less 50 spent leaves 30. The pack's three uses join the one already owned, 1 + 3 =
    // 4, in the existing entry, so the inventory still lists four items.
    EXPECT_EQ(paid.body["balance"], 30);
    EXPECT_EQ(paid.body["items"][0]["remainingUses"], 4);
    EXPECT_EQ(Instance("powerup_boost")["remainingUses"], 4);
    EXPECT_EQ(Balance(), 30);
    EXPECT_EQ(Inventory()["items"].size(), 4u);
}

TEST_F(BackendEconomy, ThePriceMustBeOneTheStoresAsk) {
    // Enough for every price in the table, so no row can fail for lack of funds.
    ASSERT_EQ(Add(5000, "earn-0001").status, 200);
    // The rows run in order on one player, and later rows depend on earlier ones: buying
    // llama_head for 300 is what makes the next row AlreadyOwned. An empty code marks a row that
    // succeeds.
    const struct {
        std::string item;
        int64_t price;
        std::string store;
        int status;
        std::string code;
    } cases[] = {
        {"llama_head", 100, "", 409, "PriceMismatch"},
        {"crown_head", 1500, "powerup_store", 404, "ItemNotInStore"},
        {"crown_head", 1500, "nowhere", 404, "StoreNotFound"},
        {"secret_level", 0, "", 409, "PriceMismatch"},
        {"ghost_item", 0, "", 404, "ItemNotFound"},
        {"llama_head", -1, "", 400, "FieldInvalid"},
        {"llama_head", 300, "skins_head", 200, ""},
        {"llama_head", 300, "", 409, "AlreadyOwned"},
        {"crown_head", 0, "", 200, ""},  // hats are prizes the game hands out
        {"crown_head", 0, "", 200, ""},  // owned already: a free grant changes nothing
    };
    int n = 0;
    for (const auto& c : cases) {
        // The counter gives each row its own request id, from price-check-0 upwards. With a shared
        // id, later rows would be refused as reuse before their price was judged.
        Response response = Buy(c.item, c.price, "price-check-" + std::to_string(n++), c.store);
        EXPECT_EQ(response.status, c.status) << c.item << " " << c.price << ": " << response;
        if (!c.code.empty()) {
            EXPECT_EQ(response.code(), c.code) << c.item << " " << c.price;
        }
    }
    // Only llama_head was charged, 5000 - 300 = 4700. The two entries are that item and a single
    // crown_head, although it was granted twice.
    EXPECT_EQ(Balance(), 4700);
    EXPECT_EQ(Inventory()["items"].size(), 2u);
    // Buy has CT built in, so this request is written out. The answer is about the currency even
    // though llama_head is already owned and does not cost 1.
    Response gems = backend.Post(
        "/v1/me/purchases",
        {{"itemId", "llama_head"}, {"currency", "GEMS"}, {"price", 1}, {"requestId", "gems-0001"}},
        player.ticket);
    EXPECT_EQ(gems.code(), "CurrencyUnknown");
}

// Every de-duplicated write: sent twice with one request id it takes effect once, and the retry
// gets the first answer; the same id on a different request is refused.
TEST_F(BackendEconomy, RetriedRequestsAreAppliedOnce) {
    // The setup leaves 950 CT and four boost uses, enough for every row below to succeed the first
    // time.
    ASSERT_EQ(Add(1000, "setup-0001").status, 200);
    ASSERT_EQ(Buy("initial_items", 0, "setup-0002").status, 200);
    ASSERT_EQ(Buy("powerup_boost_pack_3", 50, "setup-0003").status, 200);
    std::string boost = Instance("powerup_boost")["instanceId"];
    const struct {
        const char* what;
        std::string path;
        json body;
        // A different request under an id that has been used. The subtract row takes the id of the
        // add row, which shows that ids are shared between routes and that add must run before
        // subtract.
        json changed;
        // Reads the part of the player's state that the request should change, fetched again at
        // each call.
        std::function<json(BackendEconomy&)> state;
    } cases[] = {
        {"purchase",
         "/v1/me/purchases",
         {{"itemId", "powerup_boost_pack_3"},
          {"currency", "CT"},
          {"price", 50},
          {"requestId", "retry-purchase"}},
         {{"itemId", "powerup_boost_pack_3"},
          {"currency", "CT"},
          {"price", 50},
          {"requestId", "retry-purchase"},
          {"storeId", "powerup_store"}},
         [](BackendEconomy& t) {
             // Holds both the balance and the uses, so a second charge or a second delivery would
             // each show.
             return json{t.Balance(), t.Instance("powerup_boost")["remainingUses"]};
         }},
        {"consume",
         "/v1/me/consume",
         {{"instanceId", boost}, {"count", 2}, {"requestId", "retry-consume"}},
         {{"instanceId", boost}, {"count", 1}, {"requestId", "retry-consume"}},
         [](BackendEconomy& t) { return t.Instance("powerup_boost")["remainingUses"]; }},
        {"add",
         "/v1/me/currency/add",
         {{"currency", "CT"}, {"amount", 25}, {"requestId", "retry-add"}},
         {{"currency", "CT"}, {"amount", 26}, {"requestId", "retry-add"}},
         [](BackendEconomy& t) { return json(t.Balance()); }},
        {"subtract",
         "/v1/me/currency/subtract",
         {{"currency", "CT"}, {"amount", 40}, {"requestId", "retry-subtract"}},
         {{"currency", "CT"}, {"amount", 40}, {"requestId", "retry-add"}},
         [](BackendEconomy& t) { return json(t.Balance()); }},
    };
    for (const auto& c : cases) {
        json before = c.state(*this);
        Response first = backend.Post(c.path, c.body, player.ticket);
        ASSERT_EQ(first.status, 200) << c.what << ": " << first;
        json after = c.state(*this);
        // Without a visible change here, the later checks that nothing changed again would prove
        // nothing.
        EXPECT_NE(after, before) << c.what;
        Response retry = backend.Post(c.path, c.body, player.ticket);
        ASSERT_EQ(retry.status, 200) << c.what;
        // The raw text is compared, so the replay has to repeat the first answer exactly; the
        // header is what tells the two apart.
        EXPECT_EQ(retry.text, first.text) << c.what;
        EXPECT_EQ(retry.headers.count("Idempotent-Replayed"), 1u) << c.what;
        EXPECT_EQ(first.headers.count("Idempotent-Replayed"), 0u) << c.what;
        EXPECT_EQ(c.state(*this), after) << c.what;
        Response reused = backend.Post(c.path, c.changed, player.ticket);
        EXPECT_EQ(reused.status, 409) << c.what;
        EXPECT_EQ(reused.code(), "RequestIdReused") << c.what;
        EXPECT_EQ(c.state(*this), after) << c.what;
    }
    // Request ids belong to their player: another player may use the same one.
    Player second = backend.Login("second");
    // A new player starts at 0, so 25 means the amount was really added. A replay of the first
    // player's answer would have said 925.
    EXPECT_EQ(backend
                  .Post("/v1/me/currency/add",
                        {{"currency", "CT"}, {"amount", 25}, {"requestId", "retry-add"}}, second.ticket)
                  .body["balance"],
              25);
    EXPECT_EQ(
        backend
            .Post("/v1/me/purchases",
                  {{"itemId", "x"}, {"currency", "CT"}, {"price", 0}, {"requestId", "short"}}, player.ticket)
            .code(),
        "FieldInvalid");
}

TEST_F(BackendEconomy, ConsumingUsesUpAnInstance) {
    ASSERT_EQ(Buy("initial_items", 0, "setup-0001").status, 200);
    std::string boost = Instance("powerup_boost")["instanceId"];
    std::string hat = Instance("stickman_head")["instanceId"];
    auto consume = [&](const std::string& instance, int count, const std::string& id) {
        return backend.Post("/v1/me/consume", {{"instanceId", instance}, {"count", count}, {"requestId", id}},
                            player.ticket);
    };
    // The initial items include one boost use, so asking for two is refused as a whole and the
    // single use stays.
    EXPECT_EQ(consume(boost, 2, "consume-0001").code(), "NotEnoughUses");
    EXPECT_EQ(consume(hat, 1, "consume-0002").code(), "NotConsumable");
    EXPECT_EQ(consume("", 1, "consume-0003").code(), "InstanceNotFound");
    EXPECT_EQ(consume(boost, 0, "consume-0004").code(), "FieldInvalid");
    Player thief = backend.Login("thief");
    // Another player's instance gets the same answer as an unknown one, so the reply does not
    // reveal that it exists.
    EXPECT_EQ(backend
                  .Post("/v1/me/consume",
                        {{"instanceId", boost}, {"count", 1}, {"requestId", "consume-0005"}}, thief.ticket)
                  .code(),
              "InstanceNotFound");
    Response last = consume(boost, 1, "consume-0006");
    ASSERT_EQ(last.status, 200) << last;
    // The refused attempts used nothing up, so the one use is still there to spend. At 0 the entry
    // leaves the inventory instead of staying with no uses.
    EXPECT_EQ(last.body["remainingUses"], 0);
    EXPECT_TRUE(Instance("powerup_boost").is_null());

    // This player has earned no CT, so even 1 is too much, and the balance stays at 0 instead of
    // going negative.
    Response overdrawn =
        backend.Post("/v1/me/currency/subtract",
                     {{"currency", "CT"}, {"amount", 1}, {"requestId", "spend-0001"}}, player.ticket);
    EXPECT_EQ(overdrawn.code(), "InsufficientFunds");
    EXPECT_EQ(Balance(), 0);
}

}  // namespace
}  // namespace korvex::backend::test
