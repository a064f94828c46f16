// The save manager's storage backend (flow_save_storage.h).

#include "game/flow/states/flow_save_storage.h"

#include "engine/file/save/storage_process.h"
#include "game/data/save/save_data_container.h"
#include "game/flow/states/flow_services.h"
#include "platform/os/time.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace flow_save_storage {

using namespace ConnectedStorageManager;

/// The battle snapshots written beside the image (the battle keeps the real ones).
std::vector<uint8_t>& Snapshot(uint32_t which) {
    static std::vector<uint8_t> snapshots[2];
    std::vector<uint8_t>& snapshot = snapshots[which & 1];
    if (snapshot.size() != kBattleSnapshotSize) snapshot.assign(kBattleSnapshotSize, 0);
    return snapshot;
}

void NameSlot(SStorageRequest& request, int32_t slot) {
    char name[32];
    std::snprintf(name, sizeof name, "SAVEDATA%02d.BIN", slot);
    uint32_t i = 0;
    for (; name[i] != '\0'; ++i) request.fileName[i] = static_cast<char16_t>(name[i]);
    request.fileName[i] = u'\0';
    request.slot = slot;
}

/// Runs a storage process to its end (the storage worker's job, or at once without one).
int32_t Run(IStorageProcess& process) {
    process.Begin();
    if (!process.ProceedMain()) {
        process.End();
        return kStorageResultSaveFailed;
    }
    while (!process.IsFinished()) platform::os::Sleep(0);
    const int32_t result = process.GetResult();
    process.End();
    return result;
}

bool Save(int32_t slot) {
    CSaveDataContainer* container = SaveDataContainer();
    if (container == nullptr || container->GetImage() == nullptr) return false;
    container->StampSaveHeader(true);
    container->CommitCategory(4);
    if (!container->Serialize(kSaveRequestSave)) return false;
    SStorageRequest request;
    request.kind = 0;
    NameSlot(request, slot);
    request.saveImage = {container->GetImage(), container->GetSerializedSize()};
    request.battleSnapshotA = {Snapshot(0).data(), kBattleSnapshotSize};
    request.battleSnapshotB = {Snapshot(1).data(), kBattleSnapshotSize};
    CStorageProcessSave process(&request);
    return Run(process) == kStorageResultSuccess;
}

/// Loads slot `slot` into `image` (its size is the image size expected).
int32_t LoadInto(int32_t slot, uint8_t* image, uint64_t size) {
    SStorageRequest request;
    request.kind = 0;
    NameSlot(request, slot);
    request.saveImage = {image, size};
    request.battleSnapshotA = {Snapshot(0).data(), kBattleSnapshotSize};
    request.battleSnapshotB = {Snapshot(1).data(), kBattleSnapshotSize};
    CStorageProcessLoad process(&request);
    return Run(process);
}

bool Load(int32_t slot, bool carryOver) {
    CSaveDataContainer* container = SaveDataContainer();
    if (carryOver || container == nullptr || container->GetImage() == nullptr) return false;
    const uint64_t size = container->GetSerializedSize();
    if (LoadInto(slot, container->GetImage(), size) != kStorageResultSuccess) return false;
    container->SetImageSize(size);
    return container->Serialize(kSaveRequestLoad);
}

bool ReadHeader(int32_t slot, bool carryOver, SFlowSlotSummary* out) {
    CSaveDataContainer* container = SaveDataContainer();
    if (carryOver || container == nullptr) return false;
    std::vector<uint8_t> image(container->GetSerializedSize());
    const int32_t result = LoadInto(slot, image.data(), image.size());
    if (result == kStorageResultNoSave) return false;
    *out = SFlowSlotSummary{};
    if (result != kStorageResultSuccess || image.size() < 4) {
        out->damaged = 1;
        return true;
    }
    out->exists = 1;
    std::memcpy(&out->version, image.data(), sizeof out->version);
    std::error_code error;
    char name[32];
    std::snprintf(name, sizeof name, "SAVEDATA%02d.BIN", slot);
    const auto written = std::filesystem::last_write_time(SaveDataFolder() / name, error);
    if (!error) {
        const auto ticks = written.time_since_epoch().count();
        out->stamp = ticks > 0 ? static_cast<uint64_t>(ticks) : 0;
    }
    return true;
}

bool LoadKeyBindings() {
    SStorageRequest request;
    request.kind = 0;
    CStorageProcessLoadInputMapping process(&request);
    return Run(process) == kStorageResultSuccess;
}

} // namespace flow_save_storage

void InstallStorageSaveBackend() {
    SFlowSaveBackend& backend = FlowSaveManager().backend;
    backend.save = &flow_save_storage::Save;
    backend.load = &flow_save_storage::Load;
    backend.readHeader = &flow_save_storage::ReadHeader;
    backend.loadKeyBindings = &flow_save_storage::LoadKeyBindings;
}
