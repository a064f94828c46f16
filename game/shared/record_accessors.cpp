// Game record accessors (see record_accessors.h).

#include "game/shared/record_accessors.h"

#include "game/data/progress/player_progress.h"
#include "game/data/save/save_data_container.h"
#include "game/data/table/excel_data.h"
#include "game/data/table/excel_data_manager.h"
#include "game/memory/app_memory_allocator.h"
#include "game/shared/checked_ids.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace record_accessors {

/// The default row: zero bytes, as long as any row the accessors read.
alignas(16) constexpr uint8_t kDefaultRow[256] = {};

template <class T>
T ReadField(const SRowHandle* row, uint32_t offset) {
    T value{};
    if (row != nullptr && row->row != nullptr && offset + sizeof(T) <= row->rowBytes) {
        std::memcpy(&value, row->row + offset, sizeof(T));
    }
    return value;
}

} // namespace record_accessors

using namespace record_accessors;

SRowHandle GetTableRow(int32_t tableId, uint32_t index) {
    SRowHandle handle{kDefaultRow, index, sizeof kDefaultRow};
    CExcelDataManager* manager = ExcelDataManager();
    const auto* table = manager != nullptr ? dynamic_cast<const CExcelDataBase*>(manager->GetTable(tableId)) : nullptr;
    if (table == nullptr) return handle;
    if (const uint8_t* row = table->GetRowBytes(index)) {
        handle.row = row;
        handle.rowBytes = table->GetRowSize();
    }
    return handle;
}

uint16_t GetRowU16At0(const SRowHandle* row) { return ReadField<uint16_t>(row, 0); }
uint16_t GetRowU16At2(const SRowHandle* row) { return ReadField<uint16_t>(row, 2); }
uint16_t GetRowU16At4(const SRowHandle* row) { return ReadField<uint16_t>(row, 4); }

uint16_t GetRowValueCapped4000(const SRowHandle* row) {
    const uint16_t value = ReadField<uint16_t>(row, 4);
    return value > 4000 ? 4000 : value;
}

uint16_t GetRowValueCapped600(const SRowHandle* row) {
    const uint16_t value = ReadField<uint16_t>(row, 10);
    return value > 600 ? 600 : value;
}

int32_t GetRowIdBelow300(const SRowHandle* row) {
    if (row == nullptr || row->row == nullptr) return -1;
    return ClampId300(ReadField<int16_t>(row, 4));
}

int32_t GetRowCharaId(const SRowHandle* row) {
    const int32_t id = ReadField<int8_t>(row, 46);
    return IsCharaIdInRange(id) ? id : -1;
}

int32_t GetOfficerNameIdFromProgress(int32_t officer) {
    const CPlayerProgress* progress = PlayerProgress();
    if (progress == nullptr || ClampCharacterId(officer) < 0) return -1;
    return ClampIdTo(progress->officerName[officer], kMaxNameId);
}

namespace record_accessors {

/// The valid-range test of the accessors: 0..bound (a negative value compares as a huge one).
bool InRange(int32_t value, uint32_t bound) { return static_cast<uint32_t>(value) <= bound; }

/// Item `index` of `view` (the default item past the count, for a negative index, a missing
/// entry or without a view).
template <class T>
SProgressItem ItemOf(const CRecordView<T>* view, int32_t index) {
    SProgressItem item;
    item.entry = SRowHandle{kDefaultRow, static_cast<uint32_t>(index), sizeof kDefaultRow};
    if (view == nullptr || index < 0 || static_cast<uint64_t>(index) >= view->GetCount()) return item;
    const RecordRef<T>& ref = view->Entry(static_cast<uint64_t>(index));
    if (ref.record == nullptr) return item;
    item.entry.row = reinterpret_cast<const uint8_t*>(ref.record);
    item.entry.rowBytes = sizeof(T);
    item.kind = ref.index;
    item.empty = false;
    return item;
}

int32_t OfficerCharacterId(const SRowHandle& entry) { return ReadField<int16_t>(&entry, kOfficerCharacterIdByte); }

} // namespace record_accessors

SProgressItem GetOfficerItem(int32_t officer) {
    const CPlayerProgress* progress = PlayerProgress();
    return ItemOf(progress != nullptr ? &progress->unitTypes : nullptr, officer);
}

bool IsEntryGenericCharacter(const SRowHandle* entry) {
    if (entry == nullptr) return false;
    const int32_t id = OfficerCharacterId(*entry);
    return id >= 100 && InRange(id, 1699);
}

bool IsOfficerCharacterValid(int32_t officer) { return InRange(OfficerCharacterId(GetOfficerItem(officer).entry), 1699); }

bool IsOfficerGenericCharacter(int32_t officer) {
    const SProgressItem item = GetOfficerItem(officer);
    return IsEntryGenericCharacter(&item.entry);
}

bool IsOfficerUniqueCharacter(int32_t officer) { return InRange(OfficerCharacterId(GetOfficerItem(officer).entry), 99); }

bool IsOfficerSpecialUnique(int32_t officer) {
    const SProgressItem item = GetOfficerItem(officer);
    const bool special = item.kind == kSpecialOfficerKinds[0] || item.kind == kSpecialOfficerKinds[1];
    return special && InRange(OfficerCharacterId(item.entry), 99);
}

int32_t GetOfficerSecondValue(int32_t officer) {
    if (!InRange(officer, 2117)) return -1;
    const SProgressItem item = GetOfficerItem(officer);
    const int32_t value = ReadField<int16_t>(&item.entry, kOfficerSecondValueByte);
    return InRange(value, 1999) ? value : -1;
}

bool IsOfficerThirdValue200(int32_t officer) {
    const SProgressItem item = GetOfficerItem(officer);
    return ClampId300(ReadField<int16_t>(&item.entry, kOfficerThirdValueByte)) == 200;
}

bool IsOfficerFourthValueValid(int32_t officer) {
    const SProgressItem item = GetOfficerItem(officer);
    return InRange(ReadField<int8_t>(&item.entry, kOfficerFourthValueByte), 49);
}

int32_t GetWeaponEntryType(int32_t index) {
    const CPlayerProgress* progress = PlayerProgress();
    const SProgressItem item = ItemOf(progress != nullptr ? &progress->weapons : nullptr, index);
    const int32_t weapon = item.empty ? -1 : ClampId300(ReadField<int16_t>(&item.entry, offsetof(SHaveWeaponSaveData, weaponId)));
    // An invalid weapon id reads the Weapon table's default row.
    const SRowHandle row = GetTableRow(kWeaponTable, static_cast<uint32_t>(weapon));
    const int32_t type = ReadField<int8_t>(&row, kWeaponTypeByte);
    return InRange(type, 59) ? type : -1;
}

int32_t GetHeldWeaponType(const int32_t* heldIndex) { return GetWeaponEntryType(heldIndex != nullptr ? *heldIndex : 0); }

uint32_t GetThirdListValue(int32_t index) {
    const CPlayerProgress* progress = PlayerProgress();
    const SProgressItem item = ItemOf(progress != nullptr ? &progress->officers : nullptr, index);
    // The experience is the record's first member.
    return item.empty ? 0 : ReadField<uint32_t>(&item.entry, 0);
}

SSaveRecordRef* GetSaveBlock3Record(SSaveRecordRef* out, int32_t index) {
    if (out == nullptr) return nullptr;
    out->record = index >= 0 ? LiveSaveRecord<void>(3, static_cast<uint64_t>(index)) : nullptr;
    out->index = index;
    return out;
}

void ResetRecordFlags(SFlaggedRecord* record) {
    if (record == nullptr) return;
    record->third = -1;
    record->second = 0;
    record->flags = (record->flags & 0xFFFFE002u) | 0x2u;
}

void InitCharacterModelSubrecord(SCharacterModelSubrecord* record) {
    if (record == nullptr) return;
    std::memset(record->lanes, 0, sizeof record->lanes);
    std::memset(record->run, 0, sizeof record->run);
    float* weight = record->weights;
    for (uint32_t run = 0; run < kCharacterModelWeightRuns; ++run) {
        if (run != 0) weight = std::fill_n(weight, 7, 0.0f);
        weight = std::fill_n(weight, 5, 1.0f);
    }
    for (float* vector : record->vectors) vector[3] = 0.0f;
}

void* AllocateFromAppHeap(uint64_t size, const SAllocTag& tag) { return GetAppHeap(0).Allocate(size, tag); }

int FormatToBuffer(char* buffer, size_t size, const char* format, ...) {
    if (buffer == nullptr || size == 0 || format == nullptr) return -1;
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    if (written < 0 || static_cast<size_t>(written) >= size) {
        buffer[0] = '\0';
        return -1;
    }
    return written;
}
