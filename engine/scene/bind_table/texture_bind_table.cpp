// Texture bind table loads (binary and CSV), the key lookup, and the loaded-data accessors.

#include "engine/scene/bind_table/texture_bind_table.h"

#include "engine/core/database/data_file_types.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/type_info.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/file/stream/input_stream.h"
#include "engine/scene/bind_table/csv_rows.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace quon {

namespace texture_bind_table_detail {

constexpr jxgl::SAllocTag kTableTag{12393, 0, nullptr};
constexpr std::uint32_t kStaticTextureHash = 0xFF7DBFD4u;

using Pair = std::pair<std::uint32_t, std::uint32_t>;

// One block: the head, then keys, then values; sorted by key, equal keys by value.
STextureBindTable* BuildTable(std::vector<Pair>& pairs, jxgl::IMemoryAllocator* allocator) {
    std::sort(pairs.begin(), pairs.end());
    const std::uint64_t bytes = sizeof(STextureBindTable) + pairs.size() * 8;
    void* memory = allocator != nullptr ? allocator->Allocate(bytes, kTableTag) : nullptr;
    if (memory == nullptr) return nullptr;
    auto* table = new (memory) STextureBindTable;
    auto* keys = reinterpret_cast<std::uint32_t*>(table + 1);
    std::uint32_t* values = keys + pairs.size();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        keys[i] = pairs[i].first;
        values[i] = pairs[i].second;
    }
    table->index = SSortedIndex{values, keys, static_cast<std::uint32_t>(pairs.size())};
    return table;
}

} // namespace texture_bind_table_detail

STextureBindTable* LoadTextureBindTableBinary(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator) {
    using namespace texture_bind_table_detail;
    std::vector<Pair> pairs;
    std::uint8_t record[8];
    // Records are read one at a time, so a forged length never sizes a buffer.
    while (stream.ReadBytes(record, 0, 8) == 8) {
        std::uint32_t key, value;
        std::memcpy(&key, record, 4);
        std::memcpy(&value, record + 4, 4);
        pairs.emplace_back(key, value);
    }
    return BuildTable(pairs, allocator);
}

STextureBindTable* LoadTextureBindTableCsv(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator) {
    using namespace texture_bind_table_detail;
    SCsvFileData* text = CreateCsvFileData(stream, allocator);
    if (text == nullptr) return nullptr;
    std::vector<Pair> pairs;
    SCsvCursor cursor;
    SCsvCursor::Init(&cursor, text);
    std::string_view first;
    std::uint32_t row = 0xFFFFFFFFu;
    bool rowTaken = false;
    while (cursor.position != nullptr) {
        const std::string_view cell(cursor.position, cursor.length);
        if (cursor.row != row) {
            row = cursor.row;
            rowTaken = false;
            first = cursor.column == 0 ? cell : std::string_view();
        } else if (cursor.column == 1 && !rowTaken && !first.empty() && first.front() != ';') {
            pairs.emplace_back(static_cast<std::uint32_t>(ParseCsvNumber(first)), TypePathHash(cell.substr(0, cell.find('\0'))));
            rowTaken = true;
        }
        if (!AdvanceCsvField(&cursor)) break;
    }
    STextureBindTable* table = BuildTable(pairs, allocator);
    if (table == nullptr) {
        ReleaseDataFile(text, allocator);
        return nullptr;
    }
    table->csvText = text;
    return table;
}

void ReleaseTextureBindTable(STextureBindTable* table, jxgl::IMemoryAllocator* allocator) {
    if (table == nullptr || allocator == nullptr) return;
    if (table->csvText != nullptr) ReleaseDataFile(table->csvText, allocator);
    table->~STextureBindTable();
    allocator->Free(table);
}

std::uint32_t FindIntByHash(const STextureBindTable* table, std::uint32_t key) {
    if (table == nullptr || table->index.keys == nullptr || table->index.values == nullptr) return 0;
    const std::uint32_t* keys = table->index.keys;
    const std::uint32_t n = table->index.count;
    if (n < 5) {
        for (std::uint32_t i = 0; i < n; ++i) {
            if (keys[i] == key) return table->index.values[i];
        }
        return 0;
    }
    // Binary search without branches on the keys: the first key not below `key`.
    const std::uint32_t* base = keys;
    for (std::uint32_t len = n; len > 1;) {
        const std::uint32_t half = len / 2;
        base += base[half - 1] < key ? half : 0;
        len -= half;
    }
    const std::uint64_t at = static_cast<std::uint64_t>(base - keys) + (*base < key ? 1u : 0u);
    return at < n && keys[at] == key ? table->index.values[at] : 0;
}

void* GetFirstMember(const void* data) {
    if (data == nullptr) return nullptr;
    void* member;
    std::memcpy(&member, data, sizeof member);
    return member;
}

void* GetTypedValuePointer(const void* data) {
    if (data == nullptr) return nullptr;
    const auto* value = static_cast<const STypedValue*>(data);
    return value->typeCode == kTypedValueObjectCode ? value->object : nullptr;
}

bool IsKindOfTypeFF7DBFD4(ITypeInfo* type, CQuonSystem* system) {
    using texture_bind_table_detail::kStaticTextureHash;
    return type != nullptr && (type->GetHash() == kStaticTextureHash || IsDerivedFromType(type, system, kStaticTextureHash));
}

} // namespace quon
