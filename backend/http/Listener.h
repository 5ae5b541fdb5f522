#pragma once

#include <functional>
#include <memory>
#include <string>

#include "backend/config/Config.h"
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

/// Owns the listening socket and every connection. One thread reads heads and bodies as they
/// trickle in, within ConnectionLimits, and hands only whole requests to a pool of workers, so
/// a slow or idle client never holds a worker; what breaks a limit is answered here with a JSON
/// error record naming the limit, before it is read further.
class Listener {
public:
    using Handler = std::function<WireAnswer(const WireRequest&)>;

    /// `maxBodyBytes` is the most any endpoint takes. Port 0 picks a free port.
    static Result<std::unique_ptr<Listener>> Start(const std::string& address, int port,
                                                   const ConnectionLimits& limits, size_t maxBodyBytes,
                                                   int workers, Handler handler);
    /// Stops first.
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int port() const;
    /// Stops accepting, closes idle and half-read connections at once, and returns once the
    /// requests being answered have had their answers written; idempotent.
    void Stop();

    struct Loop;

private:
    explicit Listener(std::unique_ptr<Loop> loop);
    std::unique_ptr<Loop> loop_;
};

}  // namespace korvex::backend
