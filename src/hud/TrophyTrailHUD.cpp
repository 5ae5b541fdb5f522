/*
 * Refreshes a small trophy panel by polling: each frame OnFrame copies the current name, trophy
 * value and notification count into whichever widgets are set. The name comes from a callback kept
 * in per-engine state, so the panel needs no link to the code that supplies it; without a callback
 * or a name, the label keeps its last text.
 */
#include "hud/TrophyTrailHUD.h"

#include "engine/core/Context.h"
#include "engine/ui/RichText.h"
#include "persistence/settings/KorvexSettings.h"

namespace korvex {

struct TrophyTrailHUD::Statics {
    std::function<std::optional<std::string>()> loggedPlayerDisplayName;
};

auto TrophyTrailHUD::loggedPlayerDisplayName() -> std::function<std::optional<std::string>()>& {
    return engine::EngineState<Statics>().loggedPlayerDisplayName;
}

void TrophyTrailHUD::OnFrame() {
    if (const auto& displayName = loggedPlayerDisplayName())
        if (auto name = displayName(); name)
            if (engine::Label* label = nameText.Get())
                // Display names come from the backend: shown as typed, never as markup.
                label->text = label->richText ? engine::EscapeRichText(*name) : *name;
    if (engine::Label* label = trophyValueText.Get()) label->text = std::to_string(currentTrophyValue);
    if (engine::Label* label = notificationText.Get()) label->text = std::to_string(notificationValue);
    // Compared first, so SetActive runs only when the badge has to change.
    if (engine::GameObject* badge = notificationObject.Get();
        badge && badge->activeSelf() != (notificationValue > 0))
        badge->SetActive(notificationValue > 0);
    settings = KorvexSettings::GetDefaultSettings();
}

}  // namespace korvex
