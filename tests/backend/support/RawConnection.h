/*
 * Opens a TCP connection to a loopback service, pushes whatever bytes a test supplies and cuts the
 * reply stream into whole HTTP answers. Received bytes gather in buffer_, and ReadAnswer takes one
 * answer off its front per call, so several answers arriving together come out in order. ended_
 * remembers that a receive reported the end or an error, which lets EndsWithin answer at once
 * after ReadAnswer has seen it. The static helpers work on the returned text alone and give a
 * neutral value when the answer is cut short.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvex::backend::test {

/// One TCP connection to a service on loopback, for sending what no HTTP client would: partial
/// heads, trickled bytes, bodies past every limit. `from` picks the source address (any of
/// 127.0.0.0/8), so tests can stand for many clients.
class RawConnection {
public:
    explicit RawConnection(int port, const char* from = "127.0.0.1")
        : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        // The source port stays 0, so bind fixes only the address and the system picks a free
        // port.
        sockaddr_in source{};
        source.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &source.sin_addr);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(static_cast<uint16_t>(port));
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Bind has to come before connect, which would otherwise choose the source address itself.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
            // A constructor that throws gets no destructor call, so the socket is closed here.
            if (fd_ >= 0) ::close(fd_);
            throw std::runtime_error("cannot connect to the service");
        }
    }
    ~RawConnection() { ::close(fd_); }
    // A copy would close the same descriptor twice.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    /// False once the service has closed or reset the connection.
    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write
            // to a closed connection into an error return; a SIGPIPE would end the test process.
            ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(sent));
        }
        return true;
    }

    /// True when something (an answer, or the end of the connection) arrives within `wait`.
    bool Readable(std::chrono::milliseconds wait) {
        // Bytes left over from ReadAnswer count too, as poll sees only what is still in the
        // socket.
        if (!buffer_.empty()) return true;
        pollfd ready{fd_, POLLIN, 0};
        return ::poll(&ready, 1, static_cast<int>(wait.count())) > 0;
    }

    /// The next whole answer (head and Content-Length body); what came when the connection ended
    /// or `wait` passed first.
    std::string ReadAnswer(std::chrono::milliseconds wait = std::chrono::seconds(30)) {
        // One deadline covers the whole answer, so trickled bytes do not extend the wait.
        auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            size_t end = buffer_.find("\r\n\r\n");
            if (end != std::string::npos) {
                size_t length = 0;
                size_t at = Lower(buffer_.substr(0, end)).find("content-length:");
                // 15 is the length of "content-length:". For "HTTP/1.1 200 OK", a line break and
                // "Content-Length: 5", at is 17 and end 34, so " 5" is parsed and the answer takes
                // 34 + 4 + 5 = 43 bytes. Without the header the answer ends with its head.
                if (at != std::string::npos) length = std::stoul(buffer_.substr(at + 15, end - at - 15));
                if (buffer_.size() >= end + 4 + length) {
                    std::string answer = buffer_.substr(0, end + 4 + length);
                    buffer_.erase(0, end + 4 + length);
                    return answer;
                }
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
            char chunk[65536];
            ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
            if (got <= 0) {
                ended_ = true;
                break;
            }
            buffer_.append(chunk, static_cast<size_t>(got));
        }
        // A partial answer is handed over and leaves the buffer empty; an empty result means
        // nothing came.
        std::string rest;
        rest.swap(buffer_);
        return rest;
    }

    /// True when the service ends the connection within `wait`; what it sent before is dropped.
    bool EndsWithin(std::chrono::milliseconds wait) {
        auto deadline = std::chrono::steady_clock::now() + wait;
        while (!ended_) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
            char chunk[65536];
            // A reset, where recv returns -1, counts as an end just like an orderly close.
            if (::recv(fd_, chunk, sizeof chunk, 0) <= 0) ended_ = true;
        }
        return true;
    }

    // In "HTTP/1.1 404" the code is the three characters from index 9, so 12 is the shortest
    // usable answer; others give 0.
    static int Status(const std::string& answer) {
        if (answer.size() < 12 || answer.compare(0, 5, "HTTP/") != 0) return 0;
        return std::stoi(answer.substr(9, 3));
    }
    // Null without a complete head. Invalid JSON gives a discarded value instead of an exception;
    // neither is an object, so Code and Message return an empty string for both.
    static nlohmann::json Body(const std::string& answer) {
        size_t end = answer.find("\r\n\r\n");
        if (end == std::string::npos) return nullptr;
        return nlohmann::json::parse(answer.substr(end + 4), nullptr, false);
    }
    static std::string Code(const std::string& answer) {
        nlohmann::json body = Body(answer);
        if (!body.is_object() || !body.contains("error")) return "";
        return body["error"].value("code", "");
    }
    static std::string Message(const std::string& answer) {
        nlohmann::json body = Body(answer);
        if (!body.is_object() || !body.contains("error")) return "";
        return body["error"].value("message", "");
    }

private:
    // The unsigned char cast matters because tolower is undefined for negative values other than
    // EOF.
    static std::string Lower(std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

    int fd_;
    std::string buffer_;
    bool ended_ = false;
};

}  // namespace korvex::backend::test
