#include <chrono>
#include <thread>
#include <vector>

#include "online/BackendClient.h"
#include "online/OnlineFixture.h"

namespace korvex::test {
namespace {

using VelmorLib::Playfab::BackendAnswer;
using VelmorLib::Playfab::BackendClient;
using VelmorLib::Playfab::BackendRequest;

// Pumps until nothing is outstanding; false after `seconds`, far beyond any cut-off.
bool PumpUntilIdle(BackendClient& client, double seconds = 20) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (client.Outstanding() > 0) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        client.Pump();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Downloads from a host that never answers, all cancelled in the order they were sent, as a
// stopped routine does: each worker whose download is cut off takes the next one just as its
// cancellation comes, before, while or after it connects. Each ends at once; none waits for the
// request's time-out, and no callback runs.
TEST(BackendClientCutOff, DownloadsCancelledOneAfterAnotherEndAtOnce) {
    SilentHost host;
    BackendClient client(host.url(), 600);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        bool answered = false;
        std::vector<uint64_t> ids;
        for (int i = 0; i < 40; ++i) {
            BackendRequest request;
            request.path = host.url() + "/images/" + std::to_string(i) + ".png";
            request.raw = true;
            ids.push_back(client.Send(request, [&answered](BackendAnswer) { answered = true; }));
        }
        client.Pump();
        std::this_thread::sleep_for(std::chrono::microseconds(round * 100));
        for (uint64_t id : ids) client.Cancel(id);
        ASSERT_TRUE(PumpUntilIdle(client));
        EXPECT_FALSE(answered);
    }
}

// Service calls to a host that never answers are not cut off by Cancel, but the client's end
// cuts them off: it does not wait for their time-outs.
TEST(BackendClientCutOff, TheClientsEndCutsOffCallsInFlight) {
    SilentHost host;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto started = std::chrono::steady_clock::now();
        {
            BackendClient client(host.url(), 600);
            BackendRequest request;
            request.path = "/v1/me";
            for (int call = 0; call < 6; ++call) client.Send(request, {});
            client.Pump();
            std::this_thread::sleep_for(std::chrono::microseconds(round * 100));
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    }
}

}  // namespace
}  // namespace korvex::test
