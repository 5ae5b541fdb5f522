#pragma once

#include <cstdint>
#include <vector>

#include "competitors/BossSO.h"
#include "competitors/MPDummy.h"
#include "engine/core/Random.h"

namespace korvex {

/// A ghost that throws bombs: at random intervals over its run, down when the player is close,
/// forward when the player is ahead, back otherwise.
class MPBoss : public MPDummy {
public:
    /// Race times of the throws, in order.
    std::vector<float> bombThrowPositions;
    int32_t bombThrowns = 0;
    engine::ObjectTemplateRef bombaTemplate;
    const BossSO* bossData = nullptr;

    /// Null, with an error in the log, for a boss whose content cannot be played (intervals not
    /// above 0, a missing template or recording).
    static MPBoss* CreateBoss(const BossSO& boss);
    /// The throw times from `random` up to `finishTime`; empty for intervals not above 0.
    static std::vector<float> ThrowSchedule(float intervalMin, float intervalMax, float finishTime,
                                            engine::Random& random);

    /// Down when the player is within 3 units, forward and up when the player is ahead, else
    /// back and up. A bomb leaves at this times the throw speed.
    static engine::Vec2 ThrowDirection(engine::Vec2 boss, engine::Vec2 player, float bossProgress,
                                       float playerProgress);

    void RecordLoaded(const RecordQueue& queue, float start, float end) override;
    void OnJump(bool doubleJump) override;
    void OnLand() override;

protected:
    void OnFrame() override;
    void StartUp() override;
};

}  // namespace korvex
