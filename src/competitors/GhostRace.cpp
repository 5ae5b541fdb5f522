/*
 * Puts one recorded run into a race: the Base64 text is validated, decoded to bytes and built into
 * an MPDummy, which is then handed to the game as its competitor. A helper also makes sure the
 * scene has a recorder, on which ghost loads run.
 */
#include "competitors/GhostRace.h"

#include <vector>

#include "competitors/MPDummy.h"
#include "competitors/MPRecorder.h"
#include "competitors/RecordingCodec.h"
#include "engine/core/Base64.h"
#include "engine/core/GameObject.h"
#include "race/Game.h"

namespace korvex {

namespace {

constexpr const char* kDefaultRunner = "templates/Stickman";

}  // namespace

MPRecorder& EnsureRecorder() {
    if (MPRecorder* recorder = MPRecorder::ST().Get()) return *recorder;
    return *engine::GameObject::CreateIn("Recorder").AddComponent<MPRecorder>();
}

engine::Result<MPDummy*> AddGhost(Game& game, std::string_view text, const std::string& name) {
    // Checked here for the reason; the ghost is then made from the bytes as any ghost is.
    if (auto samples = recording::LoadText(text); !samples)
        return engine::Failure("ghost \"" + name + "\": " + samples.error());
    std::vector<uint8_t> bytes = engine::DecodeBase64(text).value_or(std::vector<uint8_t>{});
    const engine::ObjectTemplateRef runner =
        game.playerTemplate ? game.playerTemplate : engine::ObjectTemplateRef(kDefaultRunner);
    // Position 0 gives a draw offset of -100. Looping is off, so the two zero times are not read,
    // and `true` makes the ghost show `name` instead of the template's name.
    MPDummy* ghost = MPDummy::CreateDummy(runner, std::move(bytes), 0, false, 0, 0, true, name);
    if (!ghost) return engine::Failure("ghost \"" + name + "\": the runner template cannot be made a ghost");
    game.SetCompetitors({ghost->RefTo<PlayerEntity>()});
    return ghost;
}

}  // namespace korvex
