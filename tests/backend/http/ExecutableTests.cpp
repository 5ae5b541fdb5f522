/*
 * Starts the service as a separate process and checks from outside how it serves, logs, stops and
 * recovers. Each test makes a temporary folder for the database and the captured stderr, passes
 * Arguments and settings to ServiceProcess, and gives the port it reports to Client, whose answers
 * come back as Response values. Tests that search the log wait for the process to exit first, so
 * the file is complete. The durability test also runs several writers at once, which share their
 * progress under one mutex, and then starts a second process on the same database.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/ServiceProcess.h"
#include "support/TestBackend.h"

namespace korvex::backend::test {
namespace {

using nlohmann::json;

// Port 0 asks the system for any free port, so the real one must be taken from
// ServiceProcess::port(). The database path depends on the folder alone: two calls with one folder
// name the same database, which the locking and restart tests build on.
std::vector<std::string> Arguments(const korvex::test::TempFolder& folder,
                                   std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--db",      (folder / "backend.db").string(),
                                     "--port",    "0",
                                     "--content", kTestContent.string(),
                                     "--threads", "16"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// NAME=value settings, handed to the process apart from its arguments. Tests later search the log
// for the same constants, which must not show up there.
const std::vector<std::string> kSecrets = {std::string("KORVEX_ADMIN_KEY=") + kAdminKey,
                                           std::string("KORVEX_FEEDBACK_TOKEN=") + kFeedbackToken};

// A small client of a service process.
struct Client {
    explicit Client(int port) : http("127.0.0.1", port) {
        // Both timeouts are in seconds. They bound how long a test can hang on a service that has
        // stopped answering.
        http.set_connection_timeout(5);
        http.set_read_timeout(30);
    }
    Response Post(const std::string& path, const json& body, const httplib::Headers& headers = {}) {
        Response response;
        auto result = http.Post(path.c_str(), headers, body.dump(), "application/json");
        // The result is empty when no HTTP answer came back, for example because the connection
        // broke. The Response then stays as constructed, and the durability writers take it as a
        // write that was not acknowledged.
        if (!result) return response;
        response.status = result->status;
        response.text = result->body;
        // With exceptions turned off, a body that is not JSON gives a discarded value instead of a
        // throw; the raw bytes remain in text.
        response.body = json::parse(result->body, nullptr, false);
        return response;
    }
    Response Get(const std::string& path, const httplib::Headers& headers = {}) {
        Response response;
        auto result = http.Get(path.c_str(), headers);
        if (!result) return response;
        response.status = result->status;
        response.text = result->body;
        response.body = json::parse(result->body, nullptr, false);
        return response;
    }
    Player Login(const std::string& customId) {
        Response login = Post("/v1/login", {{"customId", customId}});
        // A failed login gives an empty Player, so callers check the ticket before they use it.
        if (login.status != 200) return {};
        return Player{login.body["playerId"], login.body["ticket"]};
    }
    httplib::Client http;
};

TEST(BackendExecutable, ServesWithItsConfigurationAndStopsCleanlyOnSigterm) {
    korvex::test::TempFolder folder;
    ServiceProcess service(Arguments(folder), kSecrets, folder / "stderr.txt");
    // A port of 0 means the service did not come up, so its stderr is printed as the explanation.
    ASSERT_NE(service.port(), 0) << korvex::test::ReadFile(folder / "stderr.txt");
    Client client(service.port());
    EXPECT_EQ(client.Get("/v1/health").status, 200);
    Player player = client.Login("device-1");
    ASSERT_FALSE(player.ticket.empty());
    EXPECT_EQ(client.Get("/v1/me", TestBackend::Bearer(player.ticket)).body["playerId"], player.id);
    Response advanced = client.Post("/v1/admin/day/advance", json::object(), {{"X-Admin-Key", kAdminKey}});
    EXPECT_EQ(advanced.status, 200) << advanced;
    // SIGTERM must lead to exit code 0, and the log is read after Wait so that lines written
    // during shutdown are searched too.
    service.Signal(SIGTERM);
    EXPECT_EQ(service.Wait(), 0);
    std::string log = korvex::test::ReadFile(folder / "stderr.txt");
    EXPECT_EQ(log.find(kAdminKey), std::string::npos);
}

TEST(BackendExecutable, OneDatabaseServesOneServiceAtATime) {
    korvex::test::TempFolder folder;
    // Each process gets its own stderr file, so the message looked for below can only come from
    // the second. The first stays alive to the end of the test and keeps holding the database.
    ServiceProcess first(Arguments(folder), kSecrets, folder / "first.txt");
    ASSERT_NE(first.port(), 0);
    ServiceProcess second(Arguments(folder), kSecrets, folder / "second.txt");
    EXPECT_EQ(second.port(), 0);
    EXPECT_EQ(second.Wait(), 2);
    EXPECT_NE(korvex::test::ReadFile(folder / "second.txt").find("in use by another running service"),
              std::string::npos);
}

TEST(BackendExecutable, WithoutAnAdminKeyOperatorEndpointsAreOff) {
    korvex::test::TempFolder folder;
    ServiceProcess service(Arguments(folder), {"KORVEX_ADMIN_KEY="}, folder / "stderr.txt");
    ASSERT_NE(service.port(), 0);
    Response refused =
        Client(service.port()).Post("/v1/admin/day/advance", json::object(), {{"X-Admin-Key", kAdminKey}});
    // The request carries kAdminKey and is still refused, and the code says that the operator
    // endpoints are off, not that the key is wrong.
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.code(), "AdminDisabled");
}

TEST(BackendExecutable, TheAccessLogNeverShowsAQueryString) {
    korvex::test::TempFolder folder;
    ServiceProcess service(Arguments(folder, {"--access-log"}), kSecrets, folder / "stderr.txt");
    ASSERT_NE(service.port(), 0);
    Client client(service.port());
    std::string query = "?rate_type=0&game_id=g&game_version=1&message=secret%20words";
    // The same feedback is sent twice: with the token in the query it is refused with 400, with
    // the token in a header it is served. Both must be logged by path and status alone.
    EXPECT_EQ(client.Get("/feedback/send_feedback" + query + "&token=" + kFeedbackToken).status, 400);
    EXPECT_EQ(client.Get("/feedback/send_feedback" + query, {{"X-Feedback-Token", kFeedbackToken}}).status,
              200);
    service.Signal(SIGTERM);
    ASSERT_EQ(service.Wait(), 0);
    std::string log = korvex::test::ReadFile(folder / "stderr.txt");
    EXPECT_NE(log.find("GET /feedback/send_feedback 400"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /feedback/send_feedback 200"), std::string::npos) << log;
    EXPECT_EQ(log.find(kFeedbackToken), std::string::npos) << log;
    EXPECT_EQ(log.find("token="), std::string::npos) << log;
    // The message text starts with this word, so the search finds it whether the log holds the
    // query encoded or decoded.
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
}

// Writers stream currency additions, data writes and challenge submissions; the service is
// killed with SIGKILL while they do. After a restart every write that was answered is there.
TEST(BackendDurability, EveryAcknowledgedWriteSurvivesSigkill) {
    constexpr int kWriters = 4;
    constexpr int kMaxRounds = 400;
    // Counts rounds of all writers together, so 60 means about 15 for each of the four. kMaxRounds
    // is per writer and ends the loops if no kill ever comes.
    constexpr int kKillAfterRounds = 60;
    korvex::test::TempFolder folder;
    auto service = std::make_unique<ServiceProcess>(Arguments(folder), kSecrets, folder / "stderr.txt");
    ASSERT_NE(service->port(), 0);

    // What the service has confirmed to one writer: the number of additions, the last round stored
    // as data (-1 before the first) and the last value submitted. An entry changes only after a
    // 200, so it is a lower bound for what must be found after the restart.
    struct Acknowledged {
        int adds = 0;
        int counter = -1;
        int32_t best = 0;
    };
    std::vector<Acknowledged> acked(kWriters);
    std::vector<Player> players(kWriters);
    std::mutex mutex;
    std::condition_variable progressed;
    int rounds = 0;
    auto content = LoadContent(kTestContent);
    ASSERT_TRUE(content) << content.error().message;
    // Every level of the test content is the same straight course.
    const LevelOutline* course = content->FindLevel("level_a");
    ASSERT_TRUE(course);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        // The index is captured by value because the loop goes on changing it. Everything else is
        // by reference, so the threads must be joined before these locals go away.
        writers.emplace_back([&, w] {
            Client client(service->port());
            Player player = client.Login("writer-" + std::to_string(w));
            httplib::Headers auth = TestBackend::Bearer(player.ticket);
            Response board = client.Get(std::string(kChallengePath) + "?count=1", auth);
            Response title = client.Get("/v1/title-data?keys=minigame", auth);
            // Leaving here keeps this writer's slot in players empty, which the check after the
            // restart reports.
            if (player.ticket.empty() || board.status != 200 || title.status != 200) return;
            int32_t version = board.body["version"];
            // The title data value is itself JSON held in a string, so it takes a second parse to
            // reach the level name.
            std::string level = json::parse(title.body["data"]["minigame"].get<std::string>())["name"];
            {
                std::lock_guard lock(mutex);
                players[w] = player;
            }
            for (int round = 0; round < kMaxRounds; ++round) {
                // The requestId differs for each writer and round, so no addition can pass for a
                // repeat of another. With an amount of 1, the balance equals the number of
                // additions that landed.
                Response added = client.Post(
                    "/v1/me/currency/add",
                    {{"currency", "CT"},
                     {"amount", 1},
                     {"requestId", "add-" + std::to_string(w) + "-round-" + std::to_string(round)}},
                    auth);
                if (added.status != 200) break;
                {
                    std::lock_guard lock(mutex);
                    acked[w].adds = round + 1;
                }
                // Each round a faster run, recorded as it finishes.
                double seconds = 90.0 - round * 0.01;
                // Round 0 takes 90.00 s and round 25 takes 89.75 s. As each run beats the one
                // before, the newest acknowledged value is also the best.
                int32_t value = SecondsToStat(seconds);
                json data = ChallengeData(value, version, level,
                                          EncodeRecording(CourseRun(*course, seconds, ChallengeRules{})));
                data["counter"] = std::to_string(round);
                // The data goes first because the statistics call carries just the value; the run
                // it is judged by is the recording stored here.
                if (client.Post("/v1/me/data", {{"data", data}, {"permission", "public"}}, auth).status !=
                    200)
                    break;
                {
                    std::lock_guard lock(mutex);
                    acked[w].counter = round;
                }
                Response submitted = client.Post(
                    "/v1/me/statistics", {{"statistics", {{{"name", kChallenge}, {"value", value}}}}}, auth);
                if (submitted.status != 200) break;
                // The lock is held to the end of the iteration. A round counts once all three of
                // its writes are answered.
                std::lock_guard lock(mutex);
                acked[w].best = value;
                ++rounds;
                progressed.notify_all();
            }
        });
    }
    int roundsAtKill;
    {
        std::unique_lock lock(mutex);
        // Returns as soon as enough rounds are done, or after 60 seconds without them. The count
        // is copied under the lock because the writers carry on.
        progressed.wait_for(lock, std::chrono::seconds(60), [&] { return rounds >= kKillAfterRounds; });
        roundsAtKill = rounds;
    }
    // The writers are still sending at this point. Their next request fails and ends their loops,
    // so the join below finishes without a stop flag.
    service->Signal(SIGKILL);
    for (std::thread& writer : writers) writer.join();
    // Checked after the join on purpose: a fatal assertion returns from the test, and destroying a
    // thread that is still joinable would terminate the program.
    ASSERT_GE(roundsAtKill, kKillAfterRounds) << korvex::test::ReadFile(folder / "stderr.txt");
    // Death by a signal is reported in the shell's way, 128 plus the signal number: 137 for
    // SIGKILL.
    EXPECT_EQ(service->Wait(), 128 + SIGKILL);
    // The old process object goes before its successor opens the same database and stderr file.
    service.reset();

    ServiceProcess restarted(Arguments(folder), kSecrets, folder / "stderr.txt");
    ASSERT_NE(restarted.port(), 0);
    Client client(restarted.port());
    int totalAdds = 0;
    for (int w = 0; w < kWriters; ++w) {
        ASSERT_FALSE(players[w].ticket.empty()) << w;
        httplib::Headers auth = TestBackend::Bearer(players[w].ticket);
        int64_t balance = client.Get("/v1/me/inventory", auth).body["currencies"]["CT"];
        // The write in flight when the service died may or may not have landed; none before it is lost.
        EXPECT_GE(balance, acked[w].adds) << w;
        EXPECT_LE(balance, acked[w].adds + 1) << w;
        totalAdds += acked[w].adds;
        Response data = client.Get("/v1/me/data?keys=counter", auth);
        // The counter was stored as text. If round 14 was the last one acknowledged, 14 or 15 may
        // be found here.
        int counter = std::stoi(data.body["data"]["counter"]["value"].get<std::string>());
        EXPECT_GE(counter, acked[w].counter) << w;
        EXPECT_LE(counter, acked[w].counter + 1) << w;
        Response board =
            client.Get(std::string(kChallengePath) + "/around/" + players[w].id + "?count=1", auth);
        // There is no upper limit here, since an unanswered submission may have landed with a
        // better value. A count of 1 returns the player's own entry.
        EXPECT_GE(board.body["entries"][0]["value"].get<int64_t>(), acked[w].best) << w;
    }
    // Every counted round includes an acknowledged addition, so the sum cannot be below the number
    // of rounds waited for.
    EXPECT_GE(totalAdds, kKillAfterRounds);
}

// The operator sees who sent a refused run and why, without the recording itself.
TEST(BackendLog, ARefusedChallengeRunIsLoggedWithThePlayerAndTheReason) {
    korvex::test::TempFolder folder;
    ServiceProcess service(Arguments(folder), kSecrets, folder / "stderr.txt");
    ASSERT_NE(service.port(), 0);
    Client client(service.port());
    Player player = client.Login("forger");
    httplib::Headers auth = TestBackend::Bearer(player.ticket);
    int32_t version = client.Get(std::string(kChallengePath) + "?count=1", auth).body["version"];
    std::string level = json::parse(
        client.Get("/v1/title-data?keys=minigame", auth).body["data"]["minigame"].get<std::string>())["name"];
    auto standing = StraightRun(30);
    // The run lasts 30 seconds but stays at x 0, while the finish line of the test course starts
    // at x 300.
    for (RecordingSample& sample : standing) sample.x = 0;
    int32_t value = SecondsToStat(30);
    // Storing the recording succeeds, because it is judged only when the statistic that refers to
    // it is submitted below.
    ASSERT_EQ(client
                  .Post("/v1/me/data",
                        {{"data", ChallengeData(value, version, level, EncodeRecording(standing))},
                         {"permission", "public"}},
                        auth)
                  .status,
              200);
    Response refused =
        client.Post("/v1/me/statistics", {{"statistics", {{{"name", kChallenge}, {"value", value}}}}}, auth);
    EXPECT_EQ(refused.status, 422);
    EXPECT_EQ(refused.body["error"]["reason"], "RunNotFinished");
    service.Signal(SIGTERM);
    service.Wait();
    std::string log = korvex::test::ReadFile(folder / "stderr.txt");
    EXPECT_NE(log.find("challenge run of player " + player.id + " refused: RunNotFinished"),
              std::string::npos)
        << log;
}

}  // namespace
}  // namespace korvex::backend::test
