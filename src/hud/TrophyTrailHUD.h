#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiImage.h"

namespace korvex {

class KorvexSettings;

/// A small trophy counter: the player's name, a trophy value and a notification badge.
class TrophyTrailHUD : public engine::Component {
public:
    /// The logged-in player's display name; empty or unset while the backend facade is absent.
    /// The facade fills it when it starts and clears it when it goes.
    static std::function<std::optional<std::string>()>& loggedPlayerDisplayName();

    engine::Ref<engine::Label> nameText;
    engine::Ref<engine::UiImage> rankImage;
    engine::Ref<engine::Label> trophyValueText;
    engine::Ref<engine::Label> notificationText;
    engine::Ref<engine::Label> subleagueText;
    engine::Ref<engine::GameObject> notificationObject;
    std::vector<engine::Ref<engine::UiImage>> trophyBars;
    int currentTrophyValue = 0;
    int notificationValue = 0;
    ENGINE_FIELDS(TrophyTrailHUD, nameText, rankImage, trophyValueText, notificationText, subleagueText,
                  notificationObject, trophyBars, currentTrophyValue, notificationValue)

    const KorvexSettings* settings = nullptr;

protected:
    void OnFrame() override;

private:
    // Kept per engine (engine::EngineState): two races never share it.
    struct Statics;
};

}  // namespace korvex
