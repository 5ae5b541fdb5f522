#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "competitors/MPRecord.h"
#include "engine/anim/Animator.h"
#include "engine/content/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/TrailRenderer.h"
#include "engine/sprites/SpriteResolver.h"
#include "engine/ui/Label.h"
#include "persistence/settings/ContentAddress.h"
#include "race/PlayerEntity.h"

namespace korvex {

/// A competitor that replays a recording: no body, no collider; it is placed from sample to
/// sample and shows the samples' flags as animation states, trails, hook line and effects.
class MPDummy : public PlayerEntity {
public:
    engine::Ref<engine::Transform> myHookAttach;
    /// Its local x scale is the line's length.
    engine::Ref<engine::Transform> myHook;
    engine::Ref<engine::Transform> myHookTip;
    engine::Ref<engine::Transform> myVisual;
    engine::Ref<engine::Transform> myDizzy;
    engine::Ref<engine::Animator> myAnim;
    SpriteAddress headIcon;
    int32_t trailCount = 0;
    int32_t particleCount = 0;
    engine::Ref<engine::ParticleSystem> psBoost;
    std::vector<engine::Ref<engine::TrailRenderer>> myTrails;
    std::vector<engine::Ref<engine::ParticleSystem>> myParticles;
    engine::Ref<engine::GameObject> iceBlock;
    engine::Ref<engine::GameObject> bombOrigin;
    engine::Ref<engine::Label> nameTop;
    std::function<void()> onFinish;
    engine::Color characterColor{1, 1, 1, 1};
    /// Samples not yet played, and the whole recording for repositioning.
    RecordQueue recordQueue;
    RecordQueue originalRecord;
    MPRecord record;
    MPRecord nextRecord;
    MPRecord previousRecord;
    bool isHooking = false;
    bool recordLoaded = false;
    /// The drawn facing: the sample's facing exclusive-or its wall.
    bool facingLeft = false;
    engine::Vec2 positionIncrement;
    engine::Vec2 hookIncrement;
    engine::Vec2 visualOriginalScale{1, 1};
    bool loopGhost = false;
    float startTime = 0;
    float endTime = 0;
    /// Added to race time to get recording time (loop ghosts).
    float timeShift = 0;
    float groundSlope = 0;
    uint32_t layerMaskScenario = 0;
    /// The watched ghost: it drives the hook-point highlights.
    bool isSimulatedAsPlayer = false;
    engine::Ref<engine::Component> hookInRange;
    bool isHookingSim = false;
    engine::Ref<engine::SpriteResolver> headSpriteResolver;
    std::vector<engine::Ref<engine::SpriteResolver>> bodySpriteResolvers;

    /// A ghost of the recording shipped at `recording` (raw bytes under the content root). Null,
    /// with a warning in the log, when the template or the recording cannot be used: the race
    /// goes on without it.
    static MPDummy* CreateDummy(const engine::ObjectTemplateRef& runner, std::string_view recording,
                                int position, bool loop = false, float startTime = 0, float endTime = 0,
                                const std::string& hat_skin = "stickman_head",
                                const std::string& body_skin = "stickman_body",
                                const std::string& trailId = "default_trail");
    /// A ghost of a recording given as bytes (a player's run from the backend, decoded from its
    /// text). Null, with a warning, as above.
    static MPDummy* CreateDummy(const engine::ObjectTemplateRef& runner, std::vector<uint8_t> recording,
                                int position, bool loop = false, float startTime = 0, float endTime = 0,
                                bool hasCustomName = false, const std::string& customName = "");

    void SetSkin(const std::string& hat, const std::string& body, const std::string& trail);
    void SetAsPlayerSimulation() { isSimulatedAsPlayer = true; }
    /// Frozen in ice until the race clock runs.
    void EnableIceBlock() override;
    bool IsGhost() const override { return true; }
    void SetFinishTime(float time) { finishTime = time; }
    /// Jumps the playback to recording time `time`, which must lie within the recording.
    void SetRecordPosition(float time);
    /// The loader's answer.
    virtual void RecordLoaded(const RecordQueue& queue, float start, float end);
    virtual void OnJump(bool /*doubleJump*/) {}
    virtual void OnLand() {}
    /// Adds `offset` to the sorting order of every sprite below `t` (not `t` itself).
    static void ChangeSpritesLayer(engine::Transform& t, int offset);

    bool IceBlockShown() const;

protected:
    void OnStart() override;
    void OnFrame() override;

    /// The figure is built; a derived ghost adds its own start-up to it.
    virtual void StartUp();
    void ProcessRecord(const MPRecord& previous, MPRecord current, const MPRecord& next);
    void SimulateHooks();

    /// Builds the ghost object from `runner`, taking what a ghost keeps from its runner; the
    /// component `ghost` replaces the runner's. Null when the template cannot be used.
    static MPDummy* Build(const engine::ObjectTemplateRef& runner, std::shared_ptr<MPDummy> ghost,
                          int drawPosition, bool takeNameAndSkins, std::string* nameOut);
    /// Hands `samples` to the ghost's RecordLoaded a frame later.
    void StartLoading(std::vector<MPRecord> samples);

private:
    /// Takes the next sample and plays it; false when the queue had none left to look at.
    bool Advance();
    void DrawHook(float dt);
    void Finish();
    void Tilt(float dt);
    /// Plays `state` from its start; with `unlessPlaying`, only when it is not already playing.
    void StartState(const char* state, bool unlessPlaying = false) const;
};

}  // namespace korvex
