#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "backend/core/Clock.h"
#include "backend/core/Log.h"
#include "backend/http/Server.h"
#include "backend/rules/ChallengeRun.h"
#include "backend/rules/Recording.h"
#include "support/TempFolder.h"

namespace korvex::backend {

// Beside the type, where failure messages look for it.
inline std::ostream& operator<<(std::ostream& out, const ConnectionCounts& n) {
    return out << n.open << " open: " << n.idle << " idle, " << n.reading << " reading, " << n.answering
               << " answering, " << n.draining << " draining; " << n.answered << " answered";
}

}  // namespace korvex::backend

namespace korvex::backend::test {

inline const std::filesystem::path kTestContent = KORVEX_BACKEND_TEST_CONTENT;
inline constexpr char kAdminKey[] = "test-admin-key-0123456789";
inline constexpr char kFeedbackToken[] = "Abcdefghij0123456789";
inline constexpr char kChallenge[] = "Korvex Daily Challenge";
// kChallenge percent-encoded for use in an address; the two must name the same board.
inline constexpr char kChallengePath[] = "/v1/leaderboards/Korvex%20Daily%20Challenge";
/// 2030-03-10 10:00 UTC: fourteen hours before a daily reset.
inline const int64_t kStart = UtcMs(2030, 3, 10, 10);

/// What came back; status 0 when nothing did.
struct Response {
    int status = 0;
    nlohmann::json body;
    std::string text;
    httplib::Headers headers;

    // Empty unless the body is an object with an error member, so plain text or a failed
    // connection simply fails to match an expected code.
    std::string code() const {
        return body.is_object() && body.contains("error") ? body["error"].value("code", "") : "";
    }
    std::string message() const {
        return body.is_object() && body.contains("error") ? body["error"].value("message", "") : "";
    }
    // The type is tested before the text is read, because get<std::string>() throws on any other
    // JSON type.
    bool isErrorRecord() const {
        return body.is_object() && body.contains("error") && body["error"].contains("message") &&
               body["error"]["message"].is_string() && !body["error"]["message"].get<std::string>().empty();
    }
};

// Lets a failed expectation print the whole answer with << response.
inline std::ostream& operator<<(std::ostream& out, const Response& response) {
    return out << response.status << " " << response.text;
}

// The ticket goes to Get, Post and Put, which send it as a bearer token. Both fields are empty
// after a failed login.
struct Player {
    std::string id;
    std::string ticket;
};

/// A real service in this process on an ephemeral loopback port, with its database in a fresh
/// folder, and clocks the test moves: one for the service, one for its connections' deadlines.
class TestBackend {
public:
    using Tweak = std::function<void(ServerOptions&)>;

    explicit TestBackend(Tweak tweak = {}) : tweak_(std::move(tweak)) {
        SetLogLevel(LogLevel::Error);
        Start();
    }
    ~TestBackend() { Stop(); }

    void Start() {
        ServerOptions options;
        options.database = folder_ / "backend.db";
        options.contentDir = kTestContent;
        options.config.adminKey = kAdminKey;
        options.config.feedbackToken = kFeedbackToken;
        options.config.threads = 16;
        options.clock = &clock;
        options.connectionClock = &connectionClock;
        if (tweak_) tweak_(options);
        contentDir_ = options.contentDir;
        auto server = Server::Start(options);
        ASSERT_TRUE(server) << server.error().message;
        server_ = std::move(server.value());
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
        client_->set_connection_timeout(5);
        client_->set_read_timeout(30);
    }
    void Stop() {
        client_.reset();
        server_.reset();
    }
    void Restart() {
        Stop();
        Start();
    }

    ManualClock clock{kStart};
    /// No connection times out until the test moves this.
    ManualClock connectionClock{0};
    const korvex::test::TempFolder& folder() const { return folder_; }
    int port() const { return server_->port(); }
    ConnectionCounts connections() const { return server_->connections(); }
    /// Waits until the service's own counts of its connections satisfy `holds`; the bound is
    /// reached only by a service that has stopped making progress. False then.
    bool AwaitConnections(const std::function<bool(const ConnectionCounts&)>& holds) const {
        auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!holds(connections())) {
            if (std::chrono::steady_clock::now() > bound) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // A method other than GET or POST is sent as PUT. A null body is sent as empty text, and GET
    // ignores the body.
    Response Send(const std::string& method, const std::string& path, const std::string* body,
                  httplib::Headers headers = {}) {
        Response response;
        httplib::Result result =
            method == "GET"    ? client_->Get(path.c_str(), headers)
            : method == "POST" ? client_->Post(path.c_str(), headers, body ? *body : "", "application/json")
                               : client_->Put(path.c_str(), headers, body ? *body : "", "application/json");
        if (!result) return response;
        response.status = result->status;
        response.text = result->body;
        response.headers = result->headers;
        // Parsing without exceptions gives a discarded value for text that is not JSON; the raw
        // answer stays in text.
        response.body = nlohmann::json::parse(result->body, nullptr, false);
        return response;
    }
    static httplib::Headers Bearer(const std::string& ticket) {
        // An empty ticket sends no Authorization header at all, which makes the request anonymous.
        if (ticket.empty()) return {};
        return {{"Authorization", "Bearer " + ticket}};
    }
    Response Get(const std::string& path, const std::string& ticket = "") {
        return Send("GET", path, nullptr, Bearer(ticket));
    }
    Response Post(const std::string& path, const nlohmann::json& body, const std::string& ticket = "") {
        std::string text = body.dump();
        return Send("POST", path, &text, Bearer(ticket));
    }
    Response Put(const std::string& path, const nlohmann::json& body, const std::string& ticket = "") {
        std::string text = body.dump();
        return Send("PUT", path, &text, Bearer(ticket));
    }
    Response Admin(const std::string& method, const std::string& path, const nlohmann::json& body) {
        std::string text = body.dump();
        return Send(method, path, &text, {{"X-Admin-Key", kAdminKey}});
    }

    Player Login(const std::string& customId) {
        Response response = Post("/v1/login", {{"customId", customId}});
        EXPECT_EQ(response.status, 200) << response;
        if (response.status != 200) return {};
        return Player{response.body["playerId"], response.body["ticket"]};
    }
    int32_t CurrentVersion(const Player& player) {
        Response board = Get(std::string(kChallengePath) + "?count=1", player.ticket);
        EXPECT_EQ(board.status, 200) << board;
        return board.body.value("version", 0);
    }
    std::string TodaysLevel(const Player& player) {
        Response title = Get("/v1/title-data?keys=minigame", player.ticket);
        auto minigame = nlohmann::json::parse(title.body["data"].value("minigame", "{}"));
        return minigame.value("name", "");
    }
    Response AdvanceDay() { return Admin("POST", "/v1/admin/day/advance", nlohmann::json::object()); }
    /// The recording of a run of today's level that finishes at `seconds`, along its course.
    std::string ChallengeRecording(const Player& player, double seconds) {
        std::string level = TodaysLevel(player);
        auto outline = ReadLevelOutline(contentDir_, level);
        EXPECT_TRUE(outline) << level << ": " << outline.error().message;
        if (!outline) return {};
        auto run = CourseRun(outline.value(), seconds, ChallengeRules{});
        EXPECT_FALSE(run.empty()) << level;
        return EncodeRecording(run);
    }

private:
    korvex::test::TempFolder folder_;
    Tweak tweak_;
    std::filesystem::path contentDir_;
    std::unique_ptr<Server> server_;
    std::unique_ptr<httplib::Client> client_;
};

/// The length of the test content's course: straight and flat from x = 0 to its finish line.
inline constexpr double kTestCourseLength = 300;

/// A run along the test course, sampled every 0.05 s, that reaches the finish at `seconds` and
/// runs on `extra` seconds past it, stopping 5 units beyond the line.
inline std::vector<RecordingSample> StraightRun(double seconds, double extra = 1) {
    std::vector<RecordingSample> samples;
    for (int i = 0; i * 0.05 <= seconds + extra + 1e-9; ++i) {
        RecordingSample sample;
        double t = i * 0.05;
        sample.timeCode = static_cast<uint16_t>(std::lround(t * 100));
        sample.x = static_cast<float>(std::min(t / seconds * kTestCourseLength, kTestCourseLength + 5));
        sample.y = 1.5f;
        sample.state = 0x08;
        samples.push_back(sample);
    }
    return samples;
}

/// The player data a finished challenge run writes, for `version` and `level`.
inline nlohmann::json ChallengeData(int32_t value, int32_t version, const std::string& level,
                                    const std::string& recording) {
    // Value and version are converted because every entry here is stored as text.
    return {{"challenge_time", std::to_string(value)},
            {"challenge_version", std::to_string(version)},
            {"challenge_level_id", level},
            {"challenge_recording", recording}};
}

/// What the game does at the end of a challenge run: write the run to the player's public data,
/// then submit its time. Returns the submission's answer.
inline Response SubmitChallenge(TestBackend& backend, const Player& player, double seconds) {
    int32_t value = SecondsToStat(seconds);
    Response written = backend.Post(
        "/v1/me/data",
        {{"data", ChallengeData(value, backend.CurrentVersion(player), backend.TodaysLevel(player),
                                backend.ChallengeRecording(player, seconds))},
         {"permission", "public"}},
        player.ticket);
    EXPECT_EQ(written.status, 200) << written;
    return backend.Post("/v1/me/statistics", {{"statistics", {{{"name", kChallenge}, {"value", value}}}}},
                        player.ticket);
}

}  // namespace korvex::backend::test
