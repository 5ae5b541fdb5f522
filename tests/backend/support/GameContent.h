#pragma once

#include <filesystem>
#include <stdexcept>

#include "backend/config/Content.h"

namespace korvex::backend::test {

/// The game's own content, as the service reads it.
inline const std::filesystem::path kGameContent = KORVEX_BACKEND_CONTENT_DIR;

/// kGameContent loaded once; a content error fails every test that asks for it.
inline const Content& GameContent() {
    static const Content content = [] {
        auto loaded = LoadContent(kGameContent);
        if (!loaded) throw std::runtime_error(loaded.error().message);
        return std::move(loaded.value());
    }();
    return content;
}

/// The daily challenge of the game's content.
inline const StatisticDef& DailyChallenge() {
    return *GameContent().FindStatistic("Korvex Daily Challenge");
}

}  // namespace korvex::backend::test
