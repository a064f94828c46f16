// Load and lookup of name databases against a named peer on the same machine: the same file
// parsed into std::unordered_map<uint32_t, const char*> (name hash to display name), which is
// what a loader without its own index would build.
//
// Method: a file of N records (N = 256, 4096, 32768; three texts each) is made in memory once.
// Load: each iteration reads the whole file through a memory stream (CNameDatabase::Load:
// checks, one block, index build) and releases it; the peer parses the same bytes into the map.
// Lookup: each iteration looks up 4096 present names in a fixed random order and sums the
// first byte of each display name. The program ends with the ratios peer time / our time per
// N (above 1: the name database is faster).

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/io/name_database.h"
#include "engine/file/stream/input_stream_memory.h"

#include "bench/support/bench_support.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::size_t kProbes = 4096;

void Put(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

struct File {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> probes;
};

// A "_VAV" file of `count` records, texts "name<i>", "", "value<i>".
const File& MakeFile(std::uint32_t count) {
    static std::map<std::uint32_t, File> files;
    File& file = files[count];
    if (!file.bytes.empty()) return file;
    std::mt19937 random(count);
    std::vector<std::uint32_t> hashes;
    std::unordered_map<std::uint32_t, bool> seen;
    while (hashes.size() < count) {
        const std::uint32_t hash = random();
        if (hash != 0xFFFFFFFFu && seen.emplace(hash, true).second) hashes.push_back(hash);
    }
    std::vector<std::uint8_t>& b = file.bytes;
    for (const char c : std::string("_VAV0000")) b.push_back(static_cast<std::uint8_t>(c));
    Put(b, 24);
    Put(b, 10);
    Put(b, count);
    Put(b, 0);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string texts[3] = {"name" + std::to_string(i), "", "value" + std::to_string(i)};
        const std::size_t start = b.size();
        Put(b, 0);
        Put(b, 0);
        Put(b, 0);
        Put(b, hashes[i]);
        Put(b, 3);
        std::uint32_t offset = 32;
        for (const std::string& text : texts) {
            Put(b, offset);
            offset += static_cast<std::uint32_t>(text.size() + 1);
        }
        for (const std::string& text : texts) {
            b.insert(b.end(), text.begin(), text.end());
            b.push_back(0);
        }
        const auto size = static_cast<std::uint32_t>(b.size() - start);
        std::memcpy(b.data() + start + 8, &size, 4);
        while ((b.size() - start) % 4 != 0) b.push_back(0);
    }
    const auto end = static_cast<std::uint32_t>(b.size());
    std::memcpy(b.data() + 20, &end, 4);
    for (std::size_t i = 0; i < kProbes; ++i) file.probes.push_back(hashes[random() % count]);
    return file;
}

jxgl::CMemoryAllocator& Heap() {
    static std::vector<std::uint8_t> block(std::size_t{256} << 20);
    static jxgl::CMemoryAllocator heap;
    if (!heap.IsInitialized()) heap.Initialize(block.data(), block.size(), 4, 4, 16);
    return heap;
}

quon::CNameDatabase* LoadFile(const File& file) {
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, file.bytes.data(), 0, file.bytes.size());
    return quon::CNameDatabase::Load(stream, &Heap(), 0);
}

// The peer: walks the records and maps each name hash to its display name.
void ParseIntoMap(const File& file, std::unordered_map<std::uint32_t, const char*>& map) {
    const std::uint8_t* p = file.bytes.data();
    std::uint32_t count = 0;
    std::memcpy(&count, p + 16, 4);
    std::size_t offset = 24;
    map.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t words[6];
        std::memcpy(words, p + offset, sizeof(words));
        map.emplace(words[3], reinterpret_cast<const char*>(p + offset + words[5]));
        offset += (words[2] + 3) & ~3u;
    }
}

void BM_NameDatabaseLoad(benchmark::State& state) {
    const File& file = MakeFile(static_cast<std::uint32_t>(state.range(0)));
    Heap();  // lays the heap over its block before timing starts
    for (auto _ : state) {
        quon::CNameDatabase* database = LoadFile(file);
        benchmark::DoNotOptimize(database);
        quon::CNameDatabase::Release(database, &Heap());
    }
}

void BM_UnorderedMapLoad(benchmark::State& state) {
    const File& file = MakeFile(static_cast<std::uint32_t>(state.range(0)));
    for (auto _ : state) {
        std::unordered_map<std::uint32_t, const char*> map;
        ParseIntoMap(file, map);
        benchmark::DoNotOptimize(map);
    }
}

void BM_NameDatabaseFind(benchmark::State& state) {
    const File& file = MakeFile(static_cast<std::uint32_t>(state.range(0)));
    quon::CNameDatabase* database = LoadFile(file);
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint32_t key : file.probes) sum += static_cast<unsigned char>(*quon::GetNameRecordText(database->FindRecord(key), 0));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kProbes));
    quon::CNameDatabase::Release(database, &Heap());
}

void BM_UnorderedMapFind(benchmark::State& state) {
    const File& file = MakeFile(static_cast<std::uint32_t>(state.range(0)));
    std::unordered_map<std::uint32_t, const char*> map;
    ParseIntoMap(file, map);
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint32_t key : file.probes) sum += static_cast<unsigned char>(*map.find(key)->second);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kProbes));
}

BENCHMARK(BM_NameDatabaseLoad)->Arg(256)->Arg(4096)->Arg(32768);
BENCHMARK(BM_UnorderedMapLoad)->Arg(256)->Arg(4096)->Arg(32768);
BENCHMARK(BM_NameDatabaseFind)->Arg(256)->Arg(4096)->Arg(32768);
BENCHMARK(BM_UnorderedMapFind)->Arg(256)->Arg(4096)->Arg(32768);

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    for (const std::string what : {"Load", "Find"}) {
        for (const std::string count : {"256", "4096", "32768"}) {
            reporter.PrintRatio("BM_UnorderedMap" + what + "/" + count, "BM_NameDatabase" + what + "/" + count,
                                what + ", " + count + " records: unordered_map / name database time ratio");
        }
    }
    return 0;
}
