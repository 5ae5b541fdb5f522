#pragma once

#include <cstdint>
#include <string>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace korvex {

/// A development view of a results popup without a race: opens `popup` with four made-up
/// rows (the player at `playerRank`, winning `trophies`) and, for the challenge variant, a
/// made-up board on which the player climbed. For people working on the results and for the
/// screenshots.
class ResultsPreview : public engine::Component {
public:
    std::string popup;
    int32_t playerRank = 1;
    int32_t trophies = 60;
    bool spectator = false;
    ENGINE_FIELDS(ResultsPreview, popup, playerRank, trophies, spectator)

protected:
    void OnStart() override;

private:
    engine::Routine Show();
};

}  // namespace korvex
