#pragma once

#include <functional>
#include <memory>
#include <string_view>

namespace VelmorLib::Ads {

/// Rewarded videos as the advertising facade offers them to the screens that pay for one (a
/// multiplied prize). The facade installs itself; a process without one has no videos, and the
/// screens offer only what needs none.
class RewardedVideos {
public:
    virtual ~RewardedVideos() = default;
    /// A video can be shown now.
    virtual bool IsRewardedLoaded() const = 0;
    /// Shows a video for `placement`; `closed` runs once when it is closed, with whether the
    /// player watched it to the reward.
    virtual void ShowRewarded(std::string_view placement, std::function<void(bool rewarded)> closed) = 0;

    /// The installed service, or null.
    static RewardedVideos* Current();

    /// Keeps `service` installed while the returned handle lives (the facade holds it).
    [[nodiscard]] static std::shared_ptr<void> Install(RewardedVideos& service);
};

}  // namespace VelmorLib::Ads
