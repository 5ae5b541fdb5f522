// Load and save of the save file's stream, in memory and through the file. The aim is at least
// 5x the speed of the standard .NET binary formatter on every file: save_against_formatter.sh
// runs these beside Mono's formatter on the same files and prints the ratios.
//   save_io --write-records DIR   writes the records measured here as DIR/<name>.dat and exits
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"
#include "persistence/save/KorvexSave.h"
#include "persistence/save/SaveCodec.h"
#include "persistence/save/SaveSystem.h"

namespace {

using korvex::KorvexSave;
using VelmorLib::Saving::LevelData;

void PlayerData(KorvexSave& save, int keys) {
    const char* names[] = {
        "head_skin_equipped", "body_skin_equipped", "trail_skin_equipped", "nick",
        "trophy_max",         "last_prize_time",    "free_offer_time",     "challenge_version",
        "challenge_level_id", "challenge_time",     "Y_challenge_version", "Y_challenge_time",
        "PlayerPrefs",        "DisplayName"};
    for (int i = 0; i < keys; ++i) {
        std::string key = i < 14 ? names[i] : "counter_" + std::to_string(i);
        save.SetData(key, i == 12 ? std::string(300, 'p') : "value_" + std::to_string(i * 7919));
    }
}

// A player some way into the game: finished levels carry their position and best time.
KorvexSave Played(const std::vector<int>& worlds, int finished, int stacks, int keys) {
    KorvexSave save;
    save.currency = 1234;
    save.timePlayed = 8123.5f;
    save.sessionCount = 57;
    save.fetchedFromCloud = true;
    save.SyncLevelData(worlds);
    int n = 0;
    for (int w = 0; w < static_cast<int>(worlds.size()); ++w) {
        for (int l = 0; l < worlds[static_cast<size_t>(w)]; ++l, ++n) {
            LevelData& level = save.GetLevelData(w, l);
            level.unlocked = n <= finished;
            if (n >= finished) continue;
            level.finished = true;
            level.ranking = {true, n % 2 == 0, n % 3 == 0};
            level.SetData("Position", std::to_string(n % 4 + 1));
            level.SetData("BestTime", std::to_string(25 + n % 17) + "." + std::to_string(n % 100));
        }
    }
    for (int i = 0; i < stacks; ++i) save.inventory.push_back({"item_" + std::to_string(i), i % 9 + 1});
    PlayerData(save, keys);
    return save;
}

// What a first start writes.
KorvexSave Fresh() {
    KorvexSave save;
    save.Initialize();
    return save;
}

const KorvexSave& Record(int which) {
    static const KorvexSave records[] = {
        Played({12, 12, 13}, 30, 4, 8),
        Fresh(),
        Played(std::vector<int>(10, 30), 250, 100, 14),
    };
    return records[which];
}

const char* kNames[] = {"37 levels", "fresh", "10x30 levels, 100 stacks"};
// The records' file names for the formatter beside us, in the order above.
const char* kFiles[] = {"levels37", "fresh", "levels300"};

void Label(benchmark::State& state, size_t bytes) {
    state.SetLabel(std::string(kNames[state.range(0)]) + ", " + std::to_string(bytes) + " bytes");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_Load(benchmark::State& state) {
    std::vector<uint8_t> bytes = VelmorLib::Saving::EncodeSave(Record(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        auto record = VelmorLib::Saving::DecodeSave(bytes);
        if (!record) state.SkipWithError(record.error().c_str());
        benchmark::DoNotOptimize(record);
    }
    Label(state, bytes.size());
}

void BM_Save(benchmark::State& state) {
    const KorvexSave& record = Record(static_cast<int>(state.range(0)));
    size_t size = 0;
    for (auto _ : state) {
        std::vector<uint8_t> bytes = VelmorLib::Saving::EncodeSave(record);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    Label(state, size);
}

// Through the file: open, read and decode. Saving through the file is bound by fsync, which
// measures the disk, not this code.
void BM_LoadFile(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvex-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temp folder");
        return;
    }
    std::filesystem::path file = std::filesystem::path(pattern) / "save.dat";
    const KorvexSave& record = Record(static_cast<int>(state.range(0)));
    if (!VelmorLib::Saving::SaveSystem::WriteFile(file, record)) state.SkipWithError("cannot write");
    for (auto _ : state) {
        auto loaded = VelmorLib::Saving::SaveSystem::ReadFile(file);
        if (!loaded) state.SkipWithError(loaded.error().c_str());
        benchmark::DoNotOptimize(loaded);
    }
    Label(state, std::filesystem::file_size(file));
    std::filesystem::remove_all(pattern);
}

BENCHMARK(BM_Load)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Save)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadFile)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

int WriteRecords(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (int i = 0; i < 3; ++i) {
        const auto file = folder / (std::string(kFiles[i]) + ".dat");
        if (!VelmorLib::Saving::SaveSystem::WriteFile(file, Record(i))) {
            std::fprintf(stderr, "save_io: cannot write %s\n", file.c_str());
            return 2;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetStderrEnabled(false);
    engine::Log::SetFileEnabled(false);
    if (argc == 3 && std::string_view(argv[1]) == "--write-records") return WriteRecords(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
