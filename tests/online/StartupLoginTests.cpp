/*
 * Runs the start-up login against a real service and breaks it at chosen moments. loginProgress
 * climbs from 0 to 5, and tests use its value to decide when to stop or freeze the service, then
 * check the reported failure, the time-out, the popup and the restart. Some call PlayfabLogin,
 * which brings the popups and events with it; others start PlayfabStartupRoutine themselves to
 * receive the failure point in a callback. Further cases cover image downloads that outlive the
 * login and the minimum version check.
 */
#include "online/OnlineFixture.h"
#include "support/LogCapture.h"
#include "support/ServiceProcess.h"

namespace korvex::test {
namespace {

using VelmorLib::Playfab::RequestError;

class FacadeStartupLoginTest : public OnlineTest {
protected:
    // The listeners are attached once per test, so the counters add up over all logins in it.
    // Tests with several logins compare against earlier counts.
    FacadeStartupLoginTest() {
        facade().deviceUniqueIdentifier = "device-startup";
        facade().OnLoginUpdate.push_back([this](float progress) { updates_.push_back(progress); });
        facade().OnLoginSuccess.push_back([this] { ++successes_; });
        facade().OnLoginRetry.push_back([this] { ++retries_; });
    }

    std::vector<float> updates_;
    int successes_ = 0;
    // Counts OnLoginRetry, which is raised for the first login too: one plain PlayfabLogin gives
    // 1, and a restart after a failure gives 2.
    int retries_ = 0;
};

TEST_F(FacadeStartupLoginTest, CompletesAndFillsEveryCache) {
    int onLogin = 0;
    facade().OnLogin.push_back([&onLogin] { ++onLogin; });
    facade().PlayfabLogin();
    // Progress 5 marks the end of the sequence, with the caches filled.
    ASSERT_TRUE(StepUntil([&] { return facade().loginProgress == 5; }));
    EXPECT_EQ(successes_, 1);
    EXPECT_EQ(onLogin, 1);
    EXPECT_EQ(retries_, 1);
    EXPECT_FALSE(facade().loginTimeout.IsRunning()) << "stopped on success";
    // These are one third, two thirds and one as floats. The search compares exactly, so the
    // reported values must match to the bit.
    for (float point : {0.33333334f, 0.6666667f, 1.0f})
        EXPECT_NE(std::find(updates_.begin(), updates_.end(), point), updates_.end()) << point;

    PlayfabManager& f = facade();
    EXPECT_TRUE(f.newlyCreated);
    EXPECT_EQ(f.minGameVersion, "0.1.0");
    EXPECT_TRUE(f.dailyChallengeVersionKnown);
    EXPECT_GE(f.dailyChallengeVersion, 1);
    EXPECT_FALSE(f.dailyChallengeId.empty());
    EXPECT_NE(f.dailyChallenge, nullptr);
    EXPECT_FALSE(f.allCatalogItems.empty());
    for (const auto* store : {f.GetHatSkinStore(), f.GetBodySkinStore(), f.GetTrailSkinStore(),
                              f.GetPowerupStore(), f.GetOffersStore(), f.GetFreebiesStore()})
        EXPECT_NE(store, nullptr);
    // The new account got its initial items and default skins.
    EXPECT_TRUE(f.HasItemInInventory("stickman_head"));
    EXPECT_EQ(f.headSkinEquipped, "stickman_head");
    ASSERT_TRUE(f.GetTodayLeaderboardEntriesFirst());
    // A new account has no entry of its own today, so there is nothing to list around it, while
    // the top list is still present.
    EXPECT_EQ(f.GetTodayLeaderboardEntriesAround(), nullptr) << "no time yet today";
    // The refresh after the initial-items write may land after the login has finished, so it is
    // waited for separately.
    EXPECT_TRUE(StepUntil([&] { return f.cachedUserData.count("initialItems") == 1; }))
        << "the write's refresh reached the cache";
}

// The service goes away when the sequence reaches each point: the sequence reports that point at
// once, with its time-out stopped.
TEST_F(FacadeStartupLoginTest, ReportsTheFailurePointWhereTheServiceStopped) {
    for (int point = 0; point <= 4; ++point) {
        SCOPED_TRACE("stopped at point " + std::to_string(point));
        // Each round starts with a running service, and progress is reset by hand because the
        // routine is started without PlayfabLogin.
        service().Restart();
        facade().loginProgress = 0;
        std::optional<int> failedAt;
        facade().newlyCreated = false;
        std::string id = "device-point-" + std::to_string(point);
        // Progress is already 0 before the first frame, so for this point the service has to be
        // down before the routine starts.
        if (point == 0) service().Stop();
        // The time-out normally runs beside the sequence. It is started here by hand so the test
        // can see that a failure stops it.
        facade().loginTimeout = facade().StartRoutine(facade().WaitLoginTimeout());
        facade().loginRoutine = facade().StartRoutine(facade().PlayfabStartupRoutine(
            id, [&failedAt](int at) { failedAt = at; }, 0));
        bool stopped = point == 0;
        // The condition also acts: it is evaluated before each frame and stops the service the
        // first time progress equals the point. Ending on a finished routine as well keeps a
        // missing report from using up the whole wait.
        ASSERT_TRUE(StepUntil([&] {
            if (!stopped && facade().loginProgress == point) {
                service().Stop();
                stopped = true;
            }
            return failedAt.has_value() || !facade().loginRoutine.IsRunning();
        }));
        ASSERT_TRUE(failedAt.has_value());
        EXPECT_EQ(*failedAt, point);
        EXPECT_FALSE(facade().loginTimeout.IsRunning());
        service().Start();
    }
}

// A new account whose first start-up fails before the initial items went out logs in again as an
// account that is no longer new; it still gets them, once.
TEST_F(FacadeStartupLoginTest, InitialItemsAreGivenOnceWhateverPointFailed) {
    for (int point = 1; point <= 3; ++point) {
        SCOPED_TRACE("failed at point " + std::to_string(point));
        std::string id = "device-items-" + std::to_string(point);
        std::optional<int> failedAt;
        // The account is created in this run, which then fails at the chosen point. The later
        // logins reuse the same id.
        facade().loginRoutine = facade().StartRoutine(facade().PlayfabStartupRoutine(
            id, [&failedAt](int at) { failedAt = at; }, 0));
        bool stopped = false;
        ASSERT_TRUE(StepUntil([&] {
            if (!stopped && facade().loginProgress == point) {
                service().Stop();
                stopped = true;
            }
            return !facade().loginRoutine.IsRunning();
        }));
        ASSERT_EQ(failedAt, point);
        service().Start();

        // The first pass must hand out the items that are still owed, and the second must add
        // none.
        for (int login = 0; login < 2; ++login) {
            facade().loginProgress = 0;
            facade().loginRoutine = facade().StartRoutine(facade().PlayfabStartupRoutine(id, {}, 0));
            ASSERT_TRUE(StepUntil([&] { return !facade().loginRoutine.IsRunning(); }));
            ASSERT_EQ(facade().loginProgress, 5);
            // The account already exists by now, so newlyCreated alone can't decide whether the
            // items are due.
            EXPECT_FALSE(facade().newlyCreated);
            Run(facade().CacheUserInventory());
            EXPECT_TRUE(facade().HasItemInInventory("stickman_head")) << "login " << login;
            int freezes = 0;
            // Uses are summed, and an item without a use count is taken as 1. A second gift would
            // therefore show as 2 whether it arrived as another entry or as one more use.
            for (const auto& item : facade().inventoryItems)
                if (item.itemId == "powerup_freeze") freezes += item.remainingUses.value_or(1);
            EXPECT_EQ(freezes, 1) << "login " << login;
            Run(facade().CacheUserData());
            // Checked before the lookup below, because operator[] would insert an empty entry for
            // a missing key.
            ASSERT_EQ(facade().cachedUserData.count("initialItems"), 1u);
            EXPECT_EQ(facade().cachedUserData["initialItems"].value, "true");
        }
    }
}

// The start-up login with an image host that takes connections and never answers: the downloads
// wait on their own workers, the login completes without them and its restart stops them.
TEST_F(FacadeStartupLoginTest, AnImageHostThatNeverAnswersDoesNotHoldUpTheLogin) {
    SilentHost images;
    // The stored options hold a reference to images, so a service restart that applies them must
    // happen while that host is alive.
    ReconfigureService(
        [&images](backend::ServerOptions& options) { options.config.imageBaseUrl = images.url() + "/"; });
    // Long enough that the unanswered image requests don't time out and leave the count during the
    // test.
    facade().requestTimeoutSeconds = 600;
    facade().PlayfabLogin();
    // Waiting for the failure popup too ends the wait as soon as the login fails, and the next
    // check then reports the progress reached.
    ASSERT_TRUE(StepUntil([&] { return successes_ == 1 || OpenPopup("Connection Fail Accept Only"); }));
    ASSERT_EQ(successes_, 1) << "progress " << facade().loginProgress;
    ASSERT_FALSE(facade().allCatalogItems.empty());
    EXPECT_TRUE(facade().imageDownloads.IsRunning()) << "the images are still on their way";
    EXPECT_TRUE(facade().downloadedImages.empty());
    int imagesNamed = 0;
    for (const auto& item : facade().allCatalogItems) imagesNamed += !item.itemImageUrl.empty();
    // The host accepts but never answers, so each catalogue item with an image is exactly one
    // request still open.
    EXPECT_EQ(facade().Client().Outstanding(), imagesNamed);

    // A restart stops the old downloads and asks again; the login goes ahead of them.
    facade().PlayfabLogin();
    ASSERT_TRUE(StepUntil([&] { return successes_ == 2; }));
    // If the restart kept the old downloads, the count would near twice imagesNamed. Allowing one
    // extra per worker covers requests that are still being cut off.
    EXPECT_LE(facade().Client().Outstanding(),
              imagesNamed + VelmorLib::Playfab::BackendClient::kDownloadWorkers)
        << "the first downloads were dropped, but for those being cut off";

    // Stopped for good: nothing is left waiting on the host.
    facade().StopRoutine(facade().imageDownloads);
    // Cancelled requests leave the count over the following frames, not at the moment the routine
    // stops.
    ASSERT_TRUE(StepUntil([&] { return facade().Client().Outstanding() == 0; }));
}

// The shipped catalogue names images the service's content does not have: each is refused
// once, plainly, and the login does not wait for them.
TEST_F(FacadeStartupLoginTest, CatalogueImagesTheServiceLacksAreRefusedOnceEach) {
    // With four attempts allowed, a single warning per image proves that a 404 is not tried again.
    // The fixture's default of one attempt could not show this.
    facade().imageDownloadAttempts = 4;
    // Created before the login so that it sees the warnings of the first downloads.
    LogCapture log;
    facade().PlayfabLogin();
    ASSERT_TRUE(StepUntil([&] { return successes_ == 1; }));
    // The login finishes without the images, so their routine needs its own wait before the log is
    // counted.
    ASSERT_TRUE(StepUntil([&] { return !facade().imageDownloads.IsRunning(); }));
    EXPECT_EQ(facade().Client().Outstanding(), 0);
    std::vector<std::string> urls;
    for (const auto& item : facade().allCatalogItems)
        if (!item.itemImageUrl.empty()) urls.push_back(item.itemImageUrl);
    ASSERT_FALSE(urls.empty());
    for (const std::string& url : urls) {
        // Images that did arrive are skipped; the rest are requested directly to confirm that the
        // service really lacks them.
        if (facade().GetDownloadedImage(url)) continue;
        backend::test::Response answer = service().Get("/" + url);
        EXPECT_EQ(answer.status, 404) << url;
        EXPECT_EQ(answer.code(), "ImageNotFound") << url;
        int tries = 0;
        // Matches method, address and code together, so warnings about other requests are not
        // counted.
        for (const std::string& line : log.Texts(engine::LogLevel::Warning))
            tries += line.find("GET " + url + " -> 404 ImageNotFound") != std::string::npos;
        EXPECT_EQ(tries, 1) << url;
    }
}

TEST_F(FacadeStartupLoginTest, AFailureShowsThePopupAndClosingItStartsAgainFromTheLogin) {
    facade().PlayfabLogin();
    bool stopped = false;
    ASSERT_TRUE(StepUntil([&] {
        // Stopping at point 2 leaves the sequence part way, so reaching 5 later shows that the
        // closed popup ran a full login.
        if (!stopped && facade().loginProgress == 2) {
            service().Stop();
            stopped = true;
        }
        return OpenPopup("Connection Fail Accept Only") != nullptr;
    }));
    EXPECT_FALSE(facade().loginTimeout.IsRunning());
    EXPECT_FALSE(facade().loginRoutine.IsRunning());
    EXPECT_EQ(successes_, 0);

    // The service must be back before the popup is closed, because closing starts the new login.
    service().Start();
    OpenPopup("Connection Fail Accept Only")->CloseClicked();
    ASSERT_TRUE(StepUntil([&] { return successes_ == 1; }));
    // One for the first login and one for the restart.
    EXPECT_EQ(retries_, 2);
    EXPECT_EQ(facade().loginProgress, 5);
}

TEST_F(FacadeStartupLoginTest, AnOlderApplicationIsStoppedAtTheMinimumVersion) {
    // The limit is set before the login, since the sequence reads it on the way. 9.0.5 is below
    // 9.1, so the game is turned away.
    service().Admin("PUT", "/v1/admin/title-data", {{"data", {{"minVersion", "9.1"}}}});
    facade().applicationVersion = "9.0.5";
    facade().PlayfabLogin();
    ASSERT_TRUE(StepUntil([&] { return OpenPopup("Min Version Denied") != nullptr; }));
    YesNoPopup* denied = OpenPopup("Min Version Denied");
    ASSERT_TRUE(denied->descText.Get());
    const std::string& text = denied->descText.Get()->text;
    EXPECT_NE(text.find("9.1"), std::string::npos) << text;
    EXPECT_NE(text.find("9.0.5"), std::string::npos) << text;
    EXPECT_FALSE(facade().loginRoutine.IsRunning());
    EXPECT_FALSE(facade().loginTimeout.IsRunning());
    // The sequence stays at the point where the version is checked; a refusal does not move it on.
    EXPECT_EQ(facade().loginProgress, 2);
    denied->YesClicked();
    // The fixture's openUrl records the address instead of opening it.
    EXPECT_EQ(openedUrls_, std::vector<std::string>{"market://details?id=com.velmor.glimbrook"});
    // Runs up to 120 more frames so that a late success or failure popup would have time to
    // appear.
    StepUntil([] { return false; }, 120);
    EXPECT_EQ(successes_, 0);
    EXPECT_EQ(OpenPopup("Connection Fail Accept Only"), nullptr) << "a refusal is not a failure";
}

TEST_F(FacadeStartupLoginTest, VersionLimitsThatLetTheGameIn) {
    // Version parts compare as numbers: "1.10" passes a minimum of "1.2" because 10 is above 2,
    // though as text it would sort lower.
    struct Case {
        const char* minVersion;
        const char* application;
    };
    // Equal texts play; a missing limit is no limit.
    for (Case c : {Case{"1.2", "1.2"}, Case{"1.2", "1.10"}, Case{"", "0.0.1"}}) {
        SCOPED_TRACE(std::string(c.minVersion) + " / " + c.application);
        service().Admin("PUT", "/v1/admin/title-data", {{"data", {{"minVersion", c.minVersion}}}});
        facade().applicationVersion = c.application;
        facade().loginProgress = 0;
        facade().loginTimeout = facade().StartRoutine(facade().WaitLoginTimeout());
        facade().loginRoutine = facade().StartRoutine(facade().PlayfabStartupRoutine("device-ok", {}, 0));
        ASSERT_TRUE(StepUntil([&] { return !facade().loginRoutine.IsRunning(); }));
        EXPECT_EQ(facade().loginProgress, 5);
    }
}

// The real executable, frozen with SIGSTOP at each point: its requests never answer, and the
// time-out cuts the sequence off after 30 s of real time (fixed frame steps, so no waiting).
TEST_F(FacadeStartupLoginTest, ATimeOutAtEachPointRestartsTheLogin) {
    // Port 0 lets the process take a free port, which is read back below. The facade then talks to
    // this process, not to the fixture's service.
    backend::test::ServiceProcess process(
        {"--db", (temp().path() / "frozen.db").string(), "--port", "0", "--content", KORVEX_CONTENT_DIR}, {},
        temp().path() / "service.log");
    ASSERT_NE(process.port(), 0) << process.output();
    facade().backendUrl = "http://127.0.0.1:" + std::to_string(process.port());
    // Must exceed the 30 s login time-out; otherwise the frozen requests would fail first and the
    // time-out would go untested.
    facade().requestTimeoutSeconds = 120;
    for (int point = 0; point <= 4; ++point) {
        SCOPED_TRACE("frozen at point " + std::to_string(point));
        int successesBefore = successes_;
        int retriesBefore = retries_;
        bool frozen = false;
        // A new account each time, so the initial items (point 3) are given.
        facade().deviceUniqueIdentifier = "device-frozen-" + std::to_string(point);
        // The login starts at 0, so this point is frozen beforehand; the wait below then returns
        // at once.
        if (point == 0) {
            ASSERT_TRUE(process.Freeze());
            frozen = true;
        }
        facade().PlayfabLogin();
        ASSERT_TRUE(StepUntil([&] { return frozen || facade().loginProgress == point; }));
        if (!frozen) {
            ASSERT_TRUE(process.Freeze());
        }
        // Well past 30 s of frames; the requests stay unanswered meanwhile.
        engine().StepFrames(1900);
        YesNoPopup* failure = OpenPopup("Connection Fail Accept Only");
        ASSERT_NE(failure, nullptr) << "progress " << facade().loginProgress << " successes "
                                    << successes_ - successesBefore;
        EXPECT_FALSE(facade().loginRoutine.IsRunning());
        EXPECT_EQ(successes_, successesBefore);
        ASSERT_FALSE(updates_.empty());
        // The last update before the popup is at least 1, even when the sequence was cut off
        // early.
        EXPECT_GE(updates_.back(), 1.0f);

        // Thawed before the popup is closed, so the restarted login finds a service that answers.
        process.Thaw();
        failure->CloseClicked();
        ASSERT_TRUE(StepUntil([&] { return successes_ == successesBefore + 1; }))
            << "progress " << facade().loginProgress << " retries " << retries_ - retriesBefore << " popup "
            << (OpenPopup("Connection Fail Accept Only") != nullptr) << " outstanding "
            << facade().Client().Outstanding();
        // PlayfabLogin raised it once in this round and closing the popup raised it a second time.
        EXPECT_EQ(retries_, retriesBefore + 2) << "the restart raised OnLoginRetry again";
    }
}

}  // namespace
}  // namespace korvex::test
