/*
 * Runs a roulette over the stand-alone levels a player may play. Prepare fixes the outcome before
 * the first spin frame: it collects the levels, reads their best times and assigns a level to
 * every card of the strip. OnFrame then derives the offset from the elapsed time, and from the
 * offset the group and card under the pointer, building card groups ahead and destroying those
 * left behind. After landing it waits idleTime, and Start writes the hand-over and changes the
 * scene. The values in randomizedLevels index both availableLevels and bestTimes, so the three
 * must be rebuilt together.
 */
#include "frontend/LevelSortManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/content/Content.h"
#include "engine/content/ObjectTemplate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Log.h"
#include "engine/platform/Preferences.h"
#include "engine/ui/RectNode.h"
#include "frontend/MenuSave.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/settings/KorvexSettings.h"
#include "race/LevelHandOver.h"
#include "race/RaceSimulation.h"
#include "ui/audio/SoundManager.h"
#include "ui/results/ResultCard.h"
#include "ui/transition/Transition.h"

namespace korvex {

namespace {

// The first card drawn; the strip may show a group left of the pointer at the start.
constexpr int kFirstCard = -5;

}  // namespace

// A group is 4 × 400 = 1600 units wide, so offset 5000 lies in group 3.
int RouletteStrip::GroupAt(float offset) {
    return static_cast<int>(std::trunc(offset / kGroupWidth));
}

// Finds the card inside its group, then adds the cards of the groups before it: offset 5000 leaves
// 200 within group 3, which is slot 0, so the result is 0 + 4 × 3 = 12.
int RouletteStrip::CardAt(float offset) {
    return static_cast<int>(std::trunc(std::fmod(offset, kGroupWidth) / kCardWidth)) +
           kGroupCards * GroupAt(offset);
}

std::map<int, int> RouletteStrip::DrawCards(int availableCount, int lastCard, engine::Random& random) {
    std::map<int, int> cards;
    if (availableCount <= 0) return cards;
    int previous = random.Range(0, availableCount);
    cards[kFirstCard] = previous;
    for (int card = kFirstCard + 1; card <= lastCard; ++card) {
        // One level cannot differ from itself: the whole strip shows it.
        int drawn = 0;
        if (availableCount > 1) {
            // Uniform over the others: draw among n - 1 and step over the previous one.
            drawn = random.Range(0, availableCount - 1);
            // With three levels and 1 as the previous one, the draw is 0 or 1: 0 stays and 1
            // becomes 2, so both others are equally likely and 1 cannot repeat.
            if (drawn >= previous) ++drawn;
        }
        cards[card] = drawn;
        previous = drawn;
    }
    return cards;
}

std::vector<const NormalLevelSO*> LevelSortManager::AvailableLevels(const KorvexSettings& settings,
                                                                    KorvexSave* save,
                                                                    std::string_view lastPlayed) {
    // The pointers are borrowed from the settings, which must outlive the lists built here. A
    // level that is free from the start needs no save; any other needs its id as an item in it.
    std::vector<const NormalLevelSO*> owned;
    for (const auto& ref : settings.levels) {
        if (!ref) continue;
        if (ref->freeFromStart || (save && save->GetItemAmount(ref->levelId) > 0)) owned.push_back(ref.Get());
    }
    std::vector<const NormalLevelSO*> available;
    for (const NormalLevelSO* level : owned)
        if (level->levelId != lastPlayed) available.push_back(level);
    // Not offering the same level twice in a row must not leave a player with one level none.
    return available.empty() ? owned : available;
}

// Returns -1 for no save, no entry, or text that is not entirely an int32 number, so damaged data
// reads as "no time yet". ShowDetails hides the label on exactly this value.
float LevelSortManager::BestTimeOf(const NormalLevelSO& level, KorvexSave* save) {
    if (!save) return -1;
    std::optional<std::string> stored = save->GetData("best_" + level.levelId);
    if (!stored) return -1;
    int32_t stat = 0;
    auto [end, error] = std::from_chars(stored->data(), stored->data() + stored->size(), stat);
    if (error != std::errc{} || end != stored->data() + stored->size()) return -1;
    return KorvexSettings::StatToSeconds(stat);
}

// The end of the curve alone decides the card, so it is known before the spin. With the default
// linear curve and a factor of 5000 it is card 12.
int LevelSortManager::LandingCard() const {
    return RouletteStrip::CardAt(positionCurve.Evaluate(1) * positionFactor);
}

const NormalLevelSO* LevelSortManager::LevelOfCard(int card) const {
    auto found = randomizedLevels.find(card);
    if (found == randomizedLevels.end()) return nullptr;
    // Needs no range check as long as availableLevels is the list the cards were drawn for.
    return availableLevels[static_cast<size_t>(found->second)];
}

void LevelSortManager::OnStart() {
    Prepare();
}

void LevelSortManager::Prepare() {
    const KorvexSettings* settings = KorvexSettings::GetDefaultSettings();
    KorvexSave* save = MenuSave();
    engine::Preferences& prefs = engine::Preferences::Get();

    availableLevels.clear();
    if (settings) availableLevels = AvailableLevels(*settings, save, prefs.GetString(kLastPlayedKey));
    bestTimes.clear();
    // One entry per level in the same order, so a card's level index finds its time too.
    for (const NormalLevelSO* level : availableLevels) bestTimes.push_back(BestTimeOf(*level, save));

    const int landing = LandingCard();
    // Landed, the strip still shows the two groups after the landing one: on a short strip
    // they lie past 2K + 1 and need cards too.
    const int landingGroup = RouletteStrip::GroupAt(positionCurve.Evaluate(1) * positionFactor);
    // With the default strip, landing on card 12 in group 3 gives max(25, 23) = 25. With a factor
    // of 1000 it lands on card 2 in group 0, and max(5, 11) = 11 fills groups 1 and 2 as well.
    const int lastCard = std::max(2 * landing + 1, (landingGroup + 3) * RouletteStrip::kGroupCards - 1);
    randomizedLevels =
        RouletteStrip::DrawCards(static_cast<int>(availableLevels.size()), lastCard, engine::Rng());

    const std::string unlocked = prefs.GetString(kNewlyUnlockedKey);
    if (!unlocked.empty()) {
        // Has to come after DrawCards, which would replace the choice. Changing the landing card's
        // level is enough to steer the spin, as the movement itself stays the same.
        for (size_t i = 0; i < availableLevels.size(); ++i)
            if (availableLevels[i]->levelId == unlocked) randomizedLevels[landing] = static_cast<int>(i);
        // Cleared whether or not it could steer this spin: it is news once.
        prefs.SetString(kNewlyUnlockedKey, "");
    }
    if (engine::GameObject* notice = emptyNotice.Get()) notice->SetActive(availableLevels.empty());
    if (availableLevels.empty()) engine::Log::Warning("LevelSortManager: no level to draw");
}

void LevelSortManager::EnsureGroup(int group) {
    // An entry whose object has been destroyed counts as missing and is built again.
    if (groups.count(group) && groups[group]) return;
    engine::GameObject* parent = carousselParent ? carousselParent.Get() : &gameObject();
    auto made = engine::Instantiate(levelRandomGroupTemplate, parent);
    if (!made) {
        engine::Log::Error("LevelSortManager: card group: " + made.error());
        // Nothing is recorded on failure, so the next frame tries this group again.
        return;
    }
    engine::GameObject* holder = made.value();
    holder->SetName("Group " + std::to_string(group));
    for (int slot = 0; slot < RouletteStrip::kGroupCards; ++slot) {
        auto card = engine::Instantiate(levelRandomTemplate, holder);
        if (!card) {
            engine::Log::Error("LevelSortManager: card: " + card.error());
            break;
        }
        // Slot 2 of group 3 is card 14, and group -1 starts at card -4. A card outside the drawn
        // range has no level and is hidden.
        const NormalLevelSO* level = LevelOfCard(group * RouletteStrip::kGroupCards + slot);
        if (!level) {
            card.value()->SetActive(false);
            continue;
        }
        if (engine::GameObject* icon = card.value()->Find("Icon"))
            if (auto* image = icon->GetComponent<engine::UiImage>();
                image && !level->icon.empty() && engine::Content::Exists(level->icon))
                image->sprite = level->icon;
        if (engine::GameObject* name = card.value()->Find("Name"))
            if (auto* label = name->GetComponent<engine::Label>()) label->text = level->levelName;
    }
    // Also recorded when a card could not be made and the loop broke off, so a faulty card
    // template does not produce a new group every frame.
    groups[group] = holder->RefTo();
}

void LevelSortManager::ShowDetails(const NormalLevelSO& level, float best) {
    // If the picture does not exist, the cover keeps the one it had.
    if (engine::UiImage* cover = coverImage.Get(); cover && engine::Content::Exists(level.icon))
        cover->sprite = level.icon;
    if (engine::Label* name = levelName.Get()) name->text = level.levelName;
    if (engine::Label* type = levelType.Get()) type->text = level.GetTypeDisplayName();
    if (engine::Label* label = bestTime.Get()) {
        label->gameObject().SetActive(best != -1);
        if (best != -1) label->text = CompetitorPostGameFrame::CardTime(best);
    }
}

void LevelSortManager::Start(const NormalLevelSO& level) {
    engine::Preferences& prefs = engine::Preferences::Get();
    // Read back by Prepare on the next visit, which then leaves this level out if there is
    // another.
    prefs.SetString(kLastPlayedKey, level.levelId);
    prefs.SetInt(kPicksKey, prefs.GetInt(kPicksKey) + 1);
    LevelHandOver::Challenge() = false;
    LevelHandOver::SpectatorMode() = false;
    // The level controller keeps stars and times per world place: a roulette level that is
    // also a world level counts there.
    const auto [world, place] = LevelPlaceInWorlds(level.scene);
    LevelHandOver::WorldIndex() = world;
    LevelHandOver::LevelIndex() = place;
    VelmorLib::Transitions::Transition::Goto(level.scene);
}

void LevelSortManager::OnFrame() {
    const float dt = engine::Time::Delta();
    time += dt;
    // Keeps a duration of zero from dividing by zero.
    const float duration = positionDuration > 0 ? positionDuration : 1;
    // Time runs on after landing, so the curve is also evaluated past 1; the strip rests on its
    // card as long as the curve holds its end value there.
    offset = positionCurve.Evaluate(time / duration) * positionFactor;
    if (engine::GameObject* loading = loadingContainer.Get()) loading->SetActive(false);
    // Without levels there is no spin, no sound and no start; the notice set in Prepare stays up.
    if (availableLevels.empty()) return;

    const int group = RouletteStrip::GroupAt(offset);
    const int card = RouletteStrip::CardAt(offset);
    if (running) {
        // With the defaults the strip lands after 3 seconds. The delay counts from the following
        // frame, so the level starts roughly 5 seconds in.
        if (time > positionDuration) {
            VelmorLib::Audio::SoundManager::PlaySFX("levels_selected");
            if (engine::Animator* animator = anim.Get()) animator->SetTrigger("Selected");
            running = false;
        } else if (card != shownCard_) {
            VelmorLib::Audio::SoundManager::PlaySFX("levels_spinning");
        }
    } else {
        delay += dt;
    }
    // Updated after the comparison above. It starts at the lowest int, so the first frame already
    // counts as a new card.
    shownCard_ = card;

    // Keeps one group behind the pointer and two ahead: in group 0 that is groups -1 to 2, cards
    // -4 to 11.
    for (int g = group - 1; g <= group + 2; ++g) EnsureGroup(g);
    const NormalLevelSO* level = LevelOfCard(card);
    if (level) {
        auto found = randomizedLevels.find(card);
        ShowDetails(*level, bestTimes[static_cast<size_t>(found->second)]);
    }
    // The selected flag makes this happen once; without it, Start would run again each frame until
    // the scene is gone, counting another pick every time.
    if (delay > idleTime && !selected && level) {
        selected = true;
        Start(*level);
    }
    // Runs after EnsureGroup, so new groups get their position in the same frame. The iterator
    // advances through erase's return value, because erasing invalidates the current one.
    for (auto it = groups.begin(); it != groups.end();) {
        engine::GameObject* holder = it->second.Get();
        if (it->first < group - 1 || !holder) {
            if (holder) engine::Destroy(holder);
            it = groups.erase(it);
            continue;
        }
        // Groups move left as the offset grows: at offset 5000, group 3 stands at 4800 - 5000 =
        // -200.
        if (auto* box = holder->GetComponent<engine::RectNode>())
            box->anchoredPosition.x = static_cast<float>(it->first) * RouletteStrip::kGroupWidth - offset;
        ++it;
    }
}

}  // namespace korvex
