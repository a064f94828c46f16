// Loading all 247 spreadsheet tables (CExcelDataManager::LoadAll: create every table, read its
// archive entry, bind its rows, then the reference copy of table 224) against the peer, a
// plain read of the same 248 entries' bytes with fread from the same archive files at the
// offsets their index records give. Both read from files in the page cache; the program ends
// with the ratio peer time / ours (above 1: ours is faster).
//
// Method: the data builder writes every table with 96 rows of pattern bytes (row sizes from
// the catalogue, 4 to 2000-odd bytes) into a common and a language archive pair in a
// temporary folder; the archive is started once. Each iteration of "LoadAll" makes a
// manager, loads everything and deletes it (freeing every image); each iteration of the
// peer opens both data files, reads each entry into a buffer it allocates and frees them.

#include "engine/core/services/core_services.h"
#include "engine/file/archive/dlc_data.h"
#include "engine/file/archive/link_data_archive.h"
#include "engine/file/fs/file_system.h"
#include "engine/file/game/game_services.h"
#include "game/data/table/excel_data_manager.h"
#include "platform/fs/path_map.h"
#include "tools/data/excel_table_writer.h"
#include "tools/base/link_data_writer.h"

#include "bench/support/bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kRows = 96;

struct EntryPlace {
    bool language;
    uint64_t offset;
    uint64_t size;
};

struct Setup {
    std::filesystem::path folder;
    std::vector<std::byte> servicesBlock = std::vector<std::byte>(std::size_t{64} << 20);
    std::vector<std::byte> heapBlock = std::vector<std::byte>(std::size_t{192} << 20);
    jxgl::CCoreServices* services = nullptr;
    SGameServices game;
    CDownloadableContentManager content;
    std::vector<EntryPlace> entries;  // the tables' entries, and table 224's once more
    uint64_t bytes = 0;
    bool ok = false;
};

uint64_t U64At(const std::vector<uint8_t>& bytes, size_t at) {
    uint64_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

void Prepare(Setup& s) {
    char name[] = "/tmp/ironvale_table_bench_XXXXXX";
    if (::mkdtemp(name) == nullptr) return;
    s.folder = name;

    tools::ExcelTableSet tables;
    for (const tools::ExcelCatalogueEntry& entry : tools::ExcelCatalogue()) {
        tools::ExcelTableImage image(entry.rowSize);
        for (uint32_t row = 0; row < kRows; ++row) {
            image.AddRow();
            for (uint32_t at = 0; at + 4 <= entry.rowSize; at += 4) image.Set(row, at, row * 2654435761u + at);
        }
        tables.Set(entry.tableId, image.Bytes());
    }
    tools::LinkDataPair common, language;
    tables.AddTo(common, language);
    common.WriteFiles(s.folder, "");
    language.WriteFiles(s.folder, "EN");
    const std::vector<uint8_t> commonIndex = common.IndexFile();
    const std::vector<uint8_t> languageIndex = language.IndexFile();
    auto place = [&](int32_t entryId) {
        const bool lang = entryId >= 1161 && entryId <= 2075;
        const std::vector<uint8_t>& index = lang ? languageIndex : commonIndex;
        const EntryPlace p{lang, U64At(index, size_t(entryId) * 32), U64At(index, size_t(entryId) * 32 + 8)};
        s.bytes += p.size;
        return p;
    };
    for (const tools::ExcelCatalogueEntry& entry : tools::ExcelCatalogue()) s.entries.push_back(place(entry.archiveEntryId));
    s.entries.push_back(place(tools::ExcelCatalogue()[CExcelDataManager::kReferenceTableId - 1].archiveEntryId));

    if (!GetAppHeap(0).Initialize(s.heapBlock.data(), s.heapBlock.size(), 0)) return;
    platform::fs::MapDrive(u"C:", name);
    platform::fs::SetCurrentDirectory(u"C:\\");
    jxgl::InstallFileSystemHooks();
    jxgl::SFileSystemSettings settings;
    settings.flags = jxgl::kFileSystemHdd | jxgl::kFileSystemMountCurrentDrive | jxgl::kFileSystemOsPaths;
    settings.handleCount = 16;
    settings.mountCount = 1;
    s.services = jxgl::CCoreServices::CreateInBlock(s.servicesBlock.data(), s.servicesBlock.size(), &settings);
    if (s.services == nullptr) return;
    s.game.language = 1;  // EN
    std::memset(s.content.Availability(), 0, kDlcEntryCount);
    s.ok = true;
}

Setup& Prepared() {
    static Setup setup;
    static const bool prepared = (Prepare(setup), true);
    (void)prepared;
    return setup;
}

// Starts the archive once, for the life of the program.
bool StartArchive(Setup& s) {
    static bool started = false;
    if (!started && s.ok) {
        InstallGameServices(&s.game);
        started = StartGameSystems(s.services, &s.content);
    }
    return started;
}

void BM_LoadAll(benchmark::State& state) {
    Setup& s = Prepared();
    if (!StartArchive(s)) {
        state.SkipWithError("the archive could not be started");
        return;
    }
    for (auto _ : state) {
        auto* manager = new CExcelDataManager();
        if (manager == nullptr || !manager->MakeLists() || !manager->LoadAll()) {
            delete manager;
            state.SkipWithError("LoadAll failed");
            break;
        }
        benchmark::DoNotOptimize(manager->GetReferenceTable());
        delete manager;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes));
}

void BM_FreadEntries(benchmark::State& state) {
    Setup& s = Prepared();
    if (!s.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    const std::string common = (s.folder / "LINKDATA0.BIN").string();
    const std::string language = (s.folder / "LINKDATA0EN.BIN").string();
    for (auto _ : state) {
        std::FILE* files[2] = {std::fopen(common.c_str(), "rb"), std::fopen(language.c_str(), "rb")};
        if (files[0] == nullptr || files[1] == nullptr) {
            state.SkipWithError("cannot open the archive files");
            break;
        }
        std::vector<std::unique_ptr<uint8_t[]>> images;
        images.reserve(s.entries.size());
        for (const EntryPlace& entry : s.entries) {
            std::FILE* file = files[entry.language ? 1 : 0];
            images.emplace_back(new uint8_t[entry.size]);
            if (std::fseek(file, long(entry.offset), SEEK_SET) != 0 ||
                std::fread(images.back().get(), 1, entry.size, file) != entry.size) {
                state.SkipWithError("short read");
                break;
            }
        }
        benchmark::DoNotOptimize(images.data());
        std::fclose(files[0]);
        std::fclose(files[1]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes));
}

BENCHMARK(BM_FreadEntries)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadAll)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    const bool ran = bench::RunBenchmarks(argc, argv, reporter);
    reporter.PrintRatio("BM_FreadEntries", "BM_LoadAll", "LoadAll: fread of the same entries / ours");
    StopGameSystems();
    std::error_code ignored;
    if (!Prepared().folder.empty()) std::filesystem::remove_all(Prepared().folder, ignored);
    return ran ? 0 : 1;
}
