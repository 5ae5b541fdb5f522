#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace korvex::backend::test {

/// A loopback port the system picked, kept ours while a service on it is stopped and started
/// again. Released, the port could go to another test process in between, which would then
/// answer (or refuse to free the port for) this one's restart.
///
/// The reservation is a bound socket that never listens, with SO_REUSEADDR like the service's:
/// Linux lets a service with SO_REUSEADDR listen on it, while picks of a free port (port 0,
/// outgoing connections) pass it over. Connections while no service listens are refused.
class ReservedPort {
public:
    ReservedPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        int yes = 1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
            ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            if (fd_ >= 0) ::close(fd_);
            throw std::runtime_error("no loopback port to reserve");
        }
        port_ = ntohs(address.sin_port);
    }
    ~ReservedPort() { ::close(fd_); }
    ReservedPort(const ReservedPort&) = delete;
    ReservedPort& operator=(const ReservedPort&) = delete;

    int port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

}  // namespace korvex::backend::test
