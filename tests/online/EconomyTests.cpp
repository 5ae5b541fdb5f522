/*
 * Exercises purchases, currency, powerups, the trophy record, stores, prizes and catalogue images
 * through the facade, then compares the facade's cached state with what the service reports. Most
 * requests go through Batch, so a refusal comes back as a registry with an error code and a retry.
 * The currency tests let a request fail first, add funds directly at the service and run the same
 * retry twice to show that it takes effect once. The image test sets up a service of its own with
 * a small content folder.
 */
#include <filesystem>

#include "engine/render/ImageFile.h"
#include "online/OnlineFixture.h"
#include "support/LogCapture.h"
#include "ui/widgets/PopLog.h"

namespace korvex::test {
namespace {

using VelmorLib::Playfab::PlayfabManager;

class FacadeEconomyTest : public OnlineTest {
protected:
    // Turns a task that returns a value into a plain routine, so that it can join a batch where
    // only its failure matters. The task is moved in and cannot be awaited afterwards.
    template <typename T>
    static engine::Routine AsRoutine(engine::Task<T> task) {
        return PlayfabManager::AsRoutine(std::move(task));
    }

    // Adds currency at the service without going through the facade. Each caller passes its own
    // request id.
    void AddFunds(int amount, const std::string& requestId) {
        auto added =
            service().Post("/v1/me/currency/add",
                           {{"currency", "CT"}, {"amount", amount}, {"requestId", requestId}}, Me().ticket);
        ASSERT_EQ(added.status, 200) << added;
    }
    // Reads the balance from the service, not from the facade's cache, so a test can compare the
    // two. An inventory without this currency gives -1.
    int Balance() {
        return service().Get("/v1/me/inventory", Me().ticket).body["currencies"].value("CT", -1);
    }
};

TEST_F(FacadeEconomyTest, APurchaseBeyondTheBalanceFailsAndItsRetriesBuyOnce) {
    Login("economy-buy");
    // The inventory is cached before the purchase so that the size taken next reflects what the
    // player really holds.
    Run(facade().CacheUserInventory());
    auto before = facade().inventoryItems.size();
    FailureRegistry refused = Batch(Routines(facade().PurchaseItem("llama_head", "CT", 300)));
    ASSERT_TRUE(refused.requestError);
    EXPECT_EQ(refused.requestError->code, "InsufficientFunds");
    EXPECT_EQ(facade().inventoryItems.size(), before) << "a failed purchase leaves the cache";
    ASSERT_EQ(refused.retryMethodList.size(), 1u);

    AddFunds(500, "economy-funds-1");
    // The same retry twice, as after an answer that got lost: one purchase.
    for (int i = 0; i < 2; ++i) {
        // The first retry leaves 500 - 300 = 200. If the second counted as a new purchase, 200
        // would not cover the price and it would be refused, so its success shows that it was
        // recognised as the same request.
        FailureRegistry retried = Batch(Routines(refused.retryMethodList[0]()));
        EXPECT_FALSE(retried.requestError) << (retried.requestError ? retried.requestError->message : "");
    }
    EXPECT_TRUE(facade().HasItemInInventory("llama_head"));
    EXPECT_EQ(facade().GetTrophies(), 200);
    EXPECT_EQ(Balance(), 200);
}

TEST_F(FacadeEconomyTest, ARetriedSubtractionIsAppliedOnce) {
    Login("economy-subtract");
    FailureRegistry refused = Batch(Routines(facade().SubtractTrophies(40)));
    ASSERT_EQ(refused.retryMethodList.size(), 1u);
    AddFunds(100, "economy-funds-2");
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(Batch(Routines(refused.retryMethodList[0]())).requestError);
    // 100 - 40 = 60; a subtraction applied twice would leave 20.
    EXPECT_EQ(Balance(), 60);
    EXPECT_EQ(facade().GetTrophies(), 60);
}

TEST_F(FacadeEconomyTest, PowerupsAreCountedAndConsumed) {
    Login("economy-powerups");
    // One pack bought at price 0 arrives as three single powerups, and consuming one leaves two.
    EXPECT_FALSE(Batch(Routines(facade().PurchaseItem("powerup_boost_pack_3", "CT", 0))).requestError);
    EXPECT_EQ(facade().GetInventoryItemCount("powerup_boost"), 3);
    EXPECT_FALSE(facade().GetItemInstanceId("powerup_boost").empty());
    EXPECT_FALSE(Batch(Routines(facade().ConsumePowerupItem("powerup_boost"))).requestError);
    EXPECT_EQ(facade().GetInventoryItemCount("powerup_boost"), 2);

    // Not held: an empty instance id goes out and the service's refusal is registered.
    EXPECT_EQ(facade().GetItemInstanceId("powerup_freeze"), "");
    FailureRegistry refused = Batch(Routines(facade().ConsumeItem("powerup_freeze", 1)));
    ASSERT_TRUE(refused.requestError);
    EXPECT_EQ(refused.requestError->code, "InstanceNotFound");
}

TEST_F(FacadeEconomyTest, TheTrophyRecordIsWrittenOnlyAfterAnAdditionSucceeded) {
    backend::test::Player me = Login("economy-trophies");
    // An addition this large is refused, so neither the facade's record nor the key at the service
    // may appear.
    FailureRegistry refused = Batch(Routines(facade().AddTrophies(2000000)));
    ASSERT_TRUE(refused.requestError);
    EXPECT_EQ(facade().GetMaxTrophy(), 0);
    EXPECT_FALSE(service().Get("/v1/me/data", me.ticket).body["data"].contains("trophy_max"));

    EXPECT_FALSE(Batch(Routines(facade().AddTrophies(120))).requestError);
    EXPECT_FALSE(Batch(Routines(facade().SubtractTrophies(20))).requestError);
    // Adding 120 and taking 20 leaves 100, while the record keeps the peak of 120.
    EXPECT_EQ(facade().GetTrophies(), 100);
    EXPECT_EQ(facade().GetMaxTrophy(), 120);
    // A second player reads the record, which works only if it was written with public permission.
    auto other = service().Login("economy-watcher");
    auto seen = service().Get("/v1/players/" + me.id + "/data?keys=trophy_max", other.ticket);
    EXPECT_EQ(seen.body["data"]["trophy_max"]["value"], "120") << "public";
}

TEST_F(FacadeEconomyTest, CatalogueStoresAndPrizes) {
    Login("economy-catalogue");
    auto catalog = Take(facade().CacheCatalogItems());
    ASSERT_TRUE(catalog);
    auto hats = facade().GetCatalogItems("Hat");
    // The check of the classes below would also pass for an empty list, so the list must be shown
    // to have items first.
    ASSERT_FALSE(hats.empty());
    EXPECT_TRUE(
        std::all_of(hats.begin(), hats.end(), [](const auto& item) { return item.itemClass == "Hat"; }));
    // An empty class filters nothing and returns the whole catalogue.
    EXPECT_EQ(facade().GetCatalogItems("").size(), facade().allCatalogItems.size());

    // Null means that the store has not been read yet.
    EXPECT_EQ(facade().GetPowerupStore(), nullptr);
    Run(facade().CachePowerupStore());
    ASSERT_NE(facade().GetPowerupStore(), nullptr);
    EXPECT_FALSE(facade().GetPowerupStore()->empty());
    EXPECT_TRUE(Batch(Routines(AsRoutine(facade().GetStoreItems("no_such_store")))).requestError);
    service().Stop();
    FailureRegistry unreachable = Batch(Routines(facade().CacheFreebiesStore()));
    // The service is started again before the checks, because the prize requests further down need
    // it.
    service().Start();
    EXPECT_TRUE(unreachable.requestError);
    EXPECT_EQ(facade().GetFreebiesStore(), nullptr) << "a failed read leaves the cache absent";

    // Prize 2 is registered twice but stored once, so the service ends up with [2,5].
    Run(facade().RegisterPrizeCollected(2));
    Run(facade().RegisterPrizeCollected(2));
    Run(facade().RegisterPrizeCollected(5));
    EXPECT_TRUE(facade().HasCollectedPrize(2));
    EXPECT_EQ(service().Get("/v1/me/data", Me().ticket).body["data"]["collected_prizes"]["value"], "[2,5]");
}

TEST_F(FacadeEconomyTest, CatalogueImagesDownloadAndAMissingOneIsGivenUpAfterItsTries) {
    // A content root of our own, with pictures for the service to serve.
    const std::filesystem::path content = temp().path() / "content";
    std::filesystem::create_directories(content);
    // Only these two folders are copied. The images folder is created empty and given a single
    // picture, so any other image path is certain to be missing.
    for (const char* part : {"settings", "backend"})
        std::filesystem::copy(std::filesystem::path(KORVEX_CONTENT_DIR) / part, content / part,
                              std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(content / "images" / "catalog");
    // Unequal sides make a swapped width and height visible in the checks below.
    ASSERT_TRUE(engine::WritePng(engine::Image(3, 2, {255, 0, 0, 255}),
                                 content / "images/catalog/stickman_head.png"));
    backend::test::TestBackend pictures(
        [&](backend::ServerOptions& options) { options.contentDir = content; });
    // The address is changed before Login, so the login and all later requests go to this second
    // service.
    facade().backendUrl = "http://127.0.0.1:" + std::to_string(pictures.port());
    Login("economy-images");
    Take(facade().CacheCatalogItems());
    // Three tries with a quarter of a second between them keep the unreachable download short.
    facade().imageDownloadAttempts = 3;
    facade().imageRetryDelaySeconds = 0.25f;

    // This flag is static and would stay on for later tests in the same process, so it is switched
    // off again once the batch is done.
    VelmorLib::Logs::PopLog::debugBuild = true;
    LogCapture log;
    // These routines are only built and counted, never run; the downloads under test are the three
    // below.
    std::vector<engine::Routine> downloads = facade().DownloadCatalogImages();
    EXPECT_TRUE(facade().downloadedImages.empty());
    EXPECT_GT(downloads.size(), 1u);
    // A port nobody listens on: no answer at all, which is worth trying again.
    backend::test::ReservedPort closed;
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(closed.port()) + "/images/x.png";
    std::vector<engine::Routine> three;
    three.push_back(facade().DownloadImage("images/catalog/stickman_head.png"));
    three.push_back(facade().DownloadImage("images/catalog/missing.png"));
    three.push_back(facade().DownloadImage(unreachable));
    FailureRegistry outcome = Batch(std::move(three));
    VelmorLib::Logs::PopLog::debugBuild = false;
    EXPECT_FALSE(outcome.requestError) << "image downloads never register failures";

    // Images are looked up by the same path or address that was passed to DownloadImage.
    const engine::Image* picture = facade().GetDownloadedImage("images/catalog/stickman_head.png");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), 3);
    EXPECT_EQ(picture->height(), 2);
    EXPECT_EQ(facade().GetDownloadedImage("images/catalog/missing.png"), nullptr);
    EXPECT_EQ(facade().GetDownloadedImage(unreachable), nullptr);
    // Counts the error lines that name the address, one for each failed try. A line that names it
    // twice still counts once.
    auto tries = [&log](const std::string& url) {
        int count = 0;
        for (const std::string& line : log.Texts(engine::LogLevel::Error))
            count += line.find(url) != std::string::npos;
        return count;
    };
    // The service's 404 would only be given again; silence is tried up to the limit.
    EXPECT_EQ(tries("images/catalog/missing.png"), 1);
    EXPECT_EQ(tries(unreachable), 3);
    bool named = false;
    // Both texts have to be in the same warning line, so a 404 logged for another image does not
    // count.
    for (const std::string& line : log.Texts(engine::LogLevel::Warning))
        named |= line.find("images/catalog/missing.png") != std::string::npos &&
                 line.find("404 ImageNotFound") != std::string::npos;
    EXPECT_TRUE(named) << "the log file says which image the service does not have";
}

}  // namespace
}  // namespace korvex::test
