// Game record accessors (see record_accessors.h).

#include "game/shared/record_accessors.h"

#include "game/data/progress/player_progress.h"
#include "game/data/table/excel_data.h"
#include "game/data/table/excel_data_manager.h"
#include "game/shared/checked_ids.h"

#include <cstdarg>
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

void ResetRecordFlags(SFlaggedRecord* record) {
    if (record == nullptr) return;
    record->third = -1;
    record->second = 0;
    record->flags = (record->flags & 0xFFFFE002u) | 0x2u;
}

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
