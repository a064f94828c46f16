// Definition lookup by name hash with alias tables against absl::btree_map.
//
// Method: 4096 direct sound definitions are registered from one definition package, and an
// asset package adds two alias tables of 512 pairs each. Each step looks up the next hash of a
// precomputed sequence: three in four are defined names, one in four an alias that takes the
// one alias step. The peer holds the same names in one absl::btree_map and the aliases in a
// second one, looked up the same way. The "lookups" counter is lookups per second; read
// FindDefinition / BtreeMap (above 1: ours is faster); the program prints it.
#include "engine/sound/core/bank/bank.h"
#include "engine/sound/core/library_heap.h"
#include "tools/sound/sound_bank_writer.h"

#include "bench/support/bench_support.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#if IRONVALE_BENCH_HAVE_ABSL
#include <absl/container/btree_map.h>
#endif

namespace {

constexpr std::uint32_t kNames = 4096;
constexpr std::uint32_t kAliases = 1024;

std::uint32_t NameHash(std::uint32_t i) { return 0x9E3779B1u * (i + 1); }
std::uint32_t AliasHash(std::uint32_t i) { return 0x85EBCA77u * (i + 1) + 1; }

const std::vector<std::uint32_t>& Queries() {
    static const std::vector<std::uint32_t> queries = [] {
        std::vector<std::uint32_t> made;
        std::mt19937 random(3);
        for (int i = 0; i < (1 << 14); ++i) {
            made.push_back(random() % 4 != 0 ? NameHash(random() % kNames) : AliasHash(random() % kAliases));
        }
        return made;
    }();
    return queries;
}

void FindDefinition(benchmark::State& state) {
    std::vector<tools::SoundDefinitionDesc> defs;
    for (std::uint32_t i = 0; i < kNames; ++i) defs.push_back({.kind = tools::SoundDefinitionDesc::Kind::Direct, .nameHash = NameHash(i)});
    const auto definitions = tools::BuildSoundDefinitionPackage(defs, {});
    tools::SoundAssetDesc assets;
    assets.aliases.resize(2);
    for (std::uint32_t i = 0; i < kAliases; ++i) {
        assets.aliases[i % 2].pairs.emplace_back(AliasHash(i), NameHash((i * 7) % kNames));
    }
    const auto aliasBytes = tools::BuildSoundAssetPackage(assets);
    constexpr std::uint32_t kBytes = 8u << 20;
    std::unique_ptr<std::byte[]> region(new std::byte[kBytes]);
    quon::Jxsl2Heap* heap = quon::Jxsl2Heap::Construct(region.get(), kBytes);
    quon::Jxsl2BankIndexes indexes;
    quon::Jxsl2Bank* banks[2] = {
        quon::Jxsl2Bank::Create(heap, nullptr, definitions.data(), static_cast<std::uint32_t>(definitions.size())),
        quon::Jxsl2Bank::Create(heap, nullptr, aliasBytes.data(), static_cast<std::uint32_t>(aliasBytes.size()))};
    for (quon::Jxsl2Bank* bank : banks) {
        if (quon::RegisterBankContents(indexes, bank, heap) != 0) {
            state.SkipWithError("the banks were refused");
            return;
        }
    }
    const std::vector<std::uint32_t>& queries = Queries();
    std::size_t step = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(quon::FindDefinition(indexes.sounds, queries[step++ % queries.size()]));
    }
    state.counters["lookups"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    for (quon::Jxsl2Bank* bank : banks) {
        quon::UnregisterBankContents(indexes, bank);
        quon::Jxsl2Bank::Destroy(bank);
    }
    heap->~Jxsl2Heap();
}
BENCHMARK(FindDefinition);

#if IRONVALE_BENCH_HAVE_ABSL
void BtreeMap(benchmark::State& state) {
    absl::btree_map<std::uint32_t, std::uint32_t> names;
    absl::btree_map<std::uint32_t, std::uint32_t> aliases;
    for (std::uint32_t i = 0; i < kNames; ++i) names.emplace(NameHash(i), i);
    for (std::uint32_t i = 0; i < kAliases; ++i) aliases.emplace(AliasHash(i), NameHash((i * 7) % kNames));
    const std::vector<std::uint32_t>& queries = Queries();
    std::size_t step = 0;
    for (auto _ : state) {
        const std::uint32_t hash = queries[step++ % queries.size()];
        auto found = names.find(hash);
        if (found == names.end()) {
            auto alias = aliases.find(hash);
            if (alias != aliases.end()) found = names.find(alias->second);
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["lookups"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BtreeMap);
#endif

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
#if IRONVALE_BENCH_HAVE_ABSL
    reporter.PrintRatio("BtreeMap", "FindDefinition", "FindDefinition / absl::btree_map lookup ratio");
#endif
    return 0;
}
