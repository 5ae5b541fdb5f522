// Fuzz target for content files through the loaders the game uses. The first byte (from '0') picks the
// kind of file, the rest is the file; it is the only file of a content folder of its own, so
// whatever it refers to is missing, which the loaders must refuse without a crash as well.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "GameRegistration.h"
#include "engine/anim/AnimatorController.h"
#include "engine/content/Content.h"
#include "engine/content/FieldCodecs.h"
#include "engine/content/SceneManager.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/platform/Log.h"
#include "fuzz/support/ScratchFolder.h"
#include "persistence/settings/KorvexSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using engine::Content;
    static const korvex::fuzz::ScratchFolder scratch = [] {
        engine::Log::SetFileEnabled(false);
        engine::Log::SetStderrEnabled(false);
        // Component types and layer names, from the shipped content, as the game starts.
        if (!korvex::InitEngineModules()) __builtin_trap();
        return korvex::fuzz::ScratchFolder();
    }();
    if (size == 0) return 0;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const uint8_t kind = static_cast<uint8_t>(data[0] - '0') % 6;
    static constexpr std::string_view kFiles[] = {"templates/Fuzzed.json",        "scenes/fuzzed.json",
                                                  "settings/physics.json",        "anim/fuzzed.json",
                                                  "settings/KorvexSettings.json", "addresses.json"};
    auto file = scratch.Fresh(kFiles[kind], text);
    Content::SetRoot(scratch.path());
    switch (kind) {
        case 0:
            (void)Content::LoadTemplate("templates/Fuzzed");
            break;
        case 1:
            (void)engine::BuildScene("scenes/fuzzed");
            break;
        case 2:
            (void)engine::PhysicsSettings::Load();
            engine::PhysicsSettings::ResetToDefaults();
            break;
        case 3:
            (void)engine::AnimatorController::Load(file);
            break;
        case 4:
            if (auto settings = Content::LoadAsset<korvex::KorvexSettings>("settings/KorvexSettings"))
                (void)korvex::KorvexSettings::ValidateDefault(*settings.value());
            break;
        case 5:
            (void)Content::Resolve("Crate");
            (void)Content::FindByLabel("popups");
            break;
    }
    return 0;
}
