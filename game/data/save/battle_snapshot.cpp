// The battle snapshot images (battle_snapshot.h).

#include "game/data/save/battle_snapshot.h"

#include "game/data/save/save_data.h"
#include "game/data/save/save_data_container.h"

#include <cstring>
#include <new>

namespace battle_snapshot {

CBattleSnapshot* g_snapshot = nullptr;
const SAllocTag kSnapshotTag{kGameRequester, 0, nullptr};
// Bytes of sections 2..5.
constexpr uint64_t kFixedSectionSizes[] = {640000, 300000, 3008, 30000};

void WriteI32(uint8_t* at, int32_t value) { std::memcpy(at, &value, sizeof value); }

} // namespace battle_snapshot

using namespace battle_snapshot;

bool CreateBattleSnapshot() {
    if (g_snapshot != nullptr) return true;
    void* memory = GetAppHeap(0).AllocateZeroed(sizeof(CBattleSnapshot), kSnapshotTag);
    if (memory == nullptr) return false;
    auto* snapshot = new (memory) CBattleSnapshot();
    for (CBattleSnapshot::SOutput& output : snapshot->outputs) {
        output.data = static_cast<uint8_t*>(GetAppHeap(0).AllocateZeroed(kSnapshotImageSize, kSnapshotTag));
        if (output.data == nullptr) {
            g_snapshot = snapshot;
            DestroyBattleSnapshot();
            return false;
        }
    }
    g_snapshot = snapshot;
    return true;
}

void DestroyBattleSnapshot() {
    if (g_snapshot == nullptr) return;
    for (CBattleSnapshot::SOutput& output : g_snapshot->outputs) {
        if (output.data != nullptr) GetAppHeap(0).Free(output.data);
        output.data = nullptr;
    }
    g_snapshot->~CBattleSnapshot();
    GetAppHeap(0).Free(g_snapshot);
    g_snapshot = nullptr;
}

CBattleSnapshot* GetBattleSnapshot() { return g_snapshot; }

uint64_t GetSnapshotSectionSize(uint32_t section, int32_t version) {
    switch (section) {
    case 0: return kSnapshotHeaderSize;
    case 1: {
        const CSaveDataContainer* saves = SaveDataContainer();
        const uint64_t progress = saves != nullptr ? saves->GetCategorySize(2, version) : 0;
        return (progress + 15) & ~uint64_t{15};
    }
    case 2:
    case 3:
    case 4:
    case 5: return kFixedSectionSizes[section - 2];
    default: return 0;
    }
}

bool LayoutBattleSnapshot(CBattleSnapshot& snapshot, int32_t image) {
    if (image != 0 && image != 1) return false;
    snapshot.current = image;
    uint8_t* bytes = snapshot.images[image];
    std::memset(bytes, 0, kSnapshotImageSize);
    uint64_t offset = 0;
    for (uint32_t section = 0; section < kSnapshotSections; ++section) {
        snapshot.sectionOffsets[section] = offset;
        snapshot.sectionSizes[section] = GetSnapshotSectionSize(section, kSaveFormatVersion);
        offset += snapshot.sectionSizes[section];
    }
    WriteI32(bytes + 4, -1);  // no battle kind
    WriteI32(bytes + 8, 2);
    for (uint32_t at = 12; at < 28; at += 4) WriteI32(bytes + at, -1);  // no officers, no costumes
    return true;
}

void CopySnapshotsToOutput(CBattleSnapshot& snapshot) {
    for (int32_t i = 0; i < 2; ++i) {
        CBattleSnapshot::SOutput& output = snapshot.outputs[i];
        if (output.data != nullptr) std::memcpy(output.data, snapshot.images[i], kSnapshotImageSize);
    }
}

bool MarkSnapshotSecondary() {
    if (g_snapshot == nullptr) return false;
    g_snapshot->current = 1;
    return g_snapshot->images[1][0] == 1;
}
