// Fuzz target for sound library resource files: every input is registered as a bank (as a
// plain and as an aux bank) and, when accepted, looked up and unregistered again; the
// manager-free queries walk it too. Nothing may read outside the input or leave memory
// behind; a refused file must leave the indexes empty.

#include "engine/sound/core/bank/bank.h"
#include "engine/sound/core/bank/bank_queries.h"
#include "engine/sound/core/library_heap.h"
#include "tools/sound/sound_bank_writer.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

alignas(8) std::byte g_region[1 << 22];

void Register(const std::uint8_t* data, std::size_t size, bool aux) {
    quon::Jxsl2Heap* heap = quon::Jxsl2Heap::Construct(g_region, sizeof g_region);
    quon::Jxsl2BankIndexes indexes;
    quon::Jxsl2Bank* bank = quon::Jxsl2Bank::Create(heap, nullptr, data, static_cast<std::uint32_t>(size));
    Check(bank != nullptr);
    if (aux) bank->flags |= quon::kJxsl2BankAux;
    const std::int32_t r = quon::RegisterBankContents(indexes, bank, heap);
    if (r == 0) {
        for (std::uint32_t hash : {0x5000u, 0x6000u, 0xA001u, 0xA00Fu, 0x42u}) {
            quon::FindDefinition(indexes.sounds, hash);
            quon::FindDefinition(indexes.waves, hash);
            quon::FindDefinitionInBank(indexes.effects, hash, bank);
        }
        quon::UnregisterBankContents(indexes, bank);
    }
    Check(indexes.sounds.tree.root == nullptr && indexes.waves.tree.root == nullptr &&
          indexes.sounds.aliases.count == 0 && indexes.records.count == 0);
    quon::Jxsl2Bank::Destroy(bank);
    quon::Jxsl2AllocatorStatistics stats;
    heap->GetStatistics(stats);
    Check(stats.usedBlocks == 0);
    heap->~Jxsl2Heap();
}

void Query(const std::uint8_t* bytes, std::size_t size) {
    const auto* data = reinterpret_cast<const std::byte*>(bytes);
    const auto length = static_cast<std::uint32_t>(size);
    const std::byte* cursor = nullptr;
    for (int i = 0; i < 256; ++i) {
        quon::Jxsl2DefinitionInfo info;
        char name[32];
        quon::Jxsl2NameRequest request{sizeof name};
        if (quon::Jxsl2EnumDefinitions(data, length, &info, name, &request, &cursor) != 0) break;
        Check(request.capacity <= sizeof name);
        std::uint32_t count = 0;
        if (quon::Jxsl2GetVariantCount(data, length, info.nameHash, &count, nullptr) == 0) {
            for (std::uint32_t v = 0; v < count && v < 8; ++v) {
                request = {sizeof name};
                quon::Jxsl2GetVariantInfo(data, length, info.nameHash, v, &info, name, &request, nullptr);
            }
        }
        quon::Jxsl2CountVariations(data, length, info.nameHash, 0x11);
    }
    quon::Jxsl2ValidateBank(data, length);
}

} // namespace

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    seeds->push_back(tools::SampleSoundDefinitionPackage());
    seeds->push_back(tools::SampleSoundAssetPackage());
    seeds->push_back(tools::BuildSoundConfigurationBank(tools::DefaultSoundConfiguration()));
    for (const auto& name : tools::BrokenSoundBankNames()) seeds->push_back(tools::BuildBrokenSoundBank(name));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    Register(data, size, false);
    Register(data, size, true);
    Query(data, size);
    return 0;
}
