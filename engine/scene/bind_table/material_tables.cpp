// G-buffer material id and ground material type tables; see material_tables.h.

#include "engine/scene/bind_table/material_tables.h"

#include "engine/core/database/data_file_types.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/scene/bind_table/bind_tables.h"
#include "engine/scene/bind_table/csv_rows.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

namespace quon {

namespace material_tables {

constexpr jxgl::SAllocTag kMaterialTag{12393, 0, nullptr};
std::atomic<SGroundMaterialTypeTable*> g_currentGround{nullptr};

std::uint64_t Round8(std::uint64_t n) { return (n + 7) & ~std::uint64_t{7}; }

bool HasCell(std::span<const std::string_view> cells, std::size_t c) { return c < cells.size() && !cells[c].empty(); }

} // namespace material_tables

SGBufferMaterialIdTable* LoadGBufferMaterialIdTableCsv(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator) {
    using material_tables::HasCell;
    SCsvFileData* text = allocator != nullptr ? CreateCsvFileData(stream, allocator) : nullptr;
    if (text == nullptr) return nullptr;
    std::vector<std::uint8_t> rows;
    ForEachCsvRow(text, [&](std::span<const std::string_view> cells) {
        if (IsCsvCommentRow(cells) || !HasCell(cells, 1) || !HasCell(cells, 2)) return;
        for (std::size_t c = 0; c < 4; ++c) rows.push_back(HasCell(cells, c) ? static_cast<std::uint8_t>(ParseCsvNumber(cells[c])) : 0);
    });
    const std::uint64_t bytes = material_tables::Round8(sizeof(SGBufferMaterialIdTable)) + rows.size();
    void* block = rows.empty() ? nullptr : allocator->Allocate(bytes, material_tables::kMaterialTag);
    if (block == nullptr) {
        ReleaseDataFile(text, allocator);
        return nullptr;
    }
    auto* table = new (block) SGBufferMaterialIdTable();
    auto* out = static_cast<std::uint8_t*>(block) + material_tables::Round8(sizeof(SGBufferMaterialIdTable));
    std::memcpy(out, rows.data(), rows.size());
    table->csvText = text;
    table->rows = out;
    table->count = static_cast<std::uint32_t>(rows.size() / 4);
    return table;
}

void ReleaseGBufferMaterialIdTable(SGBufferMaterialIdTable* table, jxgl::IMemoryAllocator* allocator) {
    if (table == nullptr || allocator == nullptr) return;
    ReleaseDataFile(table->csvText, allocator);
    allocator->Free(table);
}

SGroundMaterialTypeTable* LoadGroundMaterialTypeTableCsv(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator,
                                                         jxgl::IMemoryAllocator* scratch) {
    using material_tables::HasCell;
    using material_tables::Round8;
    SCsvFileData* text = allocator != nullptr ? CreateCsvFileData(stream, allocator) : nullptr;
    if (text == nullptr) return nullptr;
    auto fail = [&](void* block) -> SGroundMaterialTypeTable* {
        if (block != nullptr) allocator->Free(block);
        ReleaseDataFile(text, allocator);
        return nullptr;
    };
    // Pass 1: the capacity e and the declared group count f from row 1; the rows that can be
    // groups.
    std::uint32_t rowIndex = 0, capacity = 0, declared = 0, candidates = 0;
    ForEachCsvRow(text, [&](std::span<const std::string_view> cells) {
        if (rowIndex++ == 1 && !cells.empty()) {
            capacity = static_cast<std::uint32_t>(std::max(0, ParseCsvNumber(cells[0])));
            declared = cells.size() > 1 ? static_cast<std::uint32_t>(std::max(0, ParseCsvNumber(cells[1]))) : 0;
        }
        if (!cells.empty() && !cells[0].empty() && cells.size() > 1) ++candidates;
    });
    if (candidates == 0) return fail(nullptr);
    const std::uint64_t entries = std::uint64_t{capacity} * declared;
    const std::uint64_t head = Round8(sizeof(SGroundMaterialTypeTable));
    const std::uint64_t hashesAt = head, countsAt = Round8(hashesAt + 4 * std::uint64_t{candidates});
    const std::uint64_t groupsAt = Round8(countsAt + 4 * std::uint64_t{candidates});
    const std::uint64_t arraysAt = groupsAt + sizeof(SGroundMaterialGroup) * std::uint64_t{candidates};
    const std::uint64_t bytes = arraysAt + 16 * entries;
    if (entries > 0xFFFFFFFu) return fail(nullptr);
    void* block = allocator->Allocate(bytes, material_tables::kMaterialTag);
    if (block == nullptr) return fail(nullptr);
    // Entries a group leaves unfilled read as zero.
    std::memset(block, 0, static_cast<std::size_t>(bytes));
    auto* base = static_cast<std::uint8_t*>(block);
    auto* table = new (block) SGroundMaterialTypeTable();
    auto* hashes = reinterpret_cast<std::uint32_t*>(base + hashesAt);
    auto* counts = reinterpret_cast<std::uint32_t*>(base + countsAt);
    auto* groups = reinterpret_cast<SGroundMaterialGroup*>(base + groupsAt);
    auto* arrays = reinterpret_cast<std::uint32_t*>(base + arraysAt);

    // Pass 2: rows 2 onward; a new hash opens a group.
    bool bad = false;
    std::uint32_t groupCount = 0, previous = 0;
    rowIndex = 0;
    ForEachCsvRow(text, [&](std::span<const std::string_view> cells) {
        if (bad || rowIndex++ < 2 || cells.empty() || cells[0].empty()) return;
        if (!HasCell(cells, 2) || !HasCell(cells, 4) || !HasCell(cells, 6) || !HasCell(cells, 8)) {
            bad = true;
            return;
        }
        const std::uint32_t hash = TypePathHash(cells[0]);
        if (groupCount == 0 || hash != previous) {
            if (groupCount == declared || groupCount == candidates) {
                bad = true;
                return;
            }
            hashes[groupCount] = hash;
            for (std::uint32_t k = 0; k < 4; ++k) groups[groupCount].p[k] = arrays + k * entries + std::uint64_t{groupCount} * capacity;
            ++groupCount;
            previous = hash;
        }
        const std::uint32_t g = groupCount - 1;
        if (counts[g] == capacity) {
            bad = true;
            return;
        }
        for (std::uint32_t k = 0; k < 4; ++k) groups[g].p[k][counts[g]] = TypePathHash(cells[2 + 2 * k]);
        ++counts[g];
    });
    if (bad) return fail(block);

    // Groups and their counts in hash order.
    std::vector<std::uint32_t> ordinals(groupCount), sortedHashes(groupCount), order(groupCount);
    for (std::uint32_t i = 0; i < groupCount; ++i) ordinals[i] = i;
    if (!BuildSortedHashIndex(hashes, ordinals.data(), groupCount, sortedHashes.data(), order.data(), scratch)) return fail(block);
    std::vector<SGroundMaterialGroup> sortedGroups(groupCount);
    std::vector<std::uint32_t> sortedCounts(groupCount);
    for (std::uint32_t i = 0; i < groupCount; ++i) {
        sortedGroups[i] = groups[order[i]];
        sortedCounts[i] = counts[order[i]];
    }
    std::copy(sortedHashes.begin(), sortedHashes.end(), hashes);
    std::copy(sortedGroups.begin(), sortedGroups.end(), groups);
    std::copy(sortedCounts.begin(), sortedCounts.end(), counts);
    table->csvText = text;
    table->groups = groups;
    table->hashes = hashes;
    table->groupCount = groupCount;
    table->capacity = capacity;
    table->entryCounts = counts;
    material_tables::g_currentGround.store(table, std::memory_order_release);
    return table;
}

void ReleaseGroundMaterialTypeTable(SGroundMaterialTypeTable* table, jxgl::IMemoryAllocator* allocator) {
    if (table == nullptr || allocator == nullptr) return;
    // The current table must not dangle.
    SGroundMaterialTypeTable* expected = table;
    material_tables::g_currentGround.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    ReleaseDataFile(table->csvText, allocator);
    allocator->Free(table);
}

const SGroundMaterialTypeTable* GetCurrentGroundMaterialTypeTable() {
    return material_tables::g_currentGround.load(std::memory_order_acquire);
}

const SGroundMaterialGroup* FindGroundMaterialGroup(const SGroundMaterialTypeTable* table, std::uint32_t hash) {
    if (table == nullptr || table->groupCount == 0) return nullptr;
    const std::uint32_t* first = table->hashes;
    const std::uint32_t* last = first + table->groupCount;
    const std::uint32_t* at = std::lower_bound(first, last, hash);
    return at != last && *at == hash ? &table->groups[at - first] : nullptr;
}

} // namespace quon
