// Downloadable-content data files (dlc_data.h).

#include "engine/file/archive/dlc_data.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/game/file_reader.h"
#include "engine/file/game/game_services.h"

#include <atomic>
#include <cstdio>
#include <cstring>

// Content indices in the order the store lists the packs; item numbers are the local store's
// identifiers of each pack.
const SDlcItemRow kDlcItemRows[kDlcItemRowCount] = {
    {2, 700001},   {3, 700002},   {0, 700003},   {1, 700004},   {224, 700005}, {225, 700006}, {65, 700007},
    {66, 700008},  {67, 700009},  {68, 700010},  {69, 700011},  {70, 700012},  {100, 700013}, {101, 700014},
    {102, 700015}, {103, 700016}, {104, 700017}, {160, 700018}, {161, 700019}, {162, 700020}, {163, 700021},
    {164, 700022}, {165, 700023}, {6, 700024},   {7, 700025},   {8, 700026},   {9, 700027},   {10, 700028},
};

namespace {

std::atomic<DlcFixDataParser> g_dlcFixDataParser{nullptr};

void SetDlcContentBit(uint64_t* bitmap, int32_t index, bool value) {
    if (index < 0 || index >= kDlcContentIndexLimit) return;
    const uint64_t bit = uint64_t{1} << (index % 64);
    if (value) {
        bitmap[index / 64] |= bit;
    } else {
        bitmap[index / 64] &= ~bit;
    }
}

} // namespace

void SetDlcFixDataParser(DlcFixDataParser parser) { g_dlcFixDataParser.store(parser); }

void BuildDlcFixDataName(uint32_t itemNumber, char* out, int capacity) {
    std::snprintf(out, static_cast<size_t>(capacity), "./dlc_data/dlcfixdata_%6u.bin", itemNumber);
}

void ScanDownloadableContent(uint8_t* availability, uint64_t* bitmap) {
    std::memset(availability, 255, kDlcEntryCount);
    jxgl::IMemoryAllocator* heap = GameFileDataHeap();
    void* buffer = heap != nullptr ? heap->Allocate(kDlcScanBufferSize, kGameAllocTag) : nullptr;
    if (buffer == nullptr) return;
    for (const SDlcItemRow& row : kDlcItemRows) {
        char name[CFileReader::kPathCapacity];
        BuildDlcFixDataName(row.itemNumber, name, sizeof name);
        CFileReader reader(name);
        const uint64_t size = reader.GetFileSize();
        if (size >= 1 && size < kDlcScanBufferSize && reader.ReadWhole(buffer)) {
            SetDlcContentBit(bitmap, row.contentIndex, true);
        }
        reader.Close();
    }
    heap->Free(buffer);
}

bool ReadDownloadableContentFixData(int32_t contentIndex, void* output) {
    jxgl::IMemoryAllocator* heap = GameFileDataHeap();
    auto* buffer = heap != nullptr ? static_cast<uint8_t*>(heap->Allocate(kDlcFixDataBufferSize, kGameAllocTag))
                                   : nullptr;
    if (buffer == nullptr) return false;
    bool result = false;
    for (const SDlcItemRow& row : kDlcItemRows) {
        if (row.contentIndex != contentIndex) continue;
        char name[CFileReader::kPathCapacity];
        BuildDlcFixDataName(row.itemNumber, name, sizeof name);
        CFileReader reader(name);
        const uint64_t size = reader.GetFileSize();
        if (size < 1 || size >= kDlcFixDataBufferSize || !reader.ReadWhole(buffer)) {
            result = false;
            break;
        }
        result = true;
        const DlcFixDataParser parser = g_dlcFixDataParser.load();
        if (output != nullptr && parser != nullptr) {
            reader.SetPackedFile(true);
            result = parser(reader, buffer, size, contentIndex, output);
        }
        reader.Close();
    }
    heap->Free(buffer);
    return result;
}

void CDownloadableContentManager::Refresh(void* output) {
    ScanDownloadableContent(m_availability, m_bitmap);
    for (int32_t index = 0; index < kDlcContentIndexLimit; ++index) {
        if (!HasContent(index)) continue;
        if (!ReadDownloadableContentFixData(index, output)) SetDlcContentBit(m_bitmap, index, false);
    }
}

bool CDownloadableContentManager::HasContent(int32_t index) const {
    if (index < 0 || index >= kDlcContentIndexLimit) return false;
    return (m_bitmap[index / 64] >> (index % 64) & 1) != 0;
}
