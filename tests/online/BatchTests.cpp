/*
 * Runs several facade requests as one batch and checks what becomes of those the service refuses.
 * Each failure leaves a callable in a FailureRegistry that builds the same request again. A silent
 * batch hands that registry to its caller, while the interface batch shows a popup and either
 * retries or gives up by the answer. The fixture makes two of three requests fail, and
 * FixTheRefusals then changes the service's state so that their retries can succeed. Login has to
 * come first, as the helpers act for the logged-in player.
 */
#include "online/OnlineFixture.h"

namespace korvex::test {
namespace {

using VelmorLib::Popup::YesNoPopupResponse;

class FacadeBatchTest : public OnlineTest {
protected:
    /// Three requests, two of which the service refuses until FixTheRefusals: a subtraction
    /// beyond the balance and a challenge time without its run.
    std::vector<engine::Routine> TwoOfThreeFail() {
        std::vector<engine::Routine> requests;
        requests.push_back(facade().SubtractTrophies(100));
        requests.push_back(facade().GetAccountInfo(facade().loggedPlayerId));
        requests.push_back(facade().UpdateLeaderboardStatistics(PlayfabManager::kChallengeStatistic, value_));
        return requests;
    }
    // Changes the service directly, without the facade. The 150 added covers the refused
    // subtraction of 100 and leaves the 50 the tests expect. A failed assertion here ends only
    // this helper, not the test that called it.
    void FixTheRefusals() {
        auto me = Me();
        auto added =
            service().Post("/v1/me/currency/add",
                           {{"currency", "CT"}, {"amount", 150}, {"requestId", "fix-funds-1"}}, me.ticket);
        ASSERT_EQ(added.status, 200) << added;
        // The run has to carry the same value_ that the refused statistic update submits, for the
        // current version and today's level; otherwise the retry would still lack its run.
        auto run =
            service().Post("/v1/me/data",
                           {{"data", backend::test::ChallengeData(value_, service().CurrentVersion(me),
                                                                  service().TodaysLevel(me),
                                                                  service().ChallengeRecording(me, 40))},
                            {"permission", "public"}},
                           me.ticket);
        ASSERT_EQ(run.status, 200) << run;
    }
    // Asks for a slice of one entry around the player, so the first entry is the player's own. An
    // empty slice or an entry without a value gives -1.
    int BoardValue() {
        auto board = service().Get(
            std::string(backend::test::kChallengePath) + "/around/" + Me().id + "?count=1", Me().ticket);
        return board.body["entries"].empty() ? -1 : board.body["entries"][0].value("value", -1);
    }

    const int32_t value_ = KorvexSettings::SecondsToStat(40);
};

TEST_F(FacadeBatchTest, ASilentBatchKeepsOneRetryPerFailureAndTheLastError) {
    Login("batch-silent");
    FailureRegistry failures = Batch(TwoOfThreeFail());
    ASSERT_EQ(failures.retryMethodList.size(), 2u);
    ASSERT_TRUE(failures.requestError);
    // The requests run together and either refusal may arrive last, so both codes are accepted.
    std::string code = failures.requestError->code;
    EXPECT_TRUE(code == "InsufficientFunds" || code == "ChallengeDataMissing") << code;
    EXPECT_FALSE(facade().unbatchedFailures.requestError) << "kept in the batch's own registry";

    FixTheRefusals();
    std::vector<engine::Routine> retries;
    // Calling a retry builds a new routine for the request; the routines of the first batch were
    // moved into it and cannot be run again.
    for (auto& retry : failures.retryMethodList) retries.push_back(retry());
    FailureRegistry again = Batch(std::move(retries));
    EXPECT_FALSE(again.requestError);
    EXPECT_EQ(facade().GetTrophies(), 50);
    EXPECT_EQ(BoardValue(), value_);
}

TEST_F(FacadeBatchTest, OverlappingBatchesKeepTheirOwnFailures) {
    Login("batch-overlap");
    // The optional stays empty until its batch has finished, so has_value() doubles as the
    // completion signal. Shared ownership keeps the target alive for as long as the routine needs
    // it.
    auto failing = std::make_shared<std::optional<FailureRegistry>>();
    auto passing = std::make_shared<std::optional<FailureRegistry>>();
    // The lambda is a coroutine, so it takes its state as parameters, which are kept in the
    // coroutine frame. Captures would live in the lambda object instead and could be gone when the
    // routine resumes.
    auto run = [](engine::Task<FailureRegistry> batch,
                  std::shared_ptr<std::optional<FailureRegistry>> into) -> engine::Routine {
        *into = co_await batch;
    };
    // Both batches start before any frame is stepped, so they overlap. The first is refused for
    // want of funds, and its failure must not show up in the registry of the second.
    facade().StartRoutine(
        run(facade().RequestConcurrentlySilent(Routines(facade().SubtractTrophies(5))), failing));
    facade().StartRoutine(
        run(facade().RequestConcurrentlySilent(Routines(facade().CacheUserInventory())), passing));
    ASSERT_TRUE(StepUntil([&] { return failing->has_value() && passing->has_value(); }));
    EXPECT_EQ((*failing)->retryMethodList.size(), 1u);
    EXPECT_FALSE((*passing)->requestError);
}

TEST_F(FacadeBatchTest, TheInterfaceBatchAsksAndRetriesExactlyTheFailedRequests) {
    Login("batch-yes");
    int cancelled = 0;
    engine::RoutineHandle batch =
        facade().StartRoutine(facade().RequestConcurrently([&cancelled] { ++cancelled; }, TwoOfThreeFail()));
    EXPECT_NE(Shown("PreLoadPopup"), nullptr) << "loading shows at once";
    ASSERT_TRUE(StepUntil([&] { return OpenPopup("Connection Fail Popup") != nullptr; }));
    EXPECT_EQ(Shown("PreLoadPopup"), nullptr);

    FixTheRefusals();
    OpenPopup("Connection Fail Popup")->YesClicked();
    ASSERT_TRUE(StepUntil([&] { return !batch.IsRunning(); }));
    EXPECT_EQ(cancelled, 0);
    // 0 + 150 - 100 = 50.
    EXPECT_EQ(facade().GetTrophies(), 50)
        << "the subtraction ran once more, the successful read was not repeated";
    EXPECT_EQ(BoardValue(), value_);
    EXPECT_EQ(OpenPopup("Connection Fail Popup"), nullptr);
}

TEST_F(FacadeBatchTest, AnsweringNoGivesUpAndCallsTheCancelOnce) {
    Login("batch-no");
    int cancelled = 0;
    engine::RoutineHandle batch =
        facade().StartRoutine(facade().RequestConcurrently([&cancelled] { ++cancelled; }, TwoOfThreeFail()));
    ASSERT_TRUE(StepUntil([&] { return OpenPopup("Connection Fail Popup") != nullptr; }));
    OpenPopup("Connection Fail Popup")->NoClicked();
    ASSERT_TRUE(StepUntil([&] { return !batch.IsRunning(); }));
    EXPECT_EQ(cancelled, 1);
    // The refused subtraction leaves no trace in the facade's own balance.
    EXPECT_EQ(facade().GetTrophies(), 0);
}

// An empty cancel callback selects the popup that offers no choice, and closing that popup lets
// the batch finish.
TEST_F(FacadeBatchTest, WithoutACancelTheAcceptOnlyPopupAsks) {
    Login("batch-accept");
    engine::RoutineHandle batch =
        facade().StartRoutine(facade().RequestConcurrently({}, Routines(facade().SubtractTrophies(1))));
    ASSERT_TRUE(StepUntil([&] { return OpenPopup("Connection Fail Accept Only") != nullptr; }));
    OpenPopup("Connection Fail Accept Only")->CloseClicked();
    ASSERT_TRUE(StepUntil([&] { return !batch.IsRunning(); }));
}

}  // namespace
}  // namespace korvex::test
