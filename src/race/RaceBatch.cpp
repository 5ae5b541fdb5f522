/*
 * Plays a list of race simulations and returns one JSON line per race, in the order given.
 * RunRaceBatch forks worker processes that draw race indices from a counter in shared memory and
 * send each result back as a record over their own pipe. The parent polls the pipes, files records
 * by index, then waits for the workers and writes a failure line for each race that has no record.
 * With one worker or fewer, or when shared memory or workers cannot be had, the races run one
 * after another in the calling process.
 */
#include "race/RaceBatch.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "race/MapBuildJob.h"

namespace korvex {

namespace {

BatchLine LineOf(const SimOptions& race) {
    // Exceptions derived from std::exception become an ordinary failure here, so a race that
    // throws costs its own line and not the rest of the batch.
    engine::Result<SimReport> report = [&]() -> engine::Result<SimReport> {
        try {
            return RunRaceSimulation(race);
        } catch (const std::exception& e) {
            return engine::Failure("level \"" + race.level + "\": " + e.what());
        }
    }();
    if (!report) return {SimErrorJson(race.level, race.seed, report.error()), BatchLine::Outcome::failed};
    return {SimReportJson(report.value()),
            report.value().finished ? BatchLine::Outcome::finished : BatchLine::Outcome::unfinished};
}

// A worker's record of one race: its index, outcome and the length of the JSON that follows.
struct RecordHead {
    // The head travels as raw memory, which works because reader and writer are forks of one
    // program and agree on layout and byte order.
    uint32_t index;
    uint32_t outcome;
    uint32_t size;
};

// A pipe may accept only part of the data, so the loop continues from where the last write
// stopped. An interrupted write is retried; any other failure returns false.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Takes the next race from the counter the workers share until none is left, then leaves
// without running this process's exit handlers: they belong to the parent.
[[noreturn]] void Work(const std::vector<SimOptions>& races, std::atomic<size_t>& next, int fd) {
    MapBuildJob::WorkersOnThisThread mapsHere;
    // fetch_add hands each index to one worker only. Each worker also draws one index past the end
    // before it stops: three races and two workers leave the counter at 5.
    for (size_t i = next.fetch_add(1); i < races.size(); i = next.fetch_add(1)) {
        const BatchLine line = LineOf(races[i]);
        const RecordHead head{static_cast<uint32_t>(i), static_cast<uint32_t>(line.outcome),
                              static_cast<uint32_t>(line.json.size())};
        // Head and body may be separate writes because no other worker writes to this pipe. On
        // failure the worker gives up with code 3, which the parent can quote in its error lines.
        if (!WriteAll(fd, reinterpret_cast<const char*>(&head), sizeof head) ||
            !WriteAll(fd, line.json.data(), line.json.size()))
            _exit(3);
    }
    // Exiting also closes the write end, which the parent sees as end of data.
    _exit(0);
}

// The parent's side of a worker: the read end of its pipe and the bytes not yet made into whole
// records.
struct Worker {
    pid_t pid = -1;
    int fd = -1;
    std::string received;
};

// Takes the whole records out of what a worker has sent so far.
void TakeRecords(Worker& worker, std::vector<std::optional<BatchLine>>& lines) {
    size_t at = 0;
    while (worker.received.size() - at >= sizeof(RecordHead)) {
        RecordHead head;
        // Copied out because a record can start at any offset, where reading the struct in place
        // could be misaligned.
        std::memcpy(&head, worker.received.data() + at, sizeof head);
        // The body has not fully arrived; head and partial body stay in the buffer until the next
        // read.
        if (worker.received.size() - at - sizeof head < head.size) break;
        if (head.index < lines.size())
            lines[head.index] = BatchLine{worker.received.substr(at + sizeof head, head.size),
                                          static_cast<BatchLine::Outcome>(head.outcome)};
        at += sizeof head + head.size;
    }
    // Erased once after the loop, so the remaining bytes are moved a single time per call.
    worker.received.erase(0, at);
}

std::string HowItEnded(int status) {
    if (WIFSIGNALED(status)) return "was killed by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return "exited with code " + std::to_string(WEXITSTATUS(status));
    return "stopped";
}

std::vector<BatchLine> InThisProcess(const std::vector<SimOptions>& races) {
    MapBuildJob::WorkersOnThisThread mapsHere;
    std::vector<BatchLine> out;
    out.reserve(races.size());
    for (const SimOptions& race : races) out.push_back(LineOf(race));
    return out;
}

}  // namespace

std::string SimErrorJson(const std::string& level, uint64_t seed, const std::string& error) {
    return nlohmann::ordered_json{{"level", level}, {"seed", seed}, {"error", error}}.dump();
}

std::vector<BatchLine> RunRaceBatch(const std::vector<SimOptions>& races, int workers) {
    // hardware_concurrency may return 0 when the number is unknown, hence the minimum of 1.
    if (workers <= 0) workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // No more workers than races; an empty batch gives 0 and returns an empty list through the
    // branch below.
    workers = std::min<int>(workers, static_cast<int>(races.size()));
    if (workers <= 1) return InThisProcess(races);

    // Ordinary memory is copied by fork, so each worker would count for itself and play every
    // race. MAP_SHARED lets them all advance the same counter.
    void* shared =
        mmap(nullptr, sizeof(std::atomic<size_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return InThisProcess(races);
    auto* next = new (shared) std::atomic<size_t>(0);
    // Whatever waits in this process's buffers would otherwise be written again by each worker.
    std::fflush(stdout);
    std::fflush(stderr);

    std::vector<Worker> pool;
    for (int w = 0; w < workers; ++w) {
        int fds[2];
        if (pipe(fds) != 0) break;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            // The fork inherits the parent's read ends of earlier pipes; closing them leaves the
            // parent as their only reader.
            for (const Worker& other : pool) close(other.fd);
            Work(races, *next, fds[1]);
        }
        // Must happen before the next fork and before reading: while any other process holds a
        // write end, the pipe never reports end of data and the loop below would not finish.
        close(fds[1]);
        // If a fork fails, the workers already started share out all the races.
        if (pid < 0) {
            close(fds[0]);
            break;
        }
        pool.push_back({pid, fds[0], {}});
    }

    std::vector<std::optional<BatchLine>> lines(races.size());
    // Read as they come: a worker blocks once its pipe is full, so none may wait for another.
    std::vector<pollfd> open;
    for (const Worker& worker : pool) open.push_back({worker.fd, POLLIN, 0});
    while (std::any_of(open.begin(), open.end(), [](const pollfd& p) { return p.fd >= 0; })) {
        if (poll(open.data(), open.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (size_t w = 0; w < open.size(); ++w) {
            // Any event leads to a read, including a hang-up, since data may still be waiting in
            // the pipe.
            if (open[w].fd < 0 || open[w].revents == 0) continue;
            char buffer[1 << 16];
            const ssize_t n = read(open[w].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close(open[w].fd);
                // poll skips entries with a negative descriptor, and the loop ends once all of
                // them are negative.
                open[w].fd = -1;
                continue;
            }
            pool[w].received.append(buffer, static_cast<size_t>(n));
            TakeRecords(pool[w], lines);
        }
    }
    std::string ended;
    for (const Worker& worker : pool) {
        int status = 0;
        // Repeated when a signal interrupts the wait, so that each worker is collected and its
        // exit status known.
        while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Keeps just the last abnormal ending, which then explains every missing race.
        if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            ended = "a worker process " + HowItEnded(status);
    }
    munmap(shared, sizeof(std::atomic<size_t>));

    // Without a single worker the batch is still played, here.
    if (pool.empty()) return InThisProcess(races);
    std::vector<BatchLine> out;
    out.reserve(races.size());
    // Restores the order of the input whatever order races ended in. A worker that dies loses the
    // race it was playing, while records it sent in full are kept.
    for (size_t i = 0; i < races.size(); ++i) {
        if (lines[i]) {
            out.push_back(std::move(*lines[i]));
            continue;
        }
        out.push_back({SimErrorJson(races[i].level, races[i].seed,
                                    "the race was not played to the end: " +
                                        (ended.empty() ? std::string("its worker process stopped") : ended)),
                       BatchLine::Outcome::failed});
    }
    return out;
}

}  // namespace korvex
