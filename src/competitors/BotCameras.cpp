/*
 * Runs the spectator view of a race between bots: one component clears the player's controls away
 * and lists finishers, the other moves the view from runner to runner. Both wait for the game's
 * start event before they touch the competitors, then listen to each runner's finish. The camera
 * component alternates between two virtual cameras, with `back` telling which is live. A countdown
 * in its frame update leads to a weighted choice among the active runners, and a finish of the
 * runner in view cuts that countdown short.
 */
#include "competitors/BotCameras.h"

#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/content/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "persistence/settings/KorvexSettings.h"

namespace korvex {

namespace {

// The result card belongs to the results screens, above the bots in the layering: it is filled
// by its registered name and fields.
constexpr const char* kCardType = "CompetitorPostGameFrame";

// Fills only the first component found that is of the card type or derives from it. Keys the type
// has no field for are skipped silently, while a value that fails to read is logged and the
// remaining fields are still filled.
void FillCard(engine::GameObject& card, const nlohmann::json& data) {
    auto& registry = engine::ComponentRegistry::Get();
    const engine::ComponentType* cardType = registry.Find(kCardType);
    if (!cardType) {
        engine::Log::Warning(std::string("BotSpectator: no component type \"") + kCardType +
                             "\" is registered; the finish cards stay blank");
        return;
    }
    std::vector<engine::Component*> components;
    card.GetComponentsInChildren(components, true);
    for (engine::Component* component : components) {
        const engine::ComponentType* type = registry.TypeOf(*component);
        if (!engine::ComponentRegistry::IsA(type, cardType)) continue;
        engine::ReadContext ctx;
        ctx.file = "finish list";
        ctx.component = type->name;
        for (const auto& [name, value] : data.items()) {
            const engine::FieldInfo* field = type->FindField(name);
            if (!field) continue;
            if (auto read = field->Read(component, value, ctx); !read)
                engine::Log::Warning("BotSpectator: " + read.error());
        }
        // Called after the loop, so the redraw sees all the values at once; a type without this
        // method is left as filled.
        if (const auto* redraw = type->FindMethod("UpdateUI")) (*redraw)(*component);
        return;
    }
    engine::Log::Warning("BotSpectator: the finish card \"" + card.name() + "\" holds no " + kCardType);
}

}  // namespace

// --- the show --------------------------------------------------------------------------------

void BotSpectator::OnStart() {
    Game* game = Game::ST().Get();
    if (game) {
        if (Stickman* player = game->mainPlayer.Get()) player->gameObject().SetActive(false);
        game->powerupCount = 0;
    }
    // The HUD part runs even without a game, which is why the early return for a missing game
    // comes after it.
    engine::GameObject* hudObject = hud.Get();
    if (!hudObject) hudObject = engine::Engine::Current().activeScene().Find("HUD");
    if (hudObject) {
        for (const char* name : {"Buttons", "Analog"})
            if (engine::GameObject* child = hudObject->Find(name)) child->SetActive(false);
        if (!header)
            if (engine::GameObject* found = hudObject->Find("Header")) header = found->RefTo();
    }
    if (!game) return;
    game->onGameStart.Subscribe(*this, [](BotSpectator& spectator) {
        const Game* race = Game::ST().Get();
        if (!race) return;
        // The runner is captured as a reference object and tested when the event fires, since it
        // may be gone by then.
        for (const auto& competitor : race->competitors)
            if (PlayerEntity* runner = competitor.Get())
                runner->OnPlayerFinished.Subscribe(spectator, [who = competitor](BotSpectator& s) {
                    if (who) s.AddCard(*who);
                });
    });
}

// Repeated every frame, so a header that something else switches on again is hidden once more.
void BotSpectator::OnFrame() {
    if (engine::GameObject* h = header.Get(); h && h->activeSelf()) h->SetActive(false);
}

void BotSpectator::AddCard(const PlayerEntity& runner) {
    // The counter advances before any early return, so later finishers keep their right place even
    // when a card can't be made.
    const int32_t rank = playersFinished++;
    if (!finishListTemplate) return;
    engine::GameObject* parent = finishListParent ? &finishListParent->gameObject() : nullptr;
    auto card = engine::Instantiate(finishListTemplate, parent);
    if (!card) {
        engine::Log::Warning("BotSpectator: finish card: " + card.error());
        return;
    }
    // Stays empty when there are no settings or the skin has no icon; the card is filled all the
    // same.
    std::string head;
    if (const KorvexSettings* settings = KorvexSettings::GetDefaultSettings())
        if (const SpriteAddress* icon = settings->skinIcons.Find(runner.hat_skin)) head = *icon;
    FillCard(*card.value(), {{"rank", rank},
                             {"playerHead", head},
                             {"playerName", runner.playerName},
                             {"time", runner.finishTime}});
}

// --- the cameras -----------------------------------------------------------------------------

engine::VirtualCamera* BotCameraFollower::GetCurrentCam() const {
    return back ? cam2.Get() : cam1.Get();
}

// `back` must flip before the camera is looked up: the new target then goes to the camera coming
// in, while the outgoing one keeps its old target.
void BotCameraFollower::SwitchCam(PlayerEntity& newTarget) {
    currentFollow = newTarget.RefTo<PlayerEntity>();
    back = !back;
    if (engine::VirtualCamera* cam = GetCurrentCam()) cam->follow = newTarget.gameObject().TransformRef();
}

// Favours the front of the race. The last slot, `kStartSlots - 1`, weighs 1 and the one three
// places ahead of it weighs 4^1.5 = 8; ranks outside the slots weigh 0.
float BotCameraFollower::RankWeight(int rank) {
    if (rank < 0 || rank >= Game::kStartSlots) return 0;
    return std::pow(static_cast<float>(Game::kStartSlots - rank), 1.5f);
}

// Returns an index into `candidates`, or nothing when the view should stay. `ranks` must run
// parallel to `candidates`, as the drawn index is used on both.
std::optional<size_t> BotCameraFollower::ChooseNext(std::span<PlayerEntity* const> candidates,
                                                    std::span<const int> ranks,
                                                    const PlayerEntity* currentFollow, int followedRank,
                                                    const engine::Transform* activeTarget,
                                                    const Game::WeightedDraw& draw) {
    if (candidates.size() == 1)
        return candidates[0] != currentFollow ? std::optional<size_t>(0) : std::nullopt;
    if (candidates.empty()) return std::nullopt;
    std::vector<float> weights;
    for (int rank : ranks) weights.push_back(RankWeight(rank));
    // Seven draws at most; the last one is taken whatever it is.
    std::optional<size_t> picked;
    for (int attempt = 0; attempt < 7; ++attempt) {
        picked = draw(weights);
        if (!picked || *picked >= candidates.size()) return std::nullopt;
        const bool elsewhere = &candidates[*picked]->transform() != activeTarget;
        // A pick must be at least three places away from the followed rank: from rank 4, ranks 2
        // to 6 are drawn again while 1 or 7 ends the loop. With few runners no draw may qualify,
        // hence the limit on attempts.
        if (elsewhere && std::abs(ranks[*picked] - followedRank) >= 3) break;
    }
    return picked;
}

void BotCameraFollower::OnStart() {
    changeRankTimer = changeDelay;
    Game* game = Game::ST().Get();
    if (!game) return;
    game->onGameStart.Subscribe(*this, [](BotCameraFollower& follower) {
        const Game* race = Game::ST().Get();
        if (!race) return;
        if (!race->competitors.empty())
            if (PlayerEntity* first = race->competitors.front().Get()) follower.SwitchCam(*first);
        for (const auto& competitor : race->competitors)
            if (PlayerEntity* runner = competitor.Get())
                runner->OnPlayerFinished.Subscribe(follower, [who = competitor](BotCameraFollower& f) {
                    // A finish matters only when the live camera is on that runner; the negative
                    // timer makes the next frame update cut at once.
                    const engine::VirtualCamera* cam = f.GetCurrentCam();
                    if (cam && who && cam->follow.Get() == &who->transform()) f.changeRankTimer = -1;
                });
    });
}

void BotCameraFollower::OnFrame() {
    const Game* game = Game::ST().Get();
    if (!game || game->competitors.empty()) return;
    // Priorities are set before the cut, so a switch made below takes effect on the next frame,
    // when the incoming camera already has its target.
    if (auto* c1 = cam1.Get()) c1->priority = back ? 0 : 100;
    if (auto* c2 = cam2.Get()) c2->priority = back ? 100 : 0;
    changeRankTimer -= engine::Time::Delta();
    if (changeRankTimer >= 0) return;
    // Restarted before the choice, so a cut that finds no new target also waits the full delay.
    changeRankTimer = changeDelay;
    Cut();
}

// Uses the game without a null check, relying on the one in OnFrame. Inactive runners are left
// out, and both lists are filled together to keep their indices matched.
void BotCameraFollower::Cut() {
    const Game* game = Game::ST().Get();
    std::vector<PlayerEntity*> candidates;
    std::vector<int> ranks;
    for (const auto& competitor : game->competitors)
        if (PlayerEntity* runner = competitor.Get(); runner && runner->gameObject().activeInHierarchy()) {
            candidates.push_back(runner);
            ranks.push_back(game->GetPlayerRank(runner));
        }
    const engine::VirtualCamera* cam = GetCurrentCam();
    const auto next =
        ChooseNext(candidates, ranks, currentFollow.Get(), game->GetPlayerRank(currentFollow.Get()),
                   cam ? cam->follow.Get() : nullptr, Game::SettingsDraw());
    if (next) SwitchCam(*candidates[*next]);
}

}  // namespace korvex
