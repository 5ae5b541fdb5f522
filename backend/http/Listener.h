#pragma once

#include <functional>
#include <memory>
#include <string>

#include "backend/config/Config.h"
#include "backend/core/Clock.h"
#include "backend/core/Error.h"

namespace korvex::backend {

/// A request read whole off one connection: its head re-framed with a Content-Length (chunked
/// bodies arrive de-chunked), then its body.
struct WireRequest {
    std::string bytes;
    std::string peerAddress;
    int peerPort = 0;
    /// The answer must end the connection: the service is stopping.
    bool closeAfter = false;
};

/// The bytes of a whole answer, and whether the connection ends after them.
struct WireAnswer {
    std::string bytes;
    bool close = false;
};

/// The connections open, by what they are waiting for, as the loop left them after its last turn.
struct ConnectionCounts {
    size_t open = 0;
    /// Between requests.
    size_t idle = 0;
    /// A head or body coming in.
    size_t reading = 0;
    /// With a worker, or the answer going out.
    size_t answering = 0;
    /// Refused, and dropping what the client still sends.
    size_t draining = 0;
    /// Requests whose answers came back from the workers, since the start.
    uint64_t answered = 0;
};

/// Owns the listening socket and every connection. One thread reads heads and bodies as they
/// trickle in, within ConnectionLimits, and hands only whole requests to a pool of workers, so
/// a slow or idle client never holds a worker; what breaks a limit is answered here with a JSON
/// error record naming the limit, before it is read further.
class Listener {
public:
    using Handler = std::function<WireAnswer(const WireRequest&)>;

    /// `maxBodyBytes` is the most any endpoint takes. Port 0 picks a free port. The connections'
    /// deadlines run on `clock`, a SteadyClock when null; it must outlive the listener.
    static Result<std::unique_ptr<Listener>> Start(const std::string& address, int port,
                                                   const ConnectionLimits& limits, size_t maxBodyBytes,
                                                   int workers, Handler handler,
                                                   const Clock* clock = nullptr);
    /// Stops first.
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int port() const;
    ConnectionCounts counts() const;
    /// Stops accepting, closes idle and half-read connections at once, and returns once the
    /// requests being answered have had their answers written; idempotent.
    void Stop();

    struct Loop;

private:
    explicit Listener(std::unique_ptr<Loop> loop);
    std::unique_ptr<Loop> loop_;
};

}  // namespace korvex::backend
