#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::backend::test {

inline const std::filesystem::path kBackendExe = KORVEX_BACKEND_EXE;

/// The real korvex-backend executable, started with `args` (and `env` added to the environment),
/// standard error going to `stderrFile`. Waits for its "listening on" line, which names the port.
/// Waiting is bounded: a service that never starts or never stops fails the test instead of
/// hanging it.
class ServiceProcess {
public:
    ServiceProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   const std::filesystem::path& stderrFile) {
        // Everything the child needs is made before fork: after it only exec-safe calls run.
        std::vector<char*> argv{const_cast<char*>(kBackendExe.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (char** variable = environ; *variable; ++variable) {
            std::string_view name(*variable);
            name = name.substr(0, name.find('='));
            bool replaced = false;
            for (const std::string& mine : env) replaced = replaced || mine.substr(0, mine.find('=')) == name;
            if (!replaced) envp.push_back(*variable);
        }
        for (const std::string& variable : env) envp.push_back(const_cast<char*>(variable.c_str()));
        envp.push_back(nullptr);
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        int err = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            if (err >= 0) ::dup2(err, STDERR_FILENO);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (err >= 0) ::close(err);
        ::close(out[1]);
        stdout_ = out[0];
        pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        ReadUntilListening();
    }
    ~ServiceProcess() {
        if (!exitStatus_ && pid_ > 0) {
            Signal(SIGKILL);
            Wait();
        }
        if (stdout_ >= 0) ::close(stdout_);
        if (pidfd_ >= 0) ::close(pidfd_);
    }
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    /// 0 when the service did not start.
    int port() const { return port_; }
    const std::string& output() const { return output_; }
    void Signal(int signal) { ::kill(pid_, signal); }
    /// SIGSTOP, and returns once every thread of the service has stopped: kill() only queues the
    /// stop, and threads already running go on serving until the group stop reaches them. False
    /// when the service ended instead. A stop cannot be refused, so this wait needs no bound.
    bool Freeze() {
        if (exitStatus_ || pid_ <= 0) return false;
        Signal(SIGSTOP);
        siginfo_t info{};
        // WNOWAIT keeps an exit for Wait(); the stop itself is consumed below.
        if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WEXITED | WNOWAIT) != 0) return false;
        if (info.si_code != CLD_STOPPED) return false;
        return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED) == 0;
    }
    void Thaw() { Signal(SIGCONT); }
    /// The exit code (128 + signal when killed); none if it did not end within 30 s.
    std::optional<int> Wait() {
        if (exitStatus_) return exitStatus_;
        pollfd ready{pidfd_, POLLIN, 0};
        if (::poll(&ready, 1, 30000) <= 0) return std::nullopt;
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exitStatus_;
    }

private:
    void ReadUntilListening() {
        const std::string marker = "listening on http://";
        for (;;) {
            pollfd fds[2] = {{stdout_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
            if (::poll(fds, 2, 30000) <= 0) return;
            if (fds[0].revents & (POLLIN | POLLHUP)) {
                char buffer[512];
                ssize_t got = ::read(stdout_, buffer, sizeof buffer);
                if (got <= 0) return;
                output_.append(buffer, static_cast<size_t>(got));
                size_t at = output_.find(marker);
                size_t colon = at == std::string::npos ? at : output_.find(':', at + marker.size());
                if (colon != std::string::npos && output_.find('\n', colon) != std::string::npos) {
                    port_ = std::stoi(output_.substr(colon + 1));
                    return;
                }
            } else if (fds[1].revents & POLLIN) {
                return;  // it ended before listening
            }
        }
    }

    pid_t pid_ = -1;
    int stdout_ = -1;
    int pidfd_ = -1;
    int port_ = 0;
    std::string output_;
    std::optional<int> exitStatus_;
};

}  // namespace korvex::backend::test
