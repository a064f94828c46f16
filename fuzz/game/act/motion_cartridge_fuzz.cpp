// Builds arbitrary bytes as a motion cartridge (byte 0 even), or as the shared shot table
// and its variants (byte 0 odd: byte 1 splits the rest) and shared rules, then frees them and
// checks that every pooled record came back.

#include "game/act/resource/motion_cartridge_data.h"
#include "game/memory/app_memory_allocator.h"
#include "tools/anim/motion_cartridge_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace motion_cartridge_fuzz {

struct SState {
    SState() {
        block = static_cast<uint8_t*>(::operator new(kHeap, std::align_val_t{16}));
        if (!GetAppHeap(1).Initialize(block, kHeap, 1) || !pools.Init(1) || !cartridge.Init()) std::abort();
    }
    static constexpr uint64_t kHeap = uint64_t{48} << 20;
    uint8_t* block = nullptr;
    SActMotionPools pools;
    CActMotionCartridgeData cartridge;
};

SState& State() {
    static SState* state = new SState();
    return *state;
}

uint32_t FreeRecords(const SActMotionPools& pools) {
    return pools.entries.FreeCount() + pools.descriptors.FreeCount() + pools.shots.FreeCount() +
           pools.subA.FreeCount() + pools.subB.FreeCount() + pools.extensions.FreeCount() +
           pools.variants.FreeCount() + pools.links.FreeCount() + pools.rawBlocks.FreeCount() +
           pools.rules.FreeCount();
}

} // namespace motion_cartridge_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace motion_cartridge_fuzz;
    if (size < 2) return 0;
    SState& state = State();
    const uint32_t before = FreeRecords(state.pools);
    std::vector<uint8_t> rest(data + 2, data + size);
    SActSharedMotionSets shared;
    if ((data[0] & 1) == 0) {
        const int32_t id = (data[0] & 2) != 0 ? 120 : data[1];
        if (BuildCartridge(state.cartridge, state.pools, shared, rest.data(), rest.size(), id, 2)) {
            volatile uint32_t sum = 0;
            for (int32_t i = 0; i < state.cartridge.motionCount; ++i) {
                const SActMotionDesc* desc = state.cartridge.descriptors[i];
                for (uint32_t r = 0; r < desc->extensions.count; ++r) {
                    sum = sum + static_cast<const uint8_t*>(desc->extensions.base[desc->extensions.start + r])[0];
                }
            }
            FreeCartridge(state.cartridge, state.pools);
        }
    } else {
        const size_t split = std::min<size_t>(rest.size(), static_cast<size_t>(data[1]) * 4);
        LoadSharedShots(shared, state.pools, rest.data(), split, rest.data() + split, rest.size() - split);
        LoadSharedRules(shared, state.pools, data[0] >> 7, rest.data(), rest.size());
        FreeSharedSets(shared, state.pools);
    }
    if (FreeRecords(state.pools) != before) std::abort();  // a record was lost
    return 0;
}

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds) {
    tools::MotionCartridgeSpec spec;
    tools::CartridgeMotion motion;
    motion.id = 10;
    motion.key = 7;
    motion.shotCount = 1;
    motion.extensionRefs = {0};
    spec.motions.push_back(motion);
    spec.shots.push_back(tools::ShotRecord(5, 10, true));
    spec.shotVariantCounts = {1};
    spec.variants.resize(1);
    spec.extensions.push_back(tools::ExtensionRecord(78, 76, 168, 1u << 5));
    spec.links.push_back({7, 7, 3});
    spec.rawTable = {1, 2, 3};
    spec.rawPayload = {9, 9};
    const std::vector<uint8_t> image = tools::BuildMotionCartridge(spec);
    std::vector<uint8_t> seed = {0, 4};
    seed.insert(seed.end(), image.begin(), image.end());
    seeds->push_back(seed);
    seed[0] = 2;  // as cartridge 120
    seeds->push_back(seed);
    const std::vector<uint8_t> shots = tools::BuildSharedShots({tools::ShotRecord(1, 0, false)});
    std::vector<uint8_t> shared = {1, static_cast<uint8_t>(shots.size() / 4)};
    shared.insert(shared.end(), shots.begin(), shots.end());
    const std::vector<uint8_t> variants = tools::BuildSharedShotVariants({1}, std::vector<std::array<uint8_t, 32>>(1));
    shared.insert(shared.end(), variants.begin(), variants.end());
    seeds->push_back(shared);
}
