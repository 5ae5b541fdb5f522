// korvex-save: looks into and makes save files.
//   dump FILE          prints the record as JSON
//   write JSON FILE    writes a save from a JSON file ("-" reads standard input)
//   check FILE         says whether the file loads, and why not
// Any failure prints one line to stderr and exits with 2.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "ToolSupport.h"
#include "engine/platform/Log.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveJson.h"
#include "persistence/save/SaveSystem.h"

namespace {

using VelmorLib::Saving::SaveGame;
using VelmorLib::Saving::SaveSystem;

int Fail(const std::string& why) {
    return korvex::tools::Fail("korvex-save", why);
}

// Returns nullopt when reading fails. Empty standard input is no failure: it gives an empty
// string, which is left to the JSON parser to judge. Reading through the stream buffer keeps
// whitespace as it is.
std::optional<std::string> ReadText(const std::string& path) {
    if (path != "-") return korvex::tools::ReadWholeFile(path);
    std::string text(std::istreambuf_iterator<char>(std::cin), {});
    if (std::cin.bad()) return std::nullopt;
    return text;
}

std::string Summary(SaveGame& record) {
    int levels = 0;
    // A record without levels counts as 0 worlds, which also keeps the loop below from touching
    // the null pointer. Worlds holding 10 and 12 levels give "2 worlds, 22 levels".
    int worlds = record.levels ? record.levels->GetWorldCount() : 0;
    for (int w = 0; w < worlds; ++w) levels += static_cast<int>(record.levels->GetLevels(w).size());
    // The pointer form of dynamic_cast gives null for another class instead of throwing, so the
    // real type of the loaded record picks the label.
    const char* kind = dynamic_cast<korvex::KorvexSave*>(&record) ? "KorvexSave" : "SaveGame (older class)";
    return std::string(kind) + ", " + std::to_string(worlds) + " worlds, " + std::to_string(levels) +
           " levels, " + std::to_string(record.inventory.size()) + " inventory stacks, " +
           std::to_string(record.currency) + " trophies";
}

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetFileEnabled(false);
    CLI::App app{"Looks into and makes Korvex save files"};
    app.require_subcommand(1);
    std::string file, json;
    CLI::App* dump = app.add_subcommand("dump", "print the record as JSON");
    dump->add_option("FILE", file, "save file")->required();
    CLI::App* write = app.add_subcommand("write", "write a save from JSON");
    // Positional arguments are filled in the order they are added, so JSON must stay ahead of
    // FILE; swapped, write would take its source as the target.
    write->add_option("JSON", json, "JSON text form of the record; - for standard input")->required();
    write->add_option("FILE", file, "save file to write")->required();
    CLI::App* check = app.add_subcommand("check", "say whether a save loads");
    check->add_option("FILE", file, "save file")->required();
    if (auto stop = korvex::tools::ParseCommandLine(app, argc, argv, "korvex-save")) return *stop;

    if (*write) {
        auto text = ReadText(json);
        if (!text) return Fail(json + ": cannot be read");
        // The whole text is turned into a record before the target is opened for writing, so bad
        // JSON leaves an existing save as it was.
        auto record = SaveGame::FromJson(*text);
        if (!record) return Fail(json + ": " + record.error());
        auto written = SaveSystem::WriteFile(file, *record.value());
        if (!written) return Fail(written.error());
        return 0;
    }
    // Shared by dump and check: both need a full load, and a save that does not load ends either
    // one with the reason.
    auto record = SaveSystem::ReadFile(file);
    if (!record) return Fail(file + ": does not load: " + record.error());
    if (*dump) {
        std::cout << VelmorLib::Saving::SaveToJson(*record.value(), 2) << '\n';
    } else {
        std::cout << file << ": loads: " << Summary(*record.value()) << '\n';
    }
    return 0;
}
