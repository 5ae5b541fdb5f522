/*
 * Runs one race from loading to the final standings. OnStart prepares the counters and ghosts and
 * launches a start sequence, which ends with the pistol calling StartRun; from then on OnFrame
 * keeps the race clock and re-sorts the runners at intervals. Checkpoints and laps drive the
 * finish gate, while finishers get fixed places through PlaceFinisher, which the standings later
 * read. Sound, HUD, dialogs and analytics are reached through RaceChannels, many of whose hooks
 * are tested first so that the race can run without them.
 */
#include "race/Game.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/ObjectTemplate.h"
#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/Log.h"
#include "engine/ui/RectNode.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveGameManager.h"
#include "persistence/settings/KorvexSettings.h"
#include "race/FinishLine.h"
#include "race/LevelHandOver.h"
#include "race/MapCheckpoint.h"
#include "race/RaceChannels.h"

namespace korvex {

// Kept per engine like the finish line's state. The accessors below return references, so the same
// call both reads and assigns.
struct Game::Statics {
    engine::Ref<Game> ST;
    bool isRunning = false;
    float gameTime = 0;
};

auto Game::ST() -> engine::Ref<Game>& {
    return engine::EngineState<Statics>().ST;
}
auto Game::isRunning() -> bool& {
    return engine::EngineState<Statics>().isRunning;
}
auto Game::gameTime() -> float& {
    return engine::EngineState<Statics>().gameTime;
}

namespace {

// The diamond pickups belong to the collectibles; they are counted by their registered type so
// the race needs no link to them, and a build without them counts none.
int CountComponentsNamed(std::string_view typeName) {
    auto& registry = engine::ComponentRegistry::Get();
    const engine::ComponentType* type = registry.Find(typeName);
    if (!type) return 0;
    int count = 0;
    engine::Engine::Current().activeScene().ForEachObject([&](engine::GameObject& object) {
        for (auto& component : object.components())
            if (engine::ComponentRegistry::IsA(registry.TypeOf(*component), type)) ++count;
    });
    return count;
}

// Cuts progress down to whole thousandths, the resolution of ranking: 0.7312 and 0.7318 both
// become 731 and count as a tie, while 0.7321 becomes 732.
double RankStep(float progress) {
    return std::floor(static_cast<double>(progress) * 1000.0);
}

}  // namespace

// --- creation and the start sequence --------------------------------------------------------

void Game::OnCreate() {
    ST() = RefTo<Game>();
    gameTime() = 0;
    BuildStartSlots();
    isRunning() = false;
    checkpointCount = static_cast<int32_t>(engine::FindObjectsOfType<MapCheckpoint>().size());
    if (engine::GameObject* tools = gameObject().Find("Tools")) tools->SetActive(true);
    if (auto* manager = VelmorLib::Saving::SaveGameManager::Instance())
        saveGame = manager->GetSaveGame<KorvexSave>();
    // Cleared first because TakeCollectedStars returns without touching them in a challenge or
    // when there is no save.
    collectedStars = {false, false, false};
    TakeCollectedStars();
}

// Lines the slots up behind the start object, spaced by its horizontal scale: with x at 10 and a
// scale of 1.5 they stand at 10, 8.5, 7 and so on, all at the same height. Without a start object
// every slot stays at the origin.
void Game::BuildStartSlots() {
    startPositions.fill({0, 0});
    engine::GameObject* start = gameObject().Find("Start Position");
    if (!start) return;
    const engine::Vec2 origin = start->transform().position2D();
    const float step = start->transform().lossyScale().x;
    for (int i = 0; i < kStartSlots; ++i)
        startPositions[static_cast<size_t>(i)] = {origin.x - static_cast<float>(i) * step, origin.y};
}

// Entry i of the saved ranking belongs to stars[i], so the order of the stars in the content
// decides which saved flag each one has. The loop stops at the shorter of the two lists.
void Game::TakeCollectedStars() {
    if (LevelHandOver::Challenge() || !saveGame) return;
    collectedStars = saveGame->GetLevelData(LevelHandOver::WorldIndex(), LevelHandOver::LevelIndex()).ranking;
    // Stars taken in earlier runs are not offered again.
    for (size_t i = 0; i < collectedStars.size() && i < stars.size(); ++i)
        if (collectedStars[i] && stars[i]) engine::Destroy(stars[i].Get());
}

void Game::OnStart() {
    const RaceChannels& links = RaceChannels::Get();
    links.UpdateLapCount(mainPlayer ? mainPlayer->lapCount : 0, totalLaps);
    totalDiamonds = CountComponentsNamed("Diamond");
    links.UpdateDiamondCount(diamondCount, totalDiamonds);
    // Ghosts exist only when a maker is registered. The loop's index is passed along as the
    // ghost's number.
    if (RaceChannels::GhostMaker makeGhost = RaceChannels::ghostMaker()) {
        for (size_t i = 0; i < ghostLoops.size(); ++i) {
            const GhostLoops& loop = ghostLoops[i];
            makeGhost(loop.competitor, loop.recording, static_cast<int>(i), true, loop.startTime,
                      loop.endTime, loop.hat_skin, loop.body_skin, loop.trailId);
        }
    }
    // Held until StartRun releases it, so the player cannot move during the dialogs, the powerup
    // offer or the pistol's intro.
    if (mainPlayer) mainPlayer->SetInputBlocked(true);

    // The pistol's shot reaches us as an animation event on the pistol's own object.
    if (engine::Animator* pistol = pistolAnimator.Get(); pistol && &pistol->gameObject() != &gameObject()) {
        // The handler holds a Ref instead of `this`: the animator may outlive this component, and
        // the Ref then tests false and the event is ignored.
        pistol->onEvent.push_back([self = RefTo<Game>()](std::string_view function) {
            if (function == "StartRun" && self) self->StartRun();
        });
    }
    StartRoutine(WaitForStart());
}

// The start sequence as a coroutine: overlay, tutorial, start dialog, level controller, powerup
// offer, pistol. Each co_await holds back the steps after it, and an absent hook just drops its
// step. A failed overlay is only logged, since the race can start without it.
engine::Routine Game::WaitForStart() {
    const RaceChannels& links = RaceChannels::Get();
    if (loadingOverlay) {
        engine::GameObject* parent = parentCanvas ? &parentCanvas->gameObject() : nullptr;
        if (auto made = engine::Instantiate(loadingOverlay, parent)) {
            overlay_ = made.value()->RefTo();
            if (auto* box = made.value()->GetComponent<engine::RectNode>()) box->StretchToParent();
        } else
            engine::Log::Warning("Game: loading overlay: " + made.error());
    }

    if (links.tutorialInitialize) co_await links.tutorialInitialize();
    if (!startDialog.empty() && links.playDialog) co_await links.playDialog(startDialog);
    if (links.levelControllerInitialize) {
        co_await links.levelControllerInitialize();
        // The hook is looked up again at each check, so one that is removed while waiting counts
        // as loaded and does not hold up the start for good.
        auto loaded = engine::WaitUntil([] {
            const auto& current = RaceChannels::Get().levelControllerCompetitorsLoaded;
            return !current || current();
        });
        co_await loaded;
    }

    if (Stickman* player = mainPlayer.Get())
        if (engine::ParticleSystem* recover = player->recoverPowerupParticle.Get())
            recover->SetEmissionRateOverTime(0);
    // The offer needs both hooks and a rewarded video that is ready at this moment; otherwise the
    // sequence goes straight on to the pistol.
    if (powerupCount > 0 && links.isRewardedLoaded && links.choosePowerups && links.isRewardedLoaded())
        co_await OfferPowerups();

    // Removed only now, so the overlay covers everything awaited above, including the powerup
    // offer.
    if (overlay_) engine::Destroy(overlay_.Get());
    overlay_.Reset();
    links.PlaySFX("gun_spin");
    engine::Animator* pistol = pistolAnimator.Get();
    const auto* controller = pistol ? pistol->controllerData().get() : nullptr;
    // The race depends on the StartRun event of this animation, so the state is looked up before
    // it is played. A missing animator, controller, layer or state leads to the fallback below
    // instead of a race that waits forever.
    if (controller && !controller->layers().empty() && controller->layers()[0].FindState("Intro") >= 0) {
        pistol->Play("Intro", 0, 0);
    } else {
        // Without a pistol to fire it, the race starts when the sequence ends.
        engine::Log::Warning("Game: no pistol animator with an \"Intro\" state; starting at once");
        StartRun();
    }
}

// Hides the HUD, lets the player choose from the drawn powerups, reports the choice and applies
// it. The HUD is shown again at the end whatever was chosen.
engine::Routine Game::OfferPowerups() {
    const RaceChannels& links = RaceChannels::Get();
    if (links.hudSetVisible) links.hudSetVisible(false);
    auto amountOwned = [this](const std::string& id) { return saveGame ? saveGame->GetItemAmount(id) : 0; };
    std::vector<const PowerupSO*> offered =
        ChooseOfferedPowerups(PowerupSource(), amountOwned, powerupCount, SettingsDraw());
    // The offered list is a local of this coroutine, so it stays alive while the popup is open.
    PowerupChoice choice = co_await links.choosePowerups(powerupsPopup, offered);

    const int used = static_cast<int>(choice.activePowerups.size());
    // Booster usage is reported outside challenges only; the cheat events below are sent in both
    // cases.
    if (!LevelHandOver::Challenge())
        links.SendEvent("booster_usage",
                        {{"boosters_used", used}, {"boosters_available", choice.availablePowerups}});
    // Stored before applying, so activePowerups holds the whole choice, while the loop passes over
    // null entries.
    activePowerups = choice.activePowerups;
    links.SendEvent("cheat_offer", {{"accepted", std::string(used > 0 ? "1" : "0")}});
    if (used > 0) links.SendEvent("cheat_accepted", {{"count", used}});
    for (const PowerupSO* powerup : activePowerups) {
        if (!powerup) continue;
        links.SendEvent("cheat_" + powerup->powerupId);
        ApplyPowerup(*powerup);
    }
    if (links.hudSetVisible) links.hudSetVisible(true);
}

// Puts one chosen powerup into effect before the race starts. Freeze acts on the competitors, the
// other two on the main player's skills, with `parameter` as the multiplier. A missing runner or
// particle system is passed over.
void Game::ApplyPowerup(const PowerupSO& powerup) {
    switch (powerup.powerupType) {
        case PowerupType::Freeze:
            for (auto& competitor : competitors)
                if (competitor) competitor->EnableIceBlock();
            break;
        case PowerupType::Recover:
            if (Stickman* player = mainPlayer.Get()) {
                player->skills.recoverMultiplier = powerup.parameter;
                if (auto* particles = player->recoverPowerupParticle.Get())
                    particles->SetEmissionRateOverTime(30);
            }
            break;
        case PowerupType::Boost:
            if (Stickman* player = mainPlayer.Get()) {
                player->skills.speedMultiplier = powerup.parameter;
                // Called after the multiplier is stored, so that the calculation sees the new
                // value.
                player->skills.Calculate();
                // The trail gets denser with the boost: a multiplier of 1 gives a rate of 0.5 and
                // 1.5 gives 3.5.
                if (auto* particles = player->speedPowerupParticle.Get())
                    particles->SetEmissionRateOverDistance((powerup.parameter - 1) * 6 + 0.5f);
            }
            break;
    }
}

// Lists the powerups of the settings, in their order, minus those this level prohibits. Two
// entries are the same when they refer to the same asset, not when their ids match. The result
// holds plain pointers and owns nothing, so it must not outlive the settings.
std::vector<const PowerupSO*> Game::PowerupSource() const {
    std::vector<const PowerupSO*> source;
    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    if (!settings) return source;
    for (const auto& powerup : settings->powerups) {
        if (!powerup) continue;
        bool prohibited = std::any_of(prohibitedPowerups.begin(), prohibitedPowerups.end(),
                                      [&](const auto& p) { return p.Get() == powerup.Get(); });
        if (!prohibited) source.push_back(powerup.Get());
    }
    return source;
}

bool Game::ContainsPowerupTypeInList(std::span<const PowerupSO* const> list, PowerupType type) {
    return std::any_of(list.begin(), list.end(),
                       [type](const PowerupSO* p) { return p && p->powerupType == type; });
}

// Builds the offer in two passes: first powerups the player owns, then unowned ones until `count`
// is reached. With a count of 3 and two owned, both are offered plus the first unowned one of the
// source. With three or more owned, the places are drawn by weight without repeats. The result is
// shorter than `count` when the source runs out.
std::vector<const PowerupSO*> Game::ChooseOfferedPowerups(
    const std::vector<const PowerupSO*>& source, const std::function<int(const std::string&)>& amountOwned,
    int count, const WeightedDraw& draw) {
    std::vector<const PowerupSO*> owned;
    for (const PowerupSO* p : source)
        if (p && amountOwned(p->powerupId) > 0) owned.push_back(p);

    std::vector<const PowerupSO*> offer;
    // A negative count becomes zero here; cast directly to size_t it would turn into a huge
    // number.
    const size_t wanted = count > 0 ? static_cast<size_t>(count) : 0;
    if (owned.size() < wanted) {
        offer = owned;
    } else {
        std::vector<const PowerupSO*> remaining = owned;
        std::vector<float> weights;
        int discarded = 0;
        while (offer.size() < wanted && !remaining.empty()) {
            weights.clear();
            for (const PowerupSO* p : remaining) weights.push_back(p->weight);
            std::optional<size_t> picked = draw(weights);
            // No positive weight left: what remains is never drawn.
            if (!picked || *picked >= remaining.size()) break;
            const PowerupSO* p = remaining[*picked];
            // Prefers different types: a drawn powerup whose type is already offered is put back,
            // up to 2 * count times in total. With a count of 3, the seventh such draw is
            // accepted. Without this limit the loop would never end once only repeated types
            // remain.
            if (ContainsPowerupTypeInList(offer, p->powerupType) && discarded < 2 * count) {
                ++discarded;
                continue;
            }
            offer.push_back(p);
            remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(*picked));
        }
    }
    // Fills the free places in source order, also when the draw stopped early. Owned powerups left
    // undrawn do not qualify, as the amount must be exactly zero.
    for (const PowerupSO* p : source) {
        if (offer.size() >= wanted) break;
        if (p && amountOwned(p->powerupId) == 0 && std::find(offer.begin(), offer.end(), p) == offer.end())
            offer.push_back(p);
    }
    return offer;
}

// The returned function keeps a reference to `random`, so the generator must outlive it. Each draw
// takes a fresh seed text from it.
Game::WeightedDraw Game::SettingsDraw(engine::Random& random) {
    return [&random](std::span<const float> weights) {
        return KorvexSettings::RandomWeightedIndex(weights, KorvexSettings::RandomSeedText(random));
    };
}

// --- the race ----------------------------------------------------------------------------------

void Game::StartRun() {
    // Both the pistol's event and the fallback of the start sequence lead here, and an animation
    // event can repeat; only the first call starts the race.
    if (started_) return;
    started_ = true;
    RaceChannels::Get().PlaySFX("gun_shoot");
    if (mainPlayer) mainPlayer->SetInputBlocked(false);
    isRunning() = true;
    onGameStart();
    gameStartTime = engine::Time::GameTime();

    // Collected from the whole scene, so the main player is in the list along with the
    // competitors. The finish line copies this list on its first running frame, which is why it
    // has to be filled as the race starts. Its order means nothing until the first
    // UpdatePlayerRank.
    rankedPlayers.clear();
    for (PlayerEntity* runner : engine::FindObjectsOfType<PlayerEntity>())
        rankedPlayers.push_back(runner->RefTo<PlayerEntity>());

    for (size_t i = 0; i < competitors.size(); ++i) {
        PlayerEntity* competitor = competitors[i].Get();
        if (!competitor) {
            engine::Log::Warning("MPDummy nulo na lista de competidores, index: " + std::to_string(i));
            continue;
        }
        if (engine::GameObject* figure = competitor->gameObject().Find("Animation"))
            if (auto* animator = figure->GetComponent<engine::Animator>())
                animator->CrossFade("Movement", 0.2f);
    }
}

void Game::OnFrame() {
    if (!isRunning()) return;
    const float now = engine::Time::GameTime();
    // The clock goes on after the level is finished, for as long as isRunning stays set; only the
    // ranking below stops.
    gameTime() = now - gameStartTime;
    // In spectator mode the level controller ranks the watched runner itself.
    if (now > nextRankUpdate && !isLevelFinished && !LevelHandOver::SpectatorMode()) {
        UpdatePlayerRank();
        nextRankUpdate = now + kRankInterval;
    }
}

// Appends to the competitors already there, so a second call adds runners and does not replace the
// first list.
void Game::SetCompetitors(const std::vector<engine::Ref<PlayerEntity>>& list) {
    competitors.insert(competitors.end(), list.begin(), list.end());
}

// A position outside the slots gets the first slot, so callers need no range check of their own.
engine::Vec2 Game::GetPlayerStartPosition(int position) const {
    if (position < 0 || position >= kStartSlots) return startPositions[0];
    return startPositions[static_cast<size_t>(position)];
}

// Places count from 0. A finisher's place comes from PlaceFinisher and no longer depends on the
// sorted list; others get their index in the list as last sorted, which can lag by one rank
// interval. -1 means no runner or one that is not listed.
int Game::GetPlayerRank(const PlayerEntity* player) const {
    if (!player) return -1;
    if (player->hasFinished) return player->finishedRank;
    for (size_t i = 0; i < rankedPlayers.size(); ++i)
        if (rankedPlayers[i] == player) return static_cast<int>(i);
    return -1;
}

float Game::RaceTimeNow() const {
    return isRunning() ? engine::Time::GameTime() - gameStartTime : 0.0f;
}

// Inserts a finisher by time and shifts those behind it. With 20.0 and 21.5 already in, a runner
// at 20.8 takes place 1 and the one at 21.5 moves from 1 to 2, so a place can still change when a
// slower runner was reported first. The runner's finishTime and progress must be set before the
// call; placing the same runner twice has no effect.
void Game::PlaceFinisher(PlayerEntity& runner) {
    // Destroyed runners go first because the renumbering below dereferences each entry it visits.
    std::erase_if(finishers_, [](const Finisher& f) { return !f.runner; });
    for (const Finisher& f : finishers_)
        if (f.runner == &runner) return;
    const Finisher entry{runner.RefTo<PlayerEntity>(), runner.finishTime, runner.progress};
    // Behind every finisher that was as fast and got as far: equal runners keep their order.
    auto at = std::find_if(finishers_.begin(), finishers_.end(), [&](const Finisher& f) {
        return entry.time < f.time || (entry.time == f.time && entry.progress > f.progress);
    });
    // Inserting can reallocate the vector, so the iterator is taken anew from insert before the
    // loop uses it.
    at = finishers_.insert(at, entry);
    for (auto it = at; it != finishers_.end(); ++it)
        it->runner->finishedRank = static_cast<int>(it - finishers_.begin());
}

bool Game::RanksAhead(float progressA, float progressB) {
    // NaN is a class of its own below everything, so it can never reach the sort's comparison.
    if (std::isnan(progressB)) return !std::isnan(progressA);
    if (std::isnan(progressA)) return false;
    // Strictly greater, so two runners on the same step are ahead of neither one and the sort
    // leaves them in place.
    return RankStep(progressA) > RankStep(progressB);
}

void Game::UpdatePlayerRank() {
    // Each runner's progress is read once. An insertion sort: stable, so runners that tie keep
    // the order they had and neck-and-neck runners do not swap places every frame; and from
    // last frame's order there is seldom anything to move.
    progressScratch_.clear();
    for (const auto& runner : rankedPlayers) {
        const PlayerEntity* r = runner.Get();
        // A destroyed runner gets NaN and sinks to the end of the list, where it no longer pushes
        // a live runner down.
        progressScratch_.push_back(r ? r->GetProgress() : std::numeric_limits<float>::quiet_NaN());
    }
    for (size_t i = 1; i < rankedPlayers.size(); ++i) {
        // Progress and runner are swapped together so that the two lists stay aligned. From 0.40,
        // 0.52, 0.52 the second runner moves to the front, then the third passes 0.40 and stops
        // behind its equal.
        for (size_t j = i; j > 0 && RanksAhead(progressScratch_[j], progressScratch_[j - 1]); --j) {
            std::swap(progressScratch_[j], progressScratch_[j - 1]);
            std::swap(rankedPlayers[j], rankedPlayers[j - 1]);
        }
    }
    // Shown counting from 1; a main player who is not ranked is sent as 0.
    RaceChannels::Get().UpdateRank(GetPlayerRank(mainPlayer.Get()) + 1, false);
}

// Accepts only the checkpoint right after the current one, so skipped, repeated or backward passes
// change nothing.
void Game::MarkCheckpoint(int checkpoint, bool last) {
    if (checkpoint != currentCheckpoint + 1) return;
    currentCheckpoint = checkpoint;
    FinishLine* finish = FinishLine::Instance().Get();
    if (!finish) return;
    // The first checkpoint shuts the gate behind the runner and the last one opens it. The order
    // matters on a course with a single checkpoint, which is both: the gate must end up open.
    if (checkpoint == 0) finish->CloseDoor();
    if (last) finish->OpenDoor();
}

void Game::NextLap() {
    engine::Log::Info("Main player enter finish line");
    Stickman* player = mainPlayer.Get();
    // Checkpoints count from 0, so with four of them the lap counts only once currentCheckpoint is
    // 3. A crossing without all of them leaves the lap display as it is.
    if (!player || checkpointCount != currentCheckpoint + 1) return;
    player->LapEvent();
    const int lap = player->lapCount + 1;
    const RaceChannels& links = RaceChannels::Get();
    // With three laps, the first and second crossings restart the checkpoints at -1 so that
    // checkpoint 0 is expected next. The last crossing leaves them as they are and plays no lap
    // sound.
    if (lap < totalLaps) {
        currentCheckpoint = -1;
        links.Play3DSFX("lap_complete", player->transform());
    }
    links.UpdateLapCount(lap, totalLaps);
}

void Game::LevelFinished() {
    // The end can be reported more than once; only the first call places the player and starts the
    // closing routine.
    if (isLevelFinished) return;
    isLevelFinished = true;
    float time = RaceTimeNow();
    if (Stickman* player = mainPlayer.Get()) {
        // A crossing has stamped the runner already; an exit door ends the race where it is.
        if (player->finishTime < 0) player->finishTime = time;
        // The runner's own stamp wins over the current time, because a crossing is interpolated
        // and can lie slightly before this frame.
        time = player->finishTime;
        PlaceFinisher(*player);
        // Set after PlaceFinisher has given the place and before the ranking update, so that the
        // rank sent there is the final place.
        player->hasFinished = true;
        UpdatePlayerRank();
    }
    finishTime = time;
    OnFinish();
    if (const auto& finished = RaceChannels::Get().levelControllerLevelFinished)
        StartRoutine(finished(finishTime));
}

const char* RunnerEventName(RunnerEvent::Kind kind) {
    switch (kind) {
        case RunnerEvent::Kind::Hook:
            return "hook";
        case RunnerEvent::Kind::SkillPickup:
            return "skillPickup";
        case RunnerEvent::Kind::SkillFire:
            return "skillFire";
        case RunnerEvent::Kind::Hit:
            return "hit";
        case RunnerEvent::Kind::Pickup:
            return "pickup";
    }
    return "";
}

// Static, so that callers need no reference to the race. Without a race or a listener the event is
// dropped.
void Game::Report(RunnerEvent::Kind kind, const PlayerEntity& runner, std::string what,
                  const PlayerEntity* by) {
    Game* game = ST().Get();
    if (!game || !game->onRunnerEvent) return;
    game->onRunnerEvent(RunnerEvent{kind, runner, std::move(what), by});
}

void Game::CollectDiamond() {
    ++diamondCount;
    RaceChannels::Get().UpdateDiamondCount(diamondCount, totalDiamonds);
}

// Finds the star by its address and marks the flag of the same index; an object not in the list
// changes nothing. In a challenge only the flag for this race is set.
void Game::CollectStar(const engine::GameObject& star) {
    for (size_t i = 0; i < stars.size() && i < collectedStars.size(); ++i) {
        if (stars[i].Get() != &star) continue;
        collectedStars[i] = true;
        if (!LevelHandOver::Challenge() && saveGame) {
            // Written through at once: a star counts in the save whether or not the race ends.
            saveGame->RegisterLevelData(LevelHandOver::WorldIndex(), LevelHandOver::LevelIndex());
            // Uses the same index as TakeCollectedStars, so in later runs this star is removed
            // when the level is created.
            saveGame->GetLevelData(LevelHandOver::WorldIndex(), LevelHandOver::LevelIndex()).ranking[i] =
                true;
        }
        return;
    }
}

// --- the end -----------------------------------------------------------------------------------

int Game::TrophiesFor(int rank) const {
    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    if (!settings) return 0;
    const std::vector<int32_t>* table = nullptr;
    // Challenges use the table of the settings, normal levels the one of their world. An unknown
    // world leaves the table null, which gives no trophies and a warning below.
    if (LevelHandOver::Challenge()) {
        table = &settings->trophyPrizesPerRank;
    } else if (const WorldSO* world = settings->GetWorld(LevelHandOver::WorldIndex())) {
        table = &world->trophyPrizesPerRank;
    }
    // Ranks beyond the fourth share its entry: rank 7 reads index 3. The table itself may be
    // shorter, so the size is checked as well.
    const size_t index = static_cast<size_t>(std::clamp(rank, 0, 3));
    if (!table || index >= table->size()) {
        engine::Log::Warning("Game: no trophy prize for rank " + std::to_string(index));
        return 0;
    }
    return (*table)[index];
}

// Builds the standings from the runners that have finished and returns at most `maxPlayers`
// consecutive rows around the main player. Places come from PlaceFinisher, and the rows carry
// copies, so the result does not depend on the runners afterwards.
std::vector<CompetitorRunData> Game::CalculatePlayersRank(float playerBestTime, int maxPlayers,
                                                          bool winTrophies, int forcedTrophies) const {
    const int playerRank = GetPlayerRank(mainPlayer.Get());
    int trophies = 0;
    // -1 asks for the table's prize; any other value, 0 included, is awarded as given. Without
    // `winTrophies` the player's row shows 0.
    if (winTrophies) trophies = forcedTrophies == -1 ? TrophiesFor(playerRank) : forcedTrophies;

    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    std::vector<CompetitorRunData> records;
    for (const auto& ref : rankedPlayers) {
        const PlayerEntity* runner = ref.Get();
        if (!runner || !runner->hasFinished) continue;
        CompetitorRunData row;
        row.rank = static_cast<int32_t>(runner->finishedRank);
        row.isPlayer = runner->isMainPlayer;
        // Diamonds are counted for the main player only, so other rows show 0 collected.
        row.diamonds = runner->isMainPlayer ? diamondCount : 0;
        row.totalDiamonds = totalDiamonds;
        row.playerName = runner->playerName;
        row.playfabId = runner->playfabId;
        if (settings)
            if (const SpriteAddress* head = settings->skinIcons.Find(runner->hat_skin))
                row.playerHead = *head;
        row.time = runner->finishTime;
        // Each row carries the player's best time, not that of its own runner.
        row.bestTime = playerBestTime;
        row.stillRunning = false;
        row.trophies = runner->isMainPlayer ? trophies : 0;
        records.push_back(std::move(row));
    }
    // The list is not re-sorted once the player is in, and ghosts never sort it: the places
    // give the order.
    std::stable_sort(records.begin(), records.end(),
                     [](const CompetitorRunData& a, const CompetitorRunData& b) { return a.rank < b.rank; });

    // The window is taken from the finishers themselves; a player still running stands after
    // the last of them.
    const int count = static_cast<int>(records.size());
    // Never more than the number of rows, so count - a below cannot be negative and the clamp has
    // a valid range.
    const int a = std::min(maxPlayers, count);
    if (a <= 0) return {};
    const auto player =
        std::find_if(records.begin(), records.end(), [](const auto& r) { return r.isPlayer; });
    // If the player has not finished, the search ends at records.end() and the index equals count,
    // which pushes the window to the last rows.
    const int playerIndex = static_cast<int>(player - records.begin());
    // Aims for two rows ahead of the player and stays inside the list. With 10 rows and a window
    // of 5, index 6 starts at 4 and shows rows 4 to 8; index 1 starts at 0, and index 9 starts at
    // 5 instead of 7.
    const int b = std::clamp(playerIndex - 2, 0, count - a);
    return {records.begin() + b, records.begin() + b + a};
}

// Completes at once when the level has no end dialog or nothing can play it, so callers can await
// it unconditionally.
engine::Routine Game::EndgameDialog() {
    const auto& play = RaceChannels::Get().playDialog;
    if (endDialog.empty() || !play) co_return;
    co_await play(endDialog);
}

}  // namespace korvex
