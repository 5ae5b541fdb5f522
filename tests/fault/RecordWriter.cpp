// Writes numbered records for ever, the way the game saves: loads what the last run left, then
// alternately writes the next save and the next preferences, saying on stdout when it has loaded
// ("r 0") and each record that was written ("s N", "p N"). The kill tests end it with SIGKILL at
// a random moment.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"
#include "engine/platform/Preferences.h"
#include "fault/NumberedRecords.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveSystem.h"

namespace {

using VelmorLib::Saving::SaveSystem;

// One write(2) per line, so a kill never leaves a line the reader takes for a whole one.
void Say(char kind, int number) {
    std::string line = std::string(1, kind) + ' ' + std::to_string(number) + '\n';
    if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    engine::Log::SetFileEnabled(false);
    engine::SetDataFolderOverride(argv[1]);

    std::unique_ptr<VelmorLib::Saving::SaveGame> loaded;
    SaveSystem::LoadGame(loaded);
    int save = loaded ? korvex::test::SaveNumber(*loaded) : 0;
    engine::Preferences prefs(engine::DataFolder() / "prefs.xml");
    int pref = prefs.GetInt(korvex::test::kPrefCounter);
    Say('r', 0);

    for (;;) {
        auto record = korvex::test::NumberedSave(++save);
        if (!SaveSystem::SaveGame(*record)) return 4;
        Say('s', save);
        korvex::test::SetNumberedPrefs(prefs, ++pref);
        if (!prefs.Save()) return 5;
        Say('p', pref);
    }
}
