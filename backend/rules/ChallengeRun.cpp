#include "backend/rules/ChallengeRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace korvex::backend {
namespace {

// The runner's physics as the game tunes it (templates/Stickman.json and the runner's movement
// constants); what a recorded step may cover is derived from these.
namespace runner {
constexpr double kGravity = 9.81 * 3;  // gravity scale 3
// Its own drive tops out below this: boost peak 27.7, magnet floor 26.5, plain running 13.3.
constexpr double kDriveSpeed = 28;
// The wall jump's impulse; a ground jump's is 14.2.
constexpr double kJumpSpeed = 16;
constexpr double kPadImpulse = 13.5;
constexpr double kAirStreamForce = 40;
constexpr double kZipLineForce = 8;
// The hook's release boost plus the rope it reels in at 10 units per second.
constexpr double kHookBoost = 20;
// The collider around the recorded position (the feet, 0.1 above the capsule's bottom).
constexpr double kHalfWidth = 0.25;
constexpr double kBelow = 0.1;
constexpr double kAbove = 1.5;
// The physics moves a body at most 2 units per 0.02 s step.
constexpr double kPhysicsCap = 100;
}  // namespace runner

// Time codes truncate to hundredths, so two codes can be up to this much closer than the
// moments they stand for.
constexpr double kTimeCodeResolution = 0.01;
constexpr double kMinimumRun = 0.5;
// Margins over the physics: jitter of the frame steps, pushes from hits and explosions, float
// noise in the positions.
constexpr double kSpeedFactor = 1.25;
constexpr double kSpeedSlack = 2;
constexpr double kStepSlack = 0.05;
// A device's push fades through the runner's friction (1.35 per second) well within this.
constexpr double kDeviceMemory = 2.5;
// The recorder's first sample comes with the first frame of the race.
constexpr double kStartWindow = 0.25;
constexpr double kStartReach = 1;
constexpr double kBoundsMargin = 4;
constexpr double kGroundDepth = 0.5;
// Pits to climb out of and swings that fall short cost a runner this much of its progress.
constexpr double kProgressSlack = 25;

ApiError Refusal(const char* reason, std::string message) {
    return {422, "ChallengeRunRefused",
            "the challenge run was refused (" + std::string(reason) + "): " + message, reason};
}

std::string Format(const char* format, double a, double b = 0, double c = 0, double d = 0) {
    char text[200];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

Point At(const RecordingSample& sample) {
    return {sample.x, sample.y};
}

// The feet positions from which the runner's collider overlaps `area`.
Area Reach(const Area& area) {
    return {{area.min.x - runner::kHalfWidth, area.min.y - runner::kAbove},
            {area.max.x + runner::kHalfWidth, area.max.y + runner::kBelow}};
}

bool Entered(const std::vector<Area>& areas, Point from, Point to) {
    for (const Area& area : areas) {
        Area reach = Reach(area);
        if (!reach.Contains(from) && reach.Touches(from, to)) return true;
    }
    return false;
}

bool Touched(const std::vector<Area>& areas, Point from, Point to) {
    for (const Area& area : areas)
        if (Reach(area).Touches(from, to)) return true;
    return false;
}

// How much faster than its own drive a device can make a runner that has just been at it.
double DeviceBonus(const Device& device) {
    double extent = std::max(device.area.max.x - device.area.min.x, device.area.max.y - device.area.min.y);
    switch (device.kind) {
        case DeviceKind::BoostPad:
            return runner::kPadImpulse;
        case DeviceKind::AirStream:
            return std::sqrt(2 * runner::kAirStreamForce * extent);
        case DeviceKind::ZipLine:
            return std::sqrt(2 * runner::kZipLineForce * extent);
        case DeviceKind::HookPoint:
            return runner::kHookBoost;
        case DeviceKind::Mover:
            return device.speed;
        case DeviceKind::MagnetFloor:
            return 0;
    }
    return 0;
}

// A magnet floor that falls away keeps the runner on it at its horizontal speed: the vertical
// speed it adds can match it.
constexpr double kMagnetFactor = 1.41421356;

// Course progress in units, unwrapped over laps and turned round once the key is taken, so a
// run that follows the course sees it rise all the way.
class Progress {
public:
    explicit Progress(const LevelOutline& level) : level_(level), length_(level.CourseLength()) {}

    void Start(Point p) { last_ = level_.CourseDistance(p); }
    void TurnRound() { direction_ = -1; }
    double Step(Point p) {
        double along = level_.CourseDistance(p);
        double delta = along - last_;
        last_ = along;
        if (level_.totalLaps > 1 && std::abs(delta) > length_ / 2) delta -= std::copysign(length_, delta);
        value_ += direction_ * delta;
        best_ = std::max(best_, value_);
        return value_;
    }
    double best() const { return best_; }

private:
    const LevelOutline& level_;
    double length_;
    double last_ = 0;
    double value_ = 0;
    double best_ = 0;
    double direction_ = 1;
};

}  // namespace

Result<RecordedFinish> TraceChallengeRun(const std::vector<RecordingSample>& samples,
                                         const LevelOutline& level, const ChallengeRules& rules) {
    if (samples.empty() || samples.back().seconds() - samples.front().seconds() < kMinimumRun)
        return Refusal(
            "RunTooShort",
            Format("the recording covers %.2f s, less than %.2f s",
                   samples.empty() ? 0 : samples.back().seconds() - samples.front().seconds(), kMinimumRun));
    for (size_t i = 0; i < samples.size(); ++i) {
        const RecordingSample& s = samples[i];
        if (!std::isfinite(s.x) || !std::isfinite(s.y) ||
            (s.hooked() && (!std::isfinite(s.hookX) || !std::isfinite(s.hookY))))
            return Refusal("PositionInvalid",
                           "sample " + std::to_string(i) + " has a position that is not a number");
        if (i == 0) continue;
        double gap = s.seconds() - samples[i - 1].seconds();
        if (gap < 0)
            return Refusal("TimeGoesBack", Format("a sample at %.2f s follows one at %.2f s", s.seconds(),
                                                  samples[i - 1].seconds()));
        // The recorder takes one more sample at the moment of the finish, however soon.
        if (gap < rules.sampleInterval - kTimeCodeResolution - 1e-9 && i + 1 < samples.size())
            return Refusal(
                "SamplesTooClose",
                Format("samples at %.2f s and %.2f s are closer than the recorder takes them (%.2f s)",
                       samples[i - 1].seconds(), s.seconds(), rules.sampleInterval));
    }

    const RecordingSample& first = samples.front();
    double nearestSlot = 1e300;
    for (Point slot : level.startSlots)
        nearestSlot = std::min(nearestSlot, std::hypot(first.x - slot.x, first.y - slot.y));
    double startSpeed = std::hypot(runner::kDriveSpeed, runner::kJumpSpeed);
    if (first.seconds() > kStartWindow || nearestSlot > kStartReach + startSpeed * first.seconds())
        return Refusal("RunNotAtStart",
                       Format("the first sample, at %.2f s, lies %.1f units from the nearest start slot of ",
                              first.seconds(), nearestSlot) +
                           "\"" + level.levelId + "\"");

    Progress progress(level);
    progress.Start(At(first));
    std::vector<double> deviceSeen(level.devices.size(), -1e9);
    double peak = first.y;
    size_t nextCheckpoint = 0;
    int laps = 0;
    const int lapsNeeded = std::max(level.totalLaps, 1);
    bool hasKey = false;
    double limit = 0;
    std::optional<RecordedFinish> finish;
    for (size_t i = 0; i < samples.size(); ++i) {
        const RecordingSample& s = samples[i];
        Point p = At(s);
        if (!level.bounds.Contains(p, kBoundsMargin))
            return Refusal(
                "RunOffCourse",
                Format("at %.2f s the runner is at (%.1f, %.1f), outside the course", s.seconds(), p.x, p.y));
        if (level.InsideGround(p, kGroundDepth))
            return Refusal(
                "RunInGround",
                Format("at %.2f s the runner is inside solid ground at (%.1f, %.1f)", s.seconds(), p.x, p.y));
        for (size_t d = 0; d < level.devices.size(); ++d)
            if (Reach(level.devices[d].area).Contains(p, 1)) deviceSeen[d] = s.seconds();
        if (i == 0) continue;

        const RecordingSample& previous = samples[i - 1];
        Point from = At(previous);
        double bonus = 0, factor = kSpeedFactor;
        for (size_t d = 0; d < level.devices.size(); ++d)
            if (s.seconds() - deviceSeen[d] <= kDeviceMemory) {
                bonus = std::max(bonus, DeviceBonus(level.devices[d]));
                if (level.devices[d].kind == DeviceKind::MagnetFloor) factor = kSpeedFactor * kMagnetFactor;
            }
        double drop = std::max(0.0, peak - std::min(from.y, p.y));
        double own = std::sqrt(startSpeed * startSpeed + 2 * runner::kGravity * drop);
        limit = std::min((own + bonus) * factor + kSpeedSlack, runner::kPhysicsCap);
        double distance = std::hypot(p.x - from.x, p.y - from.y);
        double dt = s.seconds() - previous.seconds();
        if (distance > limit * (dt + kTimeCodeResolution) + kStepSlack)
            return Refusal("RunTooFast",
                           Format("between %.2f s and %.2f s the runner moves %.1f units, faster than "
                                  "%.0f units per second",
                                  previous.seconds(), s.seconds(), distance, limit));
        peak = std::max(peak, p.y);
        if (finish) continue;

        double now = progress.Step(p);
        if (now < progress.best() - kProgressSlack)
            return Refusal(
                "RunLeavesCourse",
                Format("at %.2f s the runner is %.0f units back along the course from the farthest it "
                       "had come",
                       s.seconds(), progress.best() - now));
        if (nextCheckpoint < level.checkpoints.size() &&
            Touched({level.checkpoints[nextCheckpoint]}, from, p))
            ++nextCheckpoint;
        if (!hasKey && Touched(level.keys, from, p)) {
            hasKey = true;
            progress.TurnRound();
        }
        bool done = false;
        if (Entered(level.finishLines, from, p) && nextCheckpoint == level.checkpoints.size()) {
            nextCheckpoint = 0;
            done = ++laps >= lapsNeeded;
        }
        if (Touched(level.exitDoors, from, p) && (hasKey || !level.doorsNeedKey)) done = true;
        if (done) finish = RecordedFinish{previous.seconds(), s.seconds()};
    }
    if (!finish) {
        // The recorder stops with the finish, so the last sample may fall a step short of it.
        Point last = At(samples.back());
        double step = limit * (rules.sampleInterval + kTimeCodeResolution);
        auto near = [&](const std::vector<Area>& areas) {
            for (const Area& area : areas)
                if (Reach(area).Contains(last, step)) return true;
            return false;
        };
        if ((nextCheckpoint == level.checkpoints.size() && laps + 1 >= lapsNeeded &&
             near(level.finishLines)) ||
            ((hasKey || !level.doorsNeedKey) && near(level.exitDoors)))
            finish =
                RecordedFinish{samples.back().seconds(), samples.back().seconds() + rules.sampleInterval};
    }
    if (!finish)
        return Refusal("RunNotFinished", Format("the recording ends at %.2f s without crossing the finish",
                                                samples.back().seconds()));
    return *finish;
}

Result<RecordedFinish> JudgeChallengeRun(const std::vector<RecordingSample>& samples, double claimedSeconds,
                                         const LevelOutline& level, const ChallengeRules& rules) {
    auto finish = TraceChallengeRun(samples, level, rules);
    if (!finish) return finish;
    // The finish happened after the last sample before it and, the recorder sampling every
    // interval, no later than one interval after the first sample at it.
    if (claimedSeconds < finish->beforeSeconds - kTimeCodeResolution ||
        claimedSeconds > finish->atSeconds + rules.sampleInterval + kTimeCodeResolution)
        return Refusal("TimeNotAsRecorded",
                       Format("the claimed %.3f s is not the recorded finish, between %.2f s and %.2f s",
                              claimedSeconds, finish->beforeSeconds, finish->atSeconds));
    return finish;
}

std::vector<RecordingSample> CourseRun(const LevelOutline& level, double seconds,
                                       const ChallengeRules& rules) {
    std::vector<Point> path{level.startSlots[0]};
    double from = level.CourseDistance(path[0]), along = 0;
    for (size_t i = 0; i < level.courseLine.size(); ++i) {
        if (i > 0)
            along += std::hypot(level.courseLine[i].x - level.courseLine[i - 1].x,
                                level.courseLine[i].y - level.courseLine[i - 1].y);
        if (along > from) path.push_back(level.courseLine[i]);
    }
    for (int lap = 1; lap < level.totalLaps; ++lap)
        path.insert(path.end(), level.courseLine.begin(), level.courseLine.end());
    if (!level.keys.empty()) {
        Area key = level.keys.front();
        path.push_back({(key.min.x + key.max.x) / 2, key.min.y});
        for (size_t i = path.size() - 1; i-- > 1;) path.push_back(path[i]);
        path.push_back(path.front());
        for (const Area& door : level.exitDoors)
            path.push_back({(door.min.x + door.max.x) / 2, door.min.y + 0.1});
    }
    std::vector<double> at{0};
    for (size_t i = 1; i < path.size(); ++i)
        at.push_back(at.back() + std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y));
    if (path.size() < 2 || at.back() <= 0) return {};
    auto trace = [&](double duration) {
        std::vector<RecordingSample> samples;
        for (int i = 0; i * rules.sampleInterval <= duration + 1; ++i) {
            double d = std::min(i * rules.sampleInterval / duration, 1.0) * at.back();
            size_t k = 1;
            while (k + 1 < at.size() && at[k] < d) ++k;
            double f = at[k] > at[k - 1] ? std::clamp((d - at[k - 1]) / (at[k] - at[k - 1]), 0.0, 1.0) : 1.0;
            RecordingSample sample;
            sample.timeCode = static_cast<uint16_t>(std::lround(i * rules.sampleInterval * 100));
            sample.x = static_cast<float>(path[k - 1].x + f * (path[k].x - path[k - 1].x));
            sample.y = static_cast<float>(path[k - 1].y + f * (path[k].y - path[k - 1].y));
            sample.state = 0x08;
            samples.push_back(sample);
        }
        return samples;
    };
    // The finish is entered a little before the path ends; a second trace, slowed to match,
    // enters it at `seconds`.
    auto first = TraceChallengeRun(trace(seconds), level, rules);
    if (!first) return {};
    return trace(seconds * seconds / first->atSeconds);
}

}  // namespace korvex::backend
