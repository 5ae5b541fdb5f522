/*
 * Talks to the service over raw sockets to pin what ordinary HTTP clients hide: refused encodings
 * and framing, size limits, pipelining, deadlines, connection caps and the stop. Deadlines run on
 * the backend's connection clock, which moves when a test advances it, so a timeout is reached
 * without sleeping. The service handles sockets on its own threads, so a test first waits with
 * AwaitConnections until the counts show the state it needs, and then advances the clock or opens
 * the next connection. Real time enters only as an upper bound on waiting.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "support/RawConnection.h"
#include "support/TestBackend.h"

namespace korvex::backend::test {
namespace {

using namespace std::chrono_literals;

// Reached only by a service that has stopped making progress.
constexpr auto kPatience = 30s;

constexpr char kLogin[] = R"({"customId":"raw-client"})";

// Extra is pasted in front of Content-Length, so it must hold whole header lines, each with its
// own \r\n, as in "Content-Encoding: gzip\r\n". The length is taken from the body, so requests
// built here are always framed correctly.
std::string Post(const std::string& path, const std::string& body, const std::string& extra = "") {
    return "POST " + path + " HTTP/1.1\r\nHost: test\r\nContent-Type: application/json\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Chunk sizes are written in hex without a prefix: the 20 bytes left of kLogin after its first
// five become "14".
std::string Hex(size_t n) {
    char text[32];
    std::snprintf(text, sizeof text, "%zx", n);
    return text;
}

// A complete request with no Connection header, so under HTTP/1.1 the connection stays open
// afterwards. The tests use it to turn a connection idle, and again to prove that one is still
// alive.
constexpr char kHealth[] = "GET /v1/health HTTP/1.1\r\nHost: test\r\n\r\n";

TEST(BackendConnections, CompressedBodiesAreRefusedUninflated) {
    TestBackend backend;
    const struct {
        const char* encoding;
        int status;
    } cases[] = {{"gzip", 415}, {"br", 415}, {"deflate", 415}, {"gzip, identity", 415}, {"identity", 200}};
    // The body is the same plain JSON each time, so the header alone decides. A list that merely
    // contains identity is refused as well.
    for (const auto& c : cases) {
        RawConnection connection(backend.port());
        connection.Send(Post("/v1/login", kLogin, std::string("Content-Encoding: ") + c.encoding + "\r\n"));
        std::string answer = connection.ReadAnswer();
        EXPECT_EQ(RawConnection::Status(answer), c.status) << c.encoding << ": " << answer;
        // A refusal also ends the connection, which spares the service from reading a body it will
        // not use.
        if (c.status == 415) {
            EXPECT_EQ(RawConnection::Code(answer), "EncodingUnsupported") << answer;
            EXPECT_TRUE(connection.EndsWithin(kPatience)) << c.encoding;
        }
    }
}

TEST(BackendConnections, BodiesPastTheLimitAreRefusedAsSoonAsTheyPassIt) {
    TestBackend backend;
    // The largest body the default limits allow, even for an admin. The refusals must quote this
    // number, although the path here is the login.
    const std::string limit = std::to_string(Limits{}.maxAdminBodyBytes);
    {
        // Declared too large: answered before a byte of the body is sent.
        RawConnection connection(backend.port());
        connection.Send("POST /v1/login HTTP/1.1\r\nHost: test\r\nContent-Length: 200000000\r\n\r\n");
        std::string answer = connection.ReadAnswer();
        EXPECT_EQ(RawConnection::Status(answer), 413) << answer;
        EXPECT_EQ(RawConnection::Code(answer), "BodyTooLarge");
        EXPECT_NE(RawConnection::Message(answer).find(limit), std::string::npos) << answer;
    }
    {
        // Chunked: the answer comes once the chunks pass the limit, long before the body would end.
        RawConnection connection(backend.port());
        connection.Send("POST /v1/login HTTP/1.1\r\nHost: test\r\nTransfer-Encoding: chunked\r\n\r\n");
        // The size line is hex: 10000 is 65536 bytes. Seventeen such chunks make 1114112 bytes,
        // which has to exceed the limit for the test to work; raising the default limit beyond
        // that means sending more chunks.
        std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
        for (int i = 0; i < 17; ++i) ASSERT_TRUE(connection.Send(chunk)) << i;
        // The closing zero chunk is never sent, so a service that waited for the end of the body
        // would stay silent here.
        ASSERT_TRUE(connection.Readable(kPatience)) << "no answer after 17 chunks of 64 KiB";
        std::string answer = connection.ReadAnswer();
        EXPECT_EQ(RawConnection::Status(answer), 413) << answer;
        EXPECT_NE(RawConnection::Message(answer).find(limit), std::string::npos) << answer;
    }
    {
        // Chunks within the limit reach the endpoint as one body; trailers are dropped.
        RawConnection connection(backend.port());
        std::string body = kLogin;
        // Five bytes, then the other 20 with a chunk extension, then a trailer after the zero
        // chunk. The login succeeds only if the two pieces are joined and neither addition gets
        // into the JSON.
        connection.Send("POST /v1/login HTTP/1.1\r\nHost: test\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n" +
                        body.substr(0, 5) + "\r\n" + Hex(body.size() - 5) + ";ext=1\r\n" + body.substr(5) +
                        "\r\n0\r\nX-Trailer: 1\r\n\r\n");
        std::string answer = connection.ReadAnswer();
        EXPECT_EQ(RawConnection::Status(answer), 200) << answer;
        EXPECT_TRUE(RawConnection::Body(answer).contains("ticket")) << answer;
    }
    {
        // The library's own limit on form-encoded bodies is named as such.
        std::string body = R"({"customId":")" + std::string(9000, 'x') + R"("})";
        RawConnection connection(backend.port());
        // The body is 13 + 9000 + 2 = 9015 bytes, just past the 8192 for forms. The content type
        // is what brings this limit into play.
        connection.Send(
            "POST /v1/login HTTP/1.1\r\nHost: test\r\nContent-Type: application/x-www-form-urlencoded\r\n"
            "Content-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body);
        std::string answer = connection.ReadAnswer();
        EXPECT_EQ(RawConnection::Status(answer), 413) << answer;
        EXPECT_EQ(RawConnection::Code(answer), "FormBodyTooLarge");
        EXPECT_NE(RawConnection::Message(answer).find("8192"), std::string::npos) << answer;
        // Quoting the general limit here would send the client after the wrong number.
        EXPECT_EQ(RawConnection::Message(answer).find(limit), std::string::npos) << answer;
    }
}

TEST(BackendConnections, FramingThatCannotBeTrustedIsRefused) {
    TestBackend backend;
    // The rows give two ways to find the end of the body, two different lengths, a negative
    // length, a transfer coding other than chunked, a chunk size that is not hex, an oversized
    // head and a header line that starts with a space.
    const struct {
        std::string request;
        int status;
        std::string code;
    } cases[] = {
        {"POST /v1/login HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400,
         "RequestInvalid"},
        {"POST /v1/login HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n12345", 400,
         "RequestInvalid"},
        {"POST /v1/login HTTP/1.1\r\nContent-Length: -5\r\n\r\n", 400, "RequestInvalid"},
        {"POST /v1/login HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 501, "EncodingUnsupported"},
        {"POST /v1/login HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400, "RequestInvalid"},
        {"GET /v1/health HTTP/1.1\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n", 431, "HeadTooLarge"},
        {"GET /v1/health HTTP/1.1\r\n folded: line\r\n\r\n", 400, "RequestInvalid"},
    };
    for (const auto& c : cases) {
        RawConnection connection(backend.port());
        connection.Send(c.request);
        std::string answer = connection.ReadAnswer();
        EXPECT_EQ(RawConnection::Status(answer), c.status) << c.request.substr(0, 80) << " -> " << answer;
        EXPECT_EQ(RawConnection::Code(answer), c.code) << c.request.substr(0, 80);
        // When the end of a request is in doubt, so is the start of the next, so the connection
        // cannot be used again.
        EXPECT_TRUE(connection.EndsWithin(kPatience)) << c.request.substr(0, 80);
    }
}

TEST(BackendConnections, PipelinedAndContinuedRequestsAreAnsweredInOrder) {
    TestBackend backend;
    RawConnection connection(backend.port());
    // All three requests leave in one write, so the service must keep what it has read beyond the
    // first request and answer the rest in turn.
    connection.Send(std::string(kHealth) + Post("/v1/login", kLogin) + kHealth);
    for (int status : {200, 200, 200}) EXPECT_EQ(RawConnection::Status(connection.ReadAnswer()), status);
    // The head promises the body but holds it back until the interim answer arrives. The length
    // goes through std::string because sizeof would count the terminating zero, 26 instead of 25.
    connection.Send("POST /v1/login HTTP/1.1\r\nHost: test\r\nExpect: 100-continue\r\nContent-Length: " +
                    std::to_string(std::string(kLogin).size()) + "\r\n\r\n");
    std::string interim = connection.ReadAnswer();
    EXPECT_EQ(RawConnection::Status(interim), 100) << interim;
    connection.Send(kLogin);
    std::string answer = connection.ReadAnswer();
    EXPECT_EQ(RawConnection::Status(answer), 200) << answer;
    EXPECT_EQ(answer.find("100 Continue"), std::string::npos) << "a second interim answer";
}

TEST(BackendConnections, SlowHeadsSlowBodiesAndIdleConnectionsAreCutAtTheirDeadlines) {
    // The three deadlines lie 100 ms apart, so each advance of 100 below reaches exactly one of
    // them: the head at 100, the body at 200, the idle connection at 300.
    TestBackend backend([](ServerOptions& options) {
        options.config.connections.headTimeoutMs = 100;
        options.config.connections.bodyTimeoutMs = 200;
        options.config.connections.idleTimeoutMs = 300;
    });
    RawConnection head(backend.port());
    // Stops inside a header line, so the head never ends. The connection after it sends a whole
    // head but six of its 100 body bytes.
    head.Send("GET /v1/health HTTP/1.1\r\nHost: te");
    RawConnection body(backend.port());
    body.Send("POST /v1/login HTTP/1.1\r\nHost: test\r\nContent-Length: 100\r\n\r\n{\"cust");
    RawConnection idle(backend.port());
    idle.Send(kHealth);
    EXPECT_EQ(RawConnection::Status(idle.ReadAnswer()), 200);
    // Every deadline starts at connection time 0.
    ASSERT_TRUE(backend.AwaitConnections([](const ConnectionCounts& n) {
        return n.answered == 1 && n.reading == 2 && n.idle == 1;
    })) << backend.connections();

    backend.connectionClock.Advance(100);
    std::string late = head.ReadAnswer(kPatience);
    EXPECT_EQ(RawConnection::Status(late), 408) << late;
    EXPECT_NE(RawConnection::Message(late).find("head"), std::string::npos) << late;
    // A connection cut with a 408 is counted as draining, no longer as reading. Waiting for that
    // count makes the two checks that follow look at a settled state.
    ASSERT_TRUE(backend.AwaitConnections([](const ConnectionCounts& n) { return n.draining == 1; }));
    EXPECT_EQ(backend.connections().reading, 1u) << "the body was cut at the head's deadline";
    EXPECT_EQ(backend.connections().idle, 1u) << "the idle connection was cut at the head's deadline";

    backend.connectionClock.Advance(100);
    late = body.ReadAnswer(kPatience);
    EXPECT_EQ(RawConnection::Status(late), 408) << late;
    EXPECT_NE(RawConnection::Message(late).find("body"), std::string::npos) << late;
    ASSERT_TRUE(backend.AwaitConnections([](const ConnectionCounts& n) { return n.draining == 2; }));
    EXPECT_EQ(backend.connections().idle, 1u) << "the idle connection was cut at the body's deadline";

    backend.connectionClock.Advance(100);
    // No request is under way here, so the end of the connection is all that is expected, with no
    // 408.
    EXPECT_TRUE(idle.EndsWithin(kPatience));
}

// More trickling connections than workers: before, each held a worker and the rest waited.
TEST(BackendConnections, SlowSendersDoNotHoldUpOtherClients) {
    TestBackend backend;  // 16 workers
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 400; ++i) {
        std::string from = "127.0.0." + std::to_string(10 + i / 100);
        slow.push_back(std::make_unique<RawConnection>(backend.port(), from.c_str()));
        // Even ones hang inside a header, odd ones inside a body with 1 of 100 bytes sent, so both
        // stages of reading are covered.
        if (i % 2 == 0)
            slow.back()->Send("POST /v1/login HTTP/1.1\r\nHost: test\r\nX-Slow: ");
        else
            slow.back()->Send("POST /v1/login HTTP/1.1\r\nHost: test\r\nContent-Length: 100\r\n\r\n{");
    }
    // The trickling connections never time out here, so a worker held by one would never be back.
    httplib::Client client("127.0.0.1", backend.port());
    client.set_read_timeout(kPatience);
    for (int round = 0; round < 2; ++round) {
        auto health = client.Get("/v1/health");
        // ASSERT, because the result is empty when no answer came and the next line dereferences
        // it.
        ASSERT_TRUE(health) << "no answer while slow connections are open, round " << round;
        EXPECT_EQ(health->status, 200);
        auto login = client.Post("/v1/login", kLogin, "application/json");
        ASSERT_TRUE(login);
        EXPECT_EQ(login->status, 200);
        // One more byte each keeps them trickling without finishing: after both rounds the bodies
        // stand at 3 of 100. The second round then repeats the check with the service freshly
        // woken by 400 sockets.
        for (auto& connection : slow) EXPECT_TRUE(connection->Send("a"));
    }
}

TEST(BackendConnections, OneAddressHasACapAndIdleConnectionsMakeRoomFirst) {
    TestBackend backend(
        [](ServerOptions& options) { options.config.connections.maxConnectionsPerAddress = 4; });
    std::vector<std::unique_ptr<RawConnection>> busy;
    for (int i = 0; i < 4; ++i) {
        busy.push_back(std::make_unique<RawConnection>(backend.port(), "127.0.0.20"));
        // Without the blank line the head stays unfinished, so these four count as reading. None
        // is idle, so none can give way to the fifth.
        busy.back()->Send("GET /v1/health HTTP/1.1\r\n");
    }
    ASSERT_TRUE(backend.AwaitConnections([](const ConnectionCounts& n) { return n.reading == 4; }))
        << backend.connections();
    RawConnection fifth(backend.port(), "127.0.0.20");
    // Nothing was sent on this connection; the refusal comes for connecting alone.
    std::string refused = fifth.ReadAnswer();
    EXPECT_EQ(RawConnection::Status(refused), 503) << "[" << refused << "]";
    EXPECT_EQ(RawConnection::Code(refused), "TooManyConnections");
    RawConnection other(backend.port(), "127.0.0.21");
    other.Send(kHealth);
    EXPECT_EQ(RawConnection::Status(other.ReadAnswer()), 200);

    // One at a time, so that the service's order of idleness is the order here.
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (size_t i = 0; i < 4; ++i) {
        idle.push_back(std::make_unique<RawConnection>(backend.port(), "127.0.0.22"));
        idle.back()->Send(kHealth);
        ASSERT_EQ(RawConnection::Status(idle.back()->ReadAnswer()), 200) << i;
        ASSERT_TRUE(backend.AwaitConnections([&](const ConnectionCounts& n) {
            return n.answered == i + 2 && n.idle == i + 2;
        })) << i
            << ": " << backend.connections();
    }
    // The address is at its cap of 4 again, but this time with idle connections, so the newcomer
    // is served and the oldest of them is closed.
    RawConnection newcomer(backend.port(), "127.0.0.22");
    newcomer.Send(kHealth);
    EXPECT_EQ(RawConnection::Status(newcomer.ReadAnswer()), 200);
    EXPECT_TRUE(idle.front()->EndsWithin(kPatience)) << "the oldest idle connection made room";
    for (size_t i = 1; i < idle.size(); ++i) {
        idle[i]->Send(kHealth);
        EXPECT_EQ(RawConnection::Status(idle[i]->ReadAnswer()), 200) << i;
    }
}

TEST(BackendConnections, WhenConnectionsRunShortIdleOnesGoAndHeadsGetLessTime) {
    // Short of connections from the sixth on: a quarter of them left.
    TestBackend backend([](ServerOptions& options) {
        options.config.connections.maxConnections = 8;
        options.config.connections.headTimeoutUnderPressureMs = 200;
    });
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (size_t i = 0; i < 8; ++i) {
        // A separate address for each connection keeps the cap per address out of this test.
        std::string from = "127.0.1." + std::to_string(i + 1);
        idle.push_back(std::make_unique<RawConnection>(backend.port(), from.c_str()));
        idle.back()->Send(kHealth);
        ASSERT_EQ(RawConnection::Status(idle.back()->ReadAnswer()), 200) << i;
        // The count grows to 6 and stays there: the seventh and eighth connections each push out
        // one idle one. The answered count keeps rising to 8, since it includes connections
        // already closed.
        size_t kept = std::min<size_t>(i + 1, 6);
        ASSERT_TRUE(backend.AwaitConnections([&](const ConnectionCounts& n) {
            return n.answered == i + 1 && n.idle == kept;
        })) << i
            << ": " << backend.connections();
        EXPECT_EQ(backend.connections().open, kept) << i;
    }
    // Each newcomer past the sixth closed the idle connection that had waited longest.
    RawConnection newcomer(backend.port(), "127.0.1.100");
    newcomer.Send("GET /v1/health HTTP/1.1\r\n");
    ASSERT_TRUE(backend.AwaitConnections([](const ConnectionCounts& n) { return n.reading == 1; }))
        << backend.connections();
    // The seventh closed the first, the eighth the second and this newcomer the third. That leaves
    // 8 - 3 = 5 idle and one reading, six open in all.
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(idle[i]->EndsWithin(kPatience)) << i;
    EXPECT_EQ(backend.connections().idle, 5u);
    for (size_t i = 3; i < idle.size(); ++i) {
        idle[i]->Send(kHealth);
        EXPECT_EQ(RawConnection::Status(idle[i]->ReadAnswer()), 200) << i;
    }
    // Its head is cut at the shorter deadline of a service short of connections.
    backend.connectionClock.Advance(200);
    std::string late = newcomer.ReadAnswer(kPatience);
    EXPECT_EQ(RawConnection::Status(late), 408) << late;
    // Quoting 200 ms proves that the shortened deadline was applied and not the ordinary one.
    EXPECT_NE(RawConnection::Message(late).find("200 ms"), std::string::npos) << late;
}

// An idle keep-alive connection used to hold the stop until its own timeout ran out.
TEST(BackendConnections, StoppingClosesIdleConnectionsAtOnce) {
    // An hour, so the idle timeout cannot be what closes the connection while the test runs.
    TestBackend backend([](ServerOptions& options) { options.config.connections.idleTimeoutMs = 3'600'000; });
    RawConnection idle(backend.port());
    idle.Send(kHealth);
    ASSERT_EQ(RawConnection::Status(idle.ReadAnswer()), 200);
    // The stop runs on another thread so that the wait for it can be bounded. A future from
    // std::async blocks in its destructor until the task is done, so a stop that hangs is reported
    // below but still holds up the end of the test.
    auto stopped = std::async(std::launch::async, [&] { backend.Stop(); });
    ASSERT_EQ(stopped.wait_for(60s), std::future_status::ready) << "the stop waited for the idle client";
    // The stop has returned by now, so the client should see the end almost at once; hence one
    // second and not kPatience.
    EXPECT_TRUE(idle.EndsWithin(1s));
}

}  // namespace
}  // namespace korvex::backend::test
