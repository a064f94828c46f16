// The save container: construction of the blocks, the categories, the image writer and the
// checked image reader, and the header stamp (see save_data_container.h).

#include "game/data/save/save_data_container.h"

#include "game/data/save/play_timer.h"
#include "game/data/save/save_slot_summary.h"
#include "platform/base/local_time.h"

#include <cstring>

namespace {

CSaveDataContainer* g_container = nullptr;
// Categories in image order.
constexpr int32_t kImageCategories[4] = {4, 1, 2, 3};
constexpr uint32_t kPlayTimeCap = 3599999;

} // namespace

CSaveDataContainer::~CSaveDataContainer() {
    if (m_image != nullptr) GetAppHeap(0).Free(m_image);
    m_image = nullptr;
    for (int32_t i = kSaveBlockSlots; i-- > 0;) {
        delete m_entries[i].block;
        m_entries[i] = SEntry{};
    }
}

bool CSaveDataContainer::Construct(const SaveBlockCreateFunc* registry) {
    for (const SSaveBlockTableRow& row : kSaveBlockTable) {
        ISaveData* block = nullptr;
        if (row.blockId > 0 && row.blockId <= kSaveBlockCount && registry[row.blockId] != nullptr) {
            block = registry[row.blockId](row.liveCount, row.copyCount, row.copies1To3, row.copies4And5);
        }
        if (block == nullptr) return false;
        m_entries[row.blockId] = SEntry{block, row.value, row.blockId};
    }
    return AllocateBuffer();
}

void CSaveDataContainer::CommitCategory(int32_t category) {
    for (const SEntry& entry : m_entries) {
        if (entry.block != nullptr && entry.block->HasCategory(category)) entry.block->CommitToCategory(category);
    }
}

void CSaveDataContainer::RestoreCategory(int32_t category) {
    for (const SEntry& entry : m_entries) {
        if (entry.block != nullptr && entry.block->HasCategory(category)) entry.block->RestoreFromCategory(category);
    }
}

void CSaveDataContainer::CommitOptionsToAllCategories() {
    for (int32_t id : {2, 3}) {
        ISaveData* block = GetBlock(id);
        if (block == nullptr) continue;
        for (int32_t category = 1; category <= 4; ++category) block->CommitToCategory(category);
    }
}

uint64_t CSaveDataContainer::GetCategorySize(int32_t category, int32_t version) const {
    uint64_t size = 0;
    for (const SEntry& entry : m_entries) {
        if (entry.block != nullptr) size += entry.block->GetSectionSize(category, version);
    }
    return size;
}

uint64_t CSaveDataContainer::GetSerializedSize(int32_t version) const {
    uint64_t size = 4;
    for (int32_t category : kImageCategories) size += GetCategorySize(category, version);
    return size;
}

bool CSaveDataContainer::AllocateBuffer() {
    m_serializedSize = GetSerializedSize(kSaveFormatVersion);
    for (const SEntry& entry : m_entries) {
        if (entry.block != nullptr && !entry.block->MakeScratch()) return false;
    }
    if (m_image != nullptr) GetAppHeap(0).Free(m_image);
    m_image = static_cast<uint8_t*>(GetAppHeap(0).Allocate(m_serializedSize, SAllocTag{kGameRequester, 0, nullptr}));
    m_capacity = m_image != nullptr ? m_serializedSize : 0;
    m_imageSize = m_capacity;
    return m_image != nullptr;
}

bool CSaveDataContainer::SerializeCategory(int32_t category, SByteStream& stream) {
    if (category > 5) return false;
    for (const SEntry& entry : m_entries) {
        if (entry.block == nullptr || !entry.block->HasCategory(category)) continue;
        if (!entry.block->SerializeCategory(category, stream)) return false;
    }
    return true;
}

bool CSaveDataContainer::Serialize(int32_t requestKind) {
    if (m_image == nullptr) return false;
    if (requestKind == 1 || requestKind == 3 || requestKind == 4) return ReadImage();
    if (requestKind != 0 && requestKind != 2) return false;

    SByteStream stream = MakeByteStream(m_image, uint32_t(m_serializedSize), kSaveFormatVersion, kStreamWrite);
    std::memset(m_image, 0, m_serializedSize);
    m_formatVersion = kSaveFormatVersion;
    const uint32_t version = m_formatVersion;
    if (WriteStreamBytesOrdered(stream, &version, 4) != 4) return false;
    for (int32_t category : kImageCategories) {
        if (!SerializeCategory(category, stream)) return false;
    }
    return true;
}

bool CSaveDataContainer::ReadImage() {
    if (m_imageSize < 4) return false;
    SByteStream stream = MakeByteStream(m_image, uint32_t(m_imageSize), 0, kStreamRead);
    int32_t version = 0;
    ReadStreamBytesOrdered(stream, &version, 4);
    if (version < 0) return false;
    // The image must hold everything its version stores before anything is read.
    if (GetSerializedSize(version) > m_imageSize) return false;
    stream.version = version;
    for (int32_t category : kImageCategories) {
        for (const SEntry& entry : m_entries) {
            if (entry.block == nullptr || !entry.block->HasCategory(category)) continue;
            if (!entry.block->ReadCategoryToScratch(category, stream)) return false;
        }
    }
    for (int32_t category : kImageCategories) {
        for (const SEntry& entry : m_entries) {
            if (entry.block != nullptr && entry.block->HasCategory(category)) entry.block->AcceptScratch(category);
        }
    }
    m_formatVersion = uint32_t(version);
    for (int32_t category : kImageCategories) RestoreCategory(category);
    return true;
}

void CSaveDataContainer::StampSaveHeader(bool updatePlayTime) {
    auto* common = GetBlock(4) != nullptr ? static_cast<SCommonSaveData*>(GetBlock(4)->GetLiveRecord(0)) : nullptr;
    auto* header = GetBlock(1) != nullptr ? static_cast<SHeaderSaveData*>(GetBlock(1)->GetLiveRecord(0)) : nullptr;
    auto* option = GetBlock(2) != nullptr ? static_cast<SOptionSaveData*>(GetBlock(2)->GetLiveRecord(0)) : nullptr;
    if (common != nullptr && updatePlayTime) {
        SPlayTimer& timer = GetPlayTimer();
        auto addSince = [&](uint32_t mark) {
            const uint32_t now = PlayTimerNow();
            const uint64_t total = uint64_t{common->playTime} + (now >= mark ? now - mark : 0);
            common->playTime = total > kPlayTimeCap ? kPlayTimeCap : uint32_t(total);
        };
        addSince(timer.firstMark);
        const uint32_t secondMark = timer.secondMark;
        const bool secondCounts = timer.secondActive != 0 && timer.suspended == 0;
        const uint32_t now = ResetPlayTimerMarks();
        if (secondCounts) {
            addSince(secondMark);
            timer.secondMark = now;
        }
        timer.suspended = 0;
    }
    if (common != nullptr) {
        uint64_t fileTime = 0;
        if (platform::GetLocalFileTime(&fileTime)) common->saveTime = fileTime;
    }
    const SSaveSlotSummary summary = BuildSaveSlotSummary(true, false);
    if (header == nullptr) return;
    if (common != nullptr) {
        header->playTime = common->playTime > kPlayTimeCap ? kPlayTimeCap : common->playTime;
        header->saveTime = common->saveTime;
    }
    header->battleKind = (summary.battleKind >= 0 && summary.battleKind <= 2) ? int8_t(summary.battleKind) : int8_t(-1);
    header->routeAScenario = summary.routeAScenario;
    header->routeBScenario = summary.routeBScenario;
    header->routeACleared = summary.routeACleared;
    header->routeBCleared = summary.routeBCleared;
    header->shownScenario = summary.shownScenario;
    header->inBattle = summary.inBattle;
    header->player1Officer = summary.player1Officer;
    header->player1CostumeRow = summary.player1CostumeRow;
    header->player2Officer = summary.player2Officer;
    header->player2CostumeRow = summary.player2CostumeRow;
    header->formatVersion = kSaveFormatVersion;
    if (option != nullptr && option->options[10] <= 1) header->savedOption10 = option->options[10];
    header->commonFlag = summary.commonFlag;
}

CSaveDataContainer* SaveDataContainer() { return g_container; }

bool CreateSaveDataContainer() {
    if (g_container != nullptr) return true;
    auto* container = new CSaveDataContainer;
    if (container == nullptr) return false;
    container->Construct();
    g_container = container;
    return true;
}

void DestroySaveDataContainer() {
    delete g_container;
    g_container = nullptr;
}
