// What the game flow's states use of the systems around them (flow_services.h).

#include "game/flow/states/flow_services.h"

#include "engine/file/game/back_read_queue.h"
#include "game/data/progress/player_progress.h"
#include "game/data/record/system_records.h"
#include "game/data/save/battle_snapshot.h"
#include "game/data/save/save_data_container.h"
#include "game/data/table/excel_data.h"
#include "game/data/table/excel_data_manager.h"
#include "game/online/network_app_state.h"
#include "game/ui/common/screen/ui_scripted_screen.h"
#include "game/ui/ui_manager.h"
#include "game/shared/game_text.h"
#include "platform/os/system/time.h"

#include <cstring>

namespace flow_services {
SFlowProgress g_progress;
CFlowSaveManager g_saves;
SFlowHooks g_hooks;

constexpr int32_t kContentTable = 48;
constexpr uint32_t kContentRowSize = 36;
constexpr uint32_t kContentBits = 416;
constexpr int32_t kOptionBlock = 2;
} // namespace flow_services

void ReadSnapshotHeaderOfficers(const uint8_t* image, SFlowProgress::SSnapshot& snapshot) {
    int32_t values[4] = {-1, -1, -1, -1};
    if (image != nullptr) std::memcpy(values, image + 12, sizeof values);
    snapshot.officers[0] = values[0];
    snapshot.officers[1] = values[1];
    snapshot.costumes[0] = values[2];
    snapshot.costumes[1] = values[3];
}

SFlowProgress& FlowProgress() { return flow_services::g_progress; }
CFlowSaveManager& FlowSaveManager() { return flow_services::g_saves; }
SFlowHooks& FlowHooks() { return flow_services::g_hooks; }

uint8_t* FlowOptions() {
    SOptionSaveData* record = LiveSaveRecord<SOptionSaveData>(flow_services::kOptionBlock);
    return record != nullptr ? record->options : nullptr;
}

float FlowOptionVolume(uint32_t option) {
    const uint8_t* options = FlowOptions();
    if (options == nullptr || option >= sizeof(SOptionSaveData::options)) return 1.0f;
    const uint8_t level = options[option] < 15 ? options[option] : 15;
    return static_cast<float>(level) / 15.0f;
}

void PrepareStartupSave(bool newGame) {
    CSaveDataContainer* container = SaveDataContainer();
    if (container != nullptr) container->StampSaveHeader(true);
    if (newGame) {
        if (CPlayerProgress* progress = PlayerProgress()) {
            progress->optionWord = 0;
            progress->commonWord = 0;
        }
    }
    if (uint8_t* options = FlowOptions()) options[kOptionStartupMark] = 1;
    if (container != nullptr) container->CommitCategory(4);
    if (CBattleSnapshot* snapshot = GetBattleSnapshot()) CopySnapshotsToOutput(*snapshot);
}

bool CFlowSaveManager::StartRequest(int32_t kind, int32_t slot) {
    if (busy != 0 || kind < 0 || kind > kLoadKeyBindings) return false;
    if (kind == kSaveCurrent || kind == kLoadCurrent) slot = currentSlot;
    const bool carryOver = (kind == kReadCarryOverHeader || kind == kLoadCarryOver) && slot == 0;
    if (!carryOver && (slot < 0 || slot > 4)) return false;
    busy = 1;
    ++requests;
    m_kind = kind;
    m_slot = slot;
    m_header = SFlowSlotSummary{};
    m_header.exists = 0;
    switch (kind) {
    case kSave:
    case kSaveCurrent:
        m_result = backend.save != nullptr && backend.save(slot);
        break;
    case kLoadKeyBindings:
        m_result = backend.loadKeyBindings != nullptr && backend.loadKeyBindings();
        break;
    case kReadHeader:
    case kReadCarryOverHeader:
        m_result = backend.readHeader != nullptr && backend.readHeader(slot, carryOver, &m_header);
        break;
    default:
        m_result = backend.load != nullptr && backend.load(slot, carryOver);
        break;
    }
    return true;
}

void CFlowSaveManager::Update() {
    if (busy == 0) return;
    succeeded = m_result ? 1 : 0;
    SFlowProgress& progress = FlowProgress();
    switch (m_kind) {
    case kReadHeader:
    case kReadCarryOverHeader:
        summaries[m_slot] = m_result ? m_header : SFlowSlotSummary{};
        break;
    case kSave:
    case kSaveCurrent:
    case kLoad:
    case kLoadCurrent:
    case kLoadCarryOver:
        if (m_result) {
            progress.live = 1;
            if (m_kind != kLoadCarryOver) currentSlot = m_slot;
        }
        break;
    default:
        break;
    }
    busy = 0;
}

void DeriveContentPacks(uint8_t packs[32]) {
    const SFlowHooks& hooks = FlowHooks();
    if (hooks.contentInstalled == nullptr) return;
    CExcelDataManager* manager = ExcelDataManager();
    const auto* table = manager != nullptr
                            ? dynamic_cast<const CExcelDataBase*>(manager->GetTable(flow_services::kContentTable))
                            : nullptr;
    for (uint32_t bit = 0; bit < flow_services::kContentBits; ++bit) {
        if (!hooks.contentInstalled(bit)) continue;
        // A missing row counts as a zero row.
        const uint8_t* row = table != nullptr && table->GetRowSize() >= flow_services::kContentRowSize
                                 ? table->GetRowBytes(bit)
                                 : nullptr;
        if (row == nullptr) continue;
        const uint32_t base = row[24];
        if (base == 0 || base > 31) continue;
        const uint32_t pack = base + (row[25] != 0 ? 16 : 0);
        if (pack > 31) continue;
        packs[pack] = 1;
    }
}

bool IsFlowBackgroundPartRegistered(const SBackReadHandle& handle) {
    return handle.object != nullptr || handle.function != nullptr;
}

bool StartFlowBackgroundPart(SBackReadHandle* handle, IBackReadBase* object) {
    CBackReadQueue* queue = BackReadQueue();
    if (queue == nullptr) {
        *handle = SBackReadHandle{};
        object->ExecuteBackRead();
        return true;
    }
    queue->AddRequest(handle, nullptr, object, nullptr);
    return false;
}

bool PollFlowBackgroundPart(SBackReadHandle* handle) {
    CBackReadQueue* queue = BackReadQueue();
    if (queue == nullptr || !IsFlowBackgroundPartRegistered(*handle)) return true;
    if (!queue->IsRequestDone(handle)) return false;
    queue->CancelRequest(handle);  // clears the handle
    return true;
}

CUIBase* CreateFlowScreen(uint32_t slot) {
    if (slot >= CUIManager::kScreenSlotCount) return nullptr;
    CUIManager* manager = GetUIManager();
    if (manager != nullptr && manager->objectCache != nullptr) return manager->CreateScreen(slot);
    return CreateUIScreenById(static_cast<uint32_t>(CUIManager::kScreenIds[slot]));
}

void ReleaseFlowScreen(CUIBase* screen) {
    if (screen == nullptr) return;
    if (CUIManager* manager = GetUIManager()) {
        for (uint32_t slot = 0; slot < CUIManager::kScreenSlotCount; ++slot) {
            if (manager->Screen(slot) == screen) {
                manager->ReleaseScreen(slot);
                return;
            }
        }
    }
    ReleaseUIScreen(screen);
}

const char* FlowText(int32_t table, int32_t row) {
    const int32_t lastId = table == 93 ? 149 : 399;
    return GetTableText(table, lastId, &row);
}

uint8_t& StartupExited() { return g_networkAppState.startupDone; }

void DropFlowBackgroundPart(SBackReadHandle* handle) {
    CBackReadQueue* queue = BackReadQueue();
    if (queue == nullptr || !IsFlowBackgroundPartRegistered(*handle)) {
        *handle = SBackReadHandle{};
        return;
    }
    SBackReadHandle copy = *handle;
    queue->CancelRequest(&copy);  // frees a queued or finished request
    // A running request keeps its slot: its loader must end before the object goes away.
    while (queue->IsRequestPending(handle) && !queue->IsRequestDone(handle)) {
        queue->Update();
        platform::os::Sleep(0);
    }
    queue->CancelRequest(handle);
}
