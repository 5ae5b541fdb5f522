#pragma once

#include <optional>
#include <span>
#include <vector>

#include "engine/camera/VirtualCamera.h"
#include "engine/content/Fields.h"
#include "engine/content/ObjectTemplate.h"
#include "engine/core/Component.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "race/Game.h"
#include "race/PlayerEntity.h"

namespace korvex {

/// Sets a level up as a bots-only show: the player's runner and the touch controls go, and a
/// finish list fills with a result card per bot as it finishes.
class BotSpectator : public engine::Component {
public:
    engine::Ref<engine::Transform> finishListParent;
    /// Holds a result card; each finisher gets a copy.
    engine::ObjectTemplateRef finishListTemplate;
    /// The HUD's header, hidden every frame.
    engine::Ref<engine::GameObject> header;
    /// The HUD, whose "Buttons", "Analog" and "Header" children are looked up; when unset, the
    /// scene's root object named "HUD".
    engine::Ref<engine::GameObject> hud;
    ENGINE_FIELDS(BotSpectator, finishListParent, finishListTemplate, header, hud)

    /// Cards added so far; the next card's rank.
    int32_t playersFinished = 0;

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    void AddCard(const PlayerEntity& runner);
};

/// Cuts a pair of virtual cameras from bot to bot, favouring the leaders: the active camera has
/// priority 100 and the other 0, so every cut blends between them.
class BotCameraFollower : public engine::Component {
public:
    engine::Ref<engine::VirtualCamera> cam1;
    engine::Ref<engine::VirtualCamera> cam2;
    /// Seconds between cuts.
    float changeDelay = 10;
    ENGINE_FIELDS(BotCameraFollower, cam1, cam2, changeDelay)

    engine::Ref<PlayerEntity> currentFollow;
    /// Seconds until the next cut.
    float changeRankTimer = 10;
    /// cam2 is the active camera.
    bool back = false;

    engine::VirtualCamera* GetCurrentCam() const;
    void SwitchCam(PlayerEntity& newTarget);

    /// How strongly a runner at 0-based `rank` draws the camera: (8 - rank)^1.5, and 0 from rank
    /// 8 on (the race has 8 slots) or for an unranked runner.
    static float RankWeight(int rank);
    /// The index in `candidates` (runners with their ranks) to cut to, or none for no cut.
    /// `followedRank` is the rank of currentFollow; `activeTarget` is what the active camera
    /// follows now.
    static std::optional<size_t> ChooseNext(std::span<PlayerEntity* const> candidates,
                                            std::span<const int> ranks, const PlayerEntity* currentFollow,
                                            int followedRank, const engine::Transform* activeTarget,
                                            const Game::WeightedDraw& draw);

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    void Cut();
};

}  // namespace korvex
