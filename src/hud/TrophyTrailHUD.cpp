/*
 * Copies the player's name, trophy value and notification count into whichever labels are linked,
 * on every frame, so other code only has to change the fields.
 */
#include "hud/TrophyTrailHUD.h"

#include "engine/ui/RichText.h"
#include "persistence/settings/KorvexSettings.h"

namespace korvex {

void TrophyTrailHUD::OnFrame() {
    if (loggedPlayerDisplayName)
        if (auto name = loggedPlayerDisplayName(); name)
            if (engine::Label* label = nameText.Get())
                // Display names come from the backend: shown as typed, never as markup.
                label->text = label->richText ? engine::EscapeRichText(*name) : *name;
    if (engine::Label* label = trophyValueText.Get()) label->text = std::to_string(currentTrophyValue);
    if (engine::Label* label = notificationText.Get()) label->text = std::to_string(notificationValue);
    // Calls SetActive only when the badge's state must change; a count of zero or less hides it.
    if (engine::GameObject* badge = notificationObject.Get();
        badge && badge->activeSelf() != (notificationValue > 0))
        badge->SetActive(notificationValue > 0);
    settings = KorvexSettings::GetDefaultSettings();
}

}  // namespace korvex
