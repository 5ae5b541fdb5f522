/*
 * Draws a runner's result card from the data members set by its owner. UpdateUI copies them into
 * whichever widgets are present and can be called again after a change, since it keeps nothing of
 * its own. CardTime turns seconds into the text for both time labels.
 */
#include "ui/results/ResultCard.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/ui/FormatPattern.h"
#include "engine/ui/RichText.h"
#include "ui/widgets/WidgetUtils.h"

namespace korvex {

namespace {

using VelmorLib::UI::Show;

void SetText(engine::Label* label, std::string text) {
    if (label) label->text = std::move(text);
}

// Writes the last two digits only: 7 gives "07" and 123 would give "23", so callers keep values
// below 100.
void TwoDigits(std::string& out, long value) {
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

}  // namespace

// 83.456 seconds gives 1 minute, 23 seconds and 45 hundredths, "01:23:45"; 7000 is capped and
// reads "99:59:99". Infinity reads 0 rather than the cap. The limit of 99 hundredths stops the
// small added amount from producing 100.
std::string CompetitorPostGameFrame::CardTime(float seconds) {
    // Capped so the minutes keep two digits.
    const double t = std::isfinite(seconds) ? std::clamp(static_cast<double>(seconds), 0.0, 5999.99) : 0.0;
    const long minutes = static_cast<long>(t / 60);
    const long whole = static_cast<long>(std::fmod(t, 60.0));
    // As the HUD's clock: hundredths from the float's own digits, so 0.3 does not fall to .29.
    const long hundredths = std::min(99L, static_cast<long>(std::fmod(t, 1.0) * 100 + 1e-4));
    std::string text;
    TwoDigits(text, minutes);
    text += ':';
    TwoDigits(text, whole);
    text += ':';
    TwoDigits(text, hundredths);
    return text;
}

void CompetitorPostGameFrame::UpdateUI() {
    if (engine::Label* label = diamondsText.Get()) {
        Show(&label->gameObject(), isPlayer);
        label->text = std::to_string(diamonds) + "/" + std::to_string(totalDiamonds) + "<sprite index=0>";
    }
    // Ranks count from 0, so the first four places show a medal, the fourth the wood one.
    Show(medalArea.Get(), rank < 4);
    // Later places share the last pattern but print their own number: rank 6 uses entry 3 with
    // "7".
    const size_t rankName = static_cast<size_t>(std::clamp(rank, 0, 3));
    SetText(rankText.Get(), engine::FormatPattern(rankNames[rankName], {std::to_string(rank + 1)}));
    // Escaped because labels read markup, and a name containing tags would otherwise restyle the
    // card.
    SetText(nameText.Get(), engine::EscapeRichText(playerName));
    SetText(timeText.Get(), stillRunning ? "Correndo..." : CardTime(time));
    SetText(bestTimeText.Get(), stillRunning ? "" : CardTime(bestTime));
    if (engine::UiImage* head = playerImage.Get()) head->sprite = playerHead;
    if (engine::UiImage* medal = medalImage.Get()) {
        const std::string* medals[] = {&goldMedal, &silverMedal, &bronzeMedal, &woodMedal};
        // The range check guards the array index; a rank outside 0 to 3 gets the sprite in
        // `empty`.
        medal->sprite = rank >= 0 && rank < 4 ? *medals[rank] : empty;
        const float scale = isPlayer ? 1.0f : 0.75f;
        medal->transform().SetLocalScale(engine::Vec3(scale, scale, 1));
    }
    if (engine::UiImage* background = backgroundImage.Get())
        background->color = isPlayer ? playerBackground : competitorBackground;
    Show(trophiesContainer.Get(), trophiesWon != 0);
    // to_string brings its own minus sign, so only gains need one added: 5 reads "+5" and -3 reads
    // "-3".
    SetText(trophiesText.Get(), (trophiesWon > 0 ? "+" : "") + std::to_string(trophiesWon));
    Show(starsContainer.Get(), showStars);
    // Both arrays have kStars entries, so one index serves the image and its flag.
    for (size_t i = 0; i < starImages.size(); ++i)
        if (engine::UiImage* star = starImages[i].Get()) star->sprite = starsCollected[i] ? starOn : starOff;
}

}  // namespace korvex
