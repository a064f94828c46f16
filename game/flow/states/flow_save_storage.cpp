// The save manager's storage backend (flow_save_storage.h).

#include "game/flow/states/flow_save_storage.h"

#include "engine/file/save/storage_process.h"
#include "game/data/record/save_stream.h"
#include "game/data/record/system_records.h"
#include "game/data/save/battle_snapshot.h"
#include "game/data/save/save_data_container.h"
#include "game/flow/states/flow_services.h"
#include "platform/os/system/time.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace flow_save_storage {

using namespace ConnectedStorageManager;

/// Header of the oldest image that stores the save time, and the newest layout this program reads.
constexpr int32_t kFirstVersionWithSaveTime = 24;
constexpr int32_t kNewestLayout = 39;
constexpr uint8_t kLoadModeNone = 2;
constexpr int32_t kSavedCategory = 4, kInBattleCategory = 2;

/// Snapshot buffer `which` (0 or 1): the battle snapshot object's output buffer, or a zeroed
/// stand-in of the same size while the object does not exist.
uint8_t* SnapshotBuffer(uint32_t which) {
    CBattleSnapshot* snapshot = GetBattleSnapshot();
    if (snapshot != nullptr && snapshot->outputs[which & 1].data != nullptr) return snapshot->outputs[which & 1].data;
    static std::vector<uint8_t> standIns[2];
    std::vector<uint8_t>& standIn = standIns[which & 1];
    if (standIn.size() != kBattleSnapshotSize) standIn.assign(kBattleSnapshotSize, 0);
    return standIn.data();
}

/// Names the file of slot 0..4, or the carry-over save (read with slot 0's keys).
void NameFile(SStorageRequest& request, int32_t slot, bool carryOver) {
    char name[32];
    if (carryOver) {
        std::snprintf(name, sizeof name, "%s", kCarryOverSaveName);
        slot = 0;
    } else {
        std::snprintf(name, sizeof name, "SAVEDATA%02d.BIN", slot);
    }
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
    if (!container->Serialize(kSaveRequestSave)) return false;
    // Every save carries both battle snapshot images behind the save image.
    if (CBattleSnapshot* snapshot = GetBattleSnapshot()) CopySnapshotsToOutput(*snapshot);
    SStorageRequest request;
    request.kind = 0;
    NameFile(request, slot, false);
    request.saveImage = {container->GetImage(), container->GetSerializedSize()};
    request.battleSnapshotA = {SnapshotBuffer(0), kBattleSnapshotSize};
    request.battleSnapshotB = {SnapshotBuffer(1), kBattleSnapshotSize};
    CStorageProcessSave process(&request);
    return Run(process) == kStorageResultSuccess;
}

/// Loads a file into `image` (its size is the image size expected) and the snapshot buffers
/// `snapshotA` / `snapshotB`.
int32_t LoadInto(int32_t slot, bool carryOver, uint8_t* image, uint64_t size, uint8_t* snapshotA, uint8_t* snapshotB) {
    SStorageRequest request;
    request.kind = 0;
    NameFile(request, slot, carryOver);
    request.saveImage = {image, size};
    request.battleSnapshotA = {snapshotA, kBattleSnapshotSize};
    request.battleSnapshotB = {snapshotB, kBattleSnapshotSize};
    CStorageProcessLoad process(&request);
    return Run(process);
}

bool Load(int32_t slot, bool carryOver) {
    CSaveDataContainer* container = SaveDataContainer();
    if (container == nullptr || container->GetImage() == nullptr) return false;
    const uint64_t size = container->GetSerializedSize();
    // The snapshots land in scratch buffers first: a load that fails changes nothing.
    std::vector<uint8_t> snapshots(2 * kBattleSnapshotSize);
    uint8_t* snapshotA = snapshots.data();
    uint8_t* snapshotB = snapshots.data() + kBattleSnapshotSize;
    if (LoadInto(slot, carryOver, container->GetImage(), size, snapshotA, snapshotB) != kStorageResultSuccess) {
        return false;
    }
    container->SetImageSize(size);
    if (!container->Serialize(kSaveRequestLoad)) return false;
    std::memcpy(SnapshotBuffer(0), snapshotA, kBattleSnapshotSize);
    std::memcpy(SnapshotBuffer(1), snapshotB, kBattleSnapshotSize);
    if (CBattleSnapshot* snapshot = GetBattleSnapshot()) {
        std::memcpy(snapshot->images[0], snapshotA, kBattleSnapshotSize);
        std::memcpy(snapshot->images[1], snapshotB, kBattleSnapshotSize);
        snapshot->current = 1;
    }
    // The resume panel shows the suspended battle's officers from the second image's header.
    ReadSnapshotHeaderOfficers(snapshotB, FlowProgress().snapshot);
    // The progress the save was made with goes live: the in-battle copy when the second
    // snapshot holds a battle, else the copy every save commits.
    container->RestoreCategory(snapshotB[0] == 1 ? kInBattleCategory : kSavedCategory);
    return true;
}

bool ReadHeader(int32_t slot, bool carryOver, SFlowSlotSummary* out) {
    CSaveDataContainer* container = SaveDataContainer();
    if (container == nullptr) return false;
    std::vector<uint8_t> image(container->GetSerializedSize());
    std::vector<uint8_t> snapshots(2 * kBattleSnapshotSize);
    const int32_t result = LoadInto(slot, carryOver, image.data(), image.size(), snapshots.data(),
                                    snapshots.data() + kBattleSnapshotSize);
    if (result == kStorageResultNoSave) return false;
    *out = SFlowSlotSummary{};
    if (result != kStorageResultSuccess || image.size() < 4) {
        out->damaged = 1;
        return true;
    }
    std::memcpy(&out->version, image.data(), sizeof out->version);
    // The header record opens category 4, right behind the version word; later versions keep
    // the newest layout this program knows.
    const int32_t version = out->version > uint32_t(kNewestLayout) ? kNewestLayout : int32_t(out->version);
    SHeaderSaveData header;
    SByteStream stream = MakeByteStream(image.data() + 4, uint32_t(image.size() - 4), version, kStreamRead);
    if (!SerializeRecord(stream, header)) {
        out->damaged = 1;
        return true;
    }
    out->exists = 1;
    out->stamp = version >= kFirstVersionWithSaveTime ? header.saveTime : 0;
    out->loadMode = header.savedOption10 < kLoadModeNone ? header.savedOption10 : kLoadModeNone;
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
