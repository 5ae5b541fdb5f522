#pragma once

#include <cstdint>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "race/devices/HitAction.h"

namespace korvex {

/// Fires designer actions on the race clock: first `time` seconds into the race, then every
/// `repeatTime`, `repeats` times. With `alternateAction` the two take turns, `action` first.
class TimedTrigger : public engine::Component {
public:
    engine::Ref<HitAction> action;
    /// Optional.
    engine::Ref<HitAction> alternateAction;
    /// Race seconds until the first firing.
    float time = 60;
    /// Seconds between firings; above 0.
    float repeatTime = 1;
    /// Firings left; at 0 the trigger is idle, below 0 it never runs out.
    int32_t repeats = 1;
    bool alternate = false;
    /// Not consulted by the firing.
    bool active = true;
    ENGINE_FIELDS(TimedTrigger, action, alternateAction, time, repeatTime, repeats, alternate, active)
    ENGINE_METHODS(TimedTrigger, ActiveSwitch)

    /// Race time of the next firing.
    float nextTime = 0;

    void ActiveSwitch() { active = !active; }
    void ActiveSet(bool value) { active = value; }
    /// Re-arms it: `amount` firings, the next `delay` seconds from now.
    void RechargeRepeats(int amount, float delay);

    /// The firings due by race time `gameTime`; runs one action however many fell due.
    void Step(float gameTime);

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    bool broken_ = false;
};

}  // namespace korvex
