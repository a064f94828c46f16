// Bind and stage table loads; see bind_tables.h.

#include "engine/scene/bind_table/bind_tables.h"

#include "engine/core/database/data_file_types.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/file/stream/input_stream.h"
#include "engine/scene/bind_table/csv_rows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

namespace quon {

namespace bind_tables {

constexpr jxgl::SAllocTag kTag{12393, 0, nullptr};
constexpr std::uint64_t kStackWork = 65536;
// A largest node id from the file must leave count = id + 1 representable and positive.
constexpr std::uint32_t kMaxNodeId = 0x7FFFFFFEu;

std::uint32_t U32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
std::uint16_t U16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

std::uint64_t Align8(std::uint64_t n) { return (n + 7) & ~std::uint64_t{7}; }

// A zeroed block of `bytes` holding a T head at its start.
template <class T>
T* NewTable(jxgl::IMemoryAllocator* allocator, std::uint64_t bytes) {
    if (allocator == nullptr) return nullptr;
    void* block = allocator->AllocateAligned(bytes, 16, kTag);
    if (block == nullptr) return nullptr;
    std::memset(block, 0, static_cast<std::size_t>(bytes));
    return new (block) T();
}

// Work space: from the stack buffer when it fits, else from `scratch`; freed on scope exit.
class CWorkBlock {
public:
    CWorkBlock(std::uint64_t bytes, jxgl::IMemoryAllocator* scratch, bool allowStack = true) : m_scratch(scratch) {
        if (allowStack && bytes <= kStackWork) {
            m_data = m_stack.data();
        } else if (scratch != nullptr) {
            m_heap = static_cast<std::uint8_t*>(scratch->Allocate(bytes, kTag));
            m_data = m_heap;
        }
    }
    ~CWorkBlock() {
        if (m_heap != nullptr) m_scratch->Free(m_heap);
    }
    CWorkBlock(const CWorkBlock&) = delete;
    CWorkBlock& operator=(const CWorkBlock&) = delete;
    std::uint8_t* Data() const { return m_data; }

private:
    jxgl::IMemoryAllocator* m_scratch;
    std::uint8_t* m_heap = nullptr;
    std::uint8_t* m_data = nullptr;
    alignas(16) std::array<std::uint8_t, kStackWork> m_stack;
};

// Reads `bytes` exactly into `out`.
bool ReadAll(jxgl::IInputStream& stream, void* out, std::uint64_t bytes) {
    return bytes == 0 || stream.ReadBytes(out, 0, bytes) == bytes;
}

std::uint32_t CellHash(std::string_view cell) { return TypePathHash(cell); }

template <class T>
T* FailCsv(SCsvFileData* text, jxgl::IMemoryAllocator* allocator) {
    ReleaseDataFile(text, allocator);
    return nullptr;
}

// Pairs nodes a and b of an Ex table; false on a conflict with an earlier pair of either.
bool PairNodes(SOidBindExEntry* entries, std::uint32_t a, std::uint32_t b) {
    const std::int32_t sa = static_cast<std::int32_t>(a), sb = static_cast<std::int32_t>(b);
    if (entries[a].partner != -1 && entries[a].partner != sb) return false;
    if (entries[b].partner != -1 && entries[b].partner != sa) return false;
    entries[a].partner = sb;
    entries[b].partner = sa;
    return true;
}

SOidBindExTable* NewExTable(jxgl::IMemoryAllocator* allocator, std::uint32_t count) {
    auto* table = NewTable<SOidBindExTable>(allocator, Align8(sizeof(SOidBindExTable)) + std::uint64_t{count} * sizeof(SOidBindExEntry));
    if (table == nullptr) return nullptr;
    table->entries = reinterpret_cast<SOidBindExEntry*>(reinterpret_cast<std::uint8_t*>(table) + Align8(sizeof(SOidBindExTable)));
    for (std::uint32_t i = 0; i < count; ++i) new (&table->entries[i]) SOidBindExEntry();
    table->count = count;
    return table;
}

// A material group table laid out for n groups holding `valueBytes` list bytes and the two
// extra lists.
SMaterialGroupBindTable* NewMaterialTable(jxgl::IMemoryAllocator* allocator, std::uint64_t n, std::uint64_t valueBytes,
                                          std::uint64_t countA, std::uint64_t countB) {
    const bool extra = countA != 0 || countB != 0;
    const std::uint64_t head = Align8(sizeof(SMaterialGroupBindTable));
    const std::uint64_t hashes = head, lists = Align8(hashes + 4 * n), bytes = lists + 8 * n;
    const std::uint64_t extraAt = Align8(bytes + valueBytes);
    const std::uint64_t listAAt = extraAt + sizeof(SMaterialGroupExtraLists);
    const std::uint64_t listBAt = Align8(listAAt + 4 + 4 * countA);
    const std::uint64_t total = extra ? listBAt + 4 + 4 * countB : extraAt;
    auto* table = NewTable<SMaterialGroupBindTable>(allocator, total);
    if (table == nullptr) return nullptr;
    auto* base = reinterpret_cast<std::uint8_t*>(table);
    table->hashes = reinterpret_cast<std::uint32_t*>(base + hashes);
    table->lists = reinterpret_cast<std::uint8_t**>(base + lists);
    table->n = static_cast<std::uint32_t>(n);
    if (extra) {
        table->extra = reinterpret_cast<SMaterialGroupExtraLists*>(base + extraAt);
        table->extra->listA = reinterpret_cast<SMaterialGroupList*>(base + listAAt);
        table->extra->listB = reinterpret_cast<SMaterialGroupList*>(base + listBAt);
    }
    // Lists are laid out by the caller from here.
    if (n != 0) table->lists[0] = base + bytes;
    return table;
}

// A parts model group table of n groups from records {hash, starts[3], counts[3]}.
struct SPartsRecord {
    std::uint32_t hash;
    std::uint32_t start[3];
    std::uint32_t count[3];
};

SPartsModelGroupTable* NewPartsTable(const std::vector<SPartsRecord>& records, jxgl::IMemoryAllocator* allocator,
                                     jxgl::IMemoryAllocator* scratch) {
    const std::uint64_t n = records.size();
    const std::uint64_t head = Align8(sizeof(SPartsModelGroupTable));
    auto* table = NewTable<SPartsModelGroupTable>(allocator, head + 12 * n + n);
    if (table == nullptr) return nullptr;
    auto* base = reinterpret_cast<std::uint8_t*>(table);
    table->begin = reinterpret_cast<std::uint32_t*>(base + head);
    table->end = table->begin + n;
    table->index.hashes = table->end + n;
    table->index.groupIndexes = reinterpret_cast<std::uint8_t*>(table->index.hashes + n);
    table->index.count = static_cast<std::uint32_t>(n);
    table->n = static_cast<std::uint32_t>(n);
    std::uint32_t sums[3] = {};
    std::vector<std::uint32_t> hashes(n), ordinals(n), sortedOrdinals(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const SPartsRecord& r = records[i];
        for (int k = 0; k < 3; ++k) sums[k] += r.count[k];
        table->begin[i] = r.start[0] | r.start[1] << 10 | r.start[2] << 20;
        table->end[i] = sums[0] | sums[1] << 10 | sums[2] << 20;
        hashes[i] = r.hash;
        ordinals[i] = i;
    }
    if (!BuildSortedHashIndex(hashes.data(), ordinals.data(), static_cast<std::uint32_t>(n), table->index.hashes,
                              sortedOrdinals.data(), scratch)) {
        allocator->Free(table);
        return nullptr;
    }
    for (std::uint32_t i = 0; i < n; ++i) table->index.groupIndexes[i] = static_cast<std::uint8_t>(sortedOrdinals[i]);
    return table;
}

// The largest node id over the data rows' first `idCells` cells; -1 when there is no data
// row or an id is negative or too large.
std::int64_t LargestCsvNodeId(const SCsvFileData* text, int idCells) {
    std::int64_t max = -1;
    bool bad = false;
    ForEachCsvRow(text, [&](std::span<const std::string_view> cells) {
        if (IsCsvCommentRow(cells) || cells.size() < 2) return;
        for (int c = 0; c < idCells; ++c) {
            const std::int32_t id = ParseCsvNumber(cells[c]);
            bad |= id < 0;
            max = std::max<std::int64_t>(max, id);
        }
    });
    return bad || max > kMaxNodeId ? -1 : max;
}

// The binary forms' head: u32 largest node id, then (length - 4) / 12 records read into
// `work`. False on a short stream, a largest id too large or no work space.
bool ReadNodeRecords(jxgl::IInputStream& stream, std::uint64_t length, CWorkBlock& work, std::uint32_t& max,
                     std::uint64_t& records) {
    std::uint8_t word[4];
    if (length <= 4 || !ReadAll(stream, word, 4)) return false;
    max = U32(word);
    records = (length - 4) / 12;
    if (max > kMaxNodeId) return false;
    return records == 0 || (work.Data() != nullptr && ReadAll(stream, work.Data(), records * 12));
}

} // namespace bind_tables

using namespace bind_tables;

bool BuildSortedHashIndex(const std::uint32_t* keys, const std::uint32_t* values, std::uint32_t count,
                          std::uint32_t* outKeys, std::uint32_t* outValues, jxgl::IMemoryAllocator* scratch) {
    if (count == 0) return true;
    CWorkBlock work(std::uint64_t{count} * 16, scratch);
    if (work.Data() == nullptr) return false;
    auto* a = reinterpret_cast<std::uint64_t*>(work.Data());
    std::uint64_t* b = a + count;
    for (std::uint32_t i = 0; i < count; ++i) a[i] = std::uint64_t{keys[i]} << 32 | values[i];
    // Eight passes of eight bits, least significant first; a pass whose byte is the same in
    // every record changes nothing and is skipped.
    for (std::uint32_t shift = 0; shift < 64; shift += 8) {
        std::uint32_t counts[257] = {};
        for (std::uint32_t i = 0; i < count; ++i) ++counts[((a[i] >> shift) & 0xFF) + 1];
        if (counts[((a[0] >> shift) & 0xFF) + 1] == count) continue;
        for (int d = 0; d < 256; ++d) counts[d + 1] += counts[d];
        for (std::uint32_t i = 0; i < count; ++i) b[counts[(a[i] >> shift) & 0xFF]++] = a[i];
        std::swap(a, b);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        outKeys[i] = static_cast<std::uint32_t>(a[i] >> 32);
        outValues[i] = static_cast<std::uint32_t>(a[i]);
    }
    return true;
}

// --- OID bind -----------------------------------------------------------------------------

SOidBindTable* LoadOidBindTableBinary(jxgl::IInputStream& stream, std::uint64_t length, jxgl::IMemoryAllocator* allocator,
                                      jxgl::IMemoryAllocator* scratch) {
    CWorkBlock work(length > 4 ? (length - 4) / 12 * 12 : 0, scratch, false);
    std::uint32_t max = 0;
    std::uint64_t records = 0;
    if (!ReadNodeRecords(stream, length, work, max, records)) return nullptr;
    const std::uint64_t count = std::uint64_t{max} + 1;
    auto* table = NewTable<SOidBindTable>(allocator, Align8(sizeof(SOidBindTable)) + 4 * count);
    if (table == nullptr) return nullptr;
    table->hashes = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(table) + Align8(sizeof(SOidBindTable)));
    table->count = static_cast<std::uint32_t>(count);
    table->baseNodeId = -1;
    for (std::uint64_t r = 0; r < records; ++r) {
        const std::uint8_t* p = work.Data() + 12 * r;
        const std::uint32_t id = U32(p);
        if (id > max) {
            allocator->Free(table);
            return nullptr;
        }
        table->hashes[id] = U32(p + 4);
        if ((U32(p + 8) & 1u) != 0) table->baseNodeId = static_cast<std::int32_t>(id);
    }
    return table;
}

SOidBindTable* LoadOidBindTableCsv(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator) {
    SCsvFileData* text = allocator != nullptr ? CreateCsvFileData(stream, allocator) : nullptr;
    if (text == nullptr) return nullptr;
    const std::int64_t max = LargestCsvNodeId(text, 1);
    if (max < 0) return FailCsv<SOidBindTable>(text, allocator);
    const std::uint64_t count = static_cast<std::uint64_t>(max) + 1;
    const std::uint64_t head = Align8(sizeof(SOidBindTable));
    auto* table = NewTable<SOidBindTable>(allocator, head + Align8(4 * count) + sizeof(SOidNodeName) * count);
    if (table == nullptr) return FailCsv<SOidBindTable>(text, allocator);
    auto* base = reinterpret_cast<std::uint8_t*>(table);
    table->hashes = reinterpret_cast<std::uint32_t*>(base + head);
    table->names = reinterpret_cast<SOidNodeName*>(base + head + Align8(4 * count));
    table->count = static_cast<std::uint32_t>(count);
    table->baseNodeId = -1;
    table->csvText = text;
    ForEachCsvRow(text, [&](std::span<const std::string_view> cells) {
        if (IsCsvCommentRow(cells) || cells.size() < 2) return;
        const auto id = static_cast<std::uint32_t>(ParseCsvNumber(cells[0]));
        table->hashes[id] = CellHash(cells[1]);
        table->names[id] = SOidNodeName{cells[1].data(), cells[1].size()};
        if (cells[1] == "ICE_Base") table->baseNodeId = static_cast<std::int32_t>(id);
    });
    return table;
}

// --- OID bind Ex --------------------------------------------------------------------------

SOidBindExTable* LoadOidBindExTableBinary(jxgl::IInputStream& stream, std::uint64_t length,
                                          jxgl::IMemoryAllocator* allocator, jxgl::IMemoryAllocator* scratch) {
    CWorkBlock work(length > 4 ? (length - 4) / 12 * 12 : 0, scratch, false);
    std::uint32_t max = 0;
    std::uint64_t records = 0;
    if (!ReadNodeRecords(stream, length, work, max, records)) return nullptr;
    SOidBindExTable* table = NewExTable(allocator, max + 1);
    if (table == nullptr) return nullptr;
    for (std::uint64_t r = 0; r < records; ++r) {
        const std::uint8_t* p = work.Data() + 12 * r;
        const std::uint32_t a = U32(p), b = U32(p + 4);
        if (a > max || b > max || !PairNodes(table->entries, a, b)) {
            allocator->Free(table);
            return nullptr;
        }
        for (std::uint32_t node : {a, b}) {
            table->entries[node].second = U16(p + 8);
            table->entries[node].first = U16(p + 10);
        }
    }
    return table;
}

SOidBindExTable* LoadOidBindExTableCsv(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator) {
    SCsvFileData* text = allocator != nullptr ? CreateCsvFileData(stream, allocator) : nullptr;
    if (text == nullptr) return nullptr;
    const std::int64_t max = LargestCsvNodeId(text, 2);
    if (max < 0) return FailCsv<SOidBindExTable>(text, allocator);
    SOidBindExTable* table = NewExTable(allocator, static_cast<std::uint32_t>(max) + 1);
    if (table == nullptr) return FailCsv<SOidBindExTable>(text, allocator);
    bool conflict = false;
    ForEachCsvRow(text, [&](std::span<const std::string_view> cells) {
        if (conflict || IsCsvCommentRow(cells) || cells.size() < 2) return;
        const auto a = static_cast<std::uint32_t>(ParseCsvNumber(cells[0]));
        const auto b = static_cast<std::uint32_t>(ParseCsvNumber(cells[1]));
        if (!PairNodes(table->entries, a, b)) {
            conflict = true;
            return;
        }
        for (std::uint32_t node : {a, b}) {
            if (cells.size() > 2 && !cells[2].empty()) table->entries[node].first = static_cast<std::uint32_t>(ParseCsvNumber(cells[2]));
            if (cells.size() > 3 && !cells[3].empty()) table->entries[node].second = static_cast<std::uint32_t>(ParseCsvNumber(cells[3]));
        }
    });
    if (conflict) {
        allocator->Free(table);
        return FailCsv<SOidBindExTable>(text, allocator);
    }
    table->csvText = text;
    return table;
}

// --- material group bind --------------------------------------------------------------------

SMaterialGroupBindTable* LoadMaterialGroupBindTableBinary(jxgl::IInputStream& stream, std::uint64_t length,
                                                          jxgl::IMemoryAllocator* allocator,
                                                          jxgl::IMemoryAllocator* scratch) {
    std::uint8_t header[16];
    if (length < 16 || !ReadAll(stream, header, 16)) return nullptr;
    const std::uint64_t n = U32(header), total = U32(header + 4), countA = U32(header + 8), countB = U32(header + 12);
    const std::uint64_t body = length - 16;
    // Each group takes 8 bytes and each value 4: counts the body cannot hold are refused
    // before anything is sized from them.
    if (n * 8 + total * 4 + (countA + countB) * 8 > body) return nullptr;
    CWorkBlock work(body, scratch, false);
    if (work.Data() == nullptr || !ReadAll(stream, work.Data(), body)) return nullptr;
    const std::uint8_t* p = work.Data();
    const std::uint8_t* end = p + body;
    std::uint64_t valueBytes = 0;
    const std::uint8_t* at = p;
    for (std::uint64_t g = 0; g < n; ++g) {
        if (end - at < 8) return nullptr;
        const std::uint64_t k = U32(at + 4);
        // The list's count is one byte.
        if (k > 255 || static_cast<std::uint64_t>(end - at - 8) < 4 * k) return nullptr;
        valueBytes += 1 + k;
        if (valueBytes > n + total) return nullptr;
        at += 8 + 4 * k;
    }
    if (valueBytes != n + total) return nullptr;
    if (static_cast<std::uint64_t>(end - at) < (countA + countB) * 8) return nullptr;
    SMaterialGroupBindTable* table = NewMaterialTable(allocator, n, valueBytes, countA, countB);
    if (table == nullptr) return nullptr;
    std::uint8_t* out = n != 0 ? table->lists[0] : nullptr;
    at = p;
    for (std::uint64_t g = 0; g < n; ++g) {
        const std::uint32_t k = U32(at + 4);
        table->hashes[g] = U32(at);
        table->lists[g] = out;
        *out++ = static_cast<std::uint8_t>(k);
        for (std::uint32_t v = 0; v < k; ++v) *out++ = static_cast<std::uint8_t>(U32(at + 8 + 4 * v));
        at += 8 + 4 * std::uint64_t{k};
    }
    if (table->extra != nullptr) {
        for (auto [list, count] : {std::pair{table->extra->listA, countA}, std::pair{table->extra->listB, countB}}) {
            list->count = static_cast<std::uint32_t>(count);
            for (std::uint64_t i = 0; i < count; ++i, at += 8) list->values[i] = U32(at + 4);
        }
    }
    return table;
}

SMaterialGroupBindTable* LoadMaterialGroupBindTableCsv(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator) {
    SCsvFileData* text = allocator != nullptr ? CreateCsvFileData(stream, allocator) : nullptr;
    if (text == nullptr) return nullptr;
    // One walk gathers the rows of both sections; the table is laid out from it.
    std::uint64_t n = 0, valueBytes = 0;
    std::vector<std::uint32_t> listA, listB;
    bool tooMany = false;
    std::uint32_t section = 0;
    auto walk = [&](const std::function<void(std::span<const std::string_view>)>& group) {
        section = 0;
        ForEachCsvRow(text, [&](std::span<const std::string_view> cells) {
            if (IsCsvCommentRow(cells)) return;
            if (cells[0].front() == '#') {
                ++section;
                return;
            }
            if (section == 0 && cells.size() >= 2) group(cells);
        });
    };
    walk([&](std::span<const std::string_view> cells) {
        tooMany |= cells.size() - 1 > 255;
        ++n;
        valueBytes += cells.size();
    });
    section = 0;
    ForEachCsvRow(text, [&](std::span<const std::string_view> cells) {
        if (IsCsvCommentRow(cells)) return;
        if (cells[0].front() == '#') {
            ++section;
            return;
        }
        if (section != 1 || cells.size() < 3) return;
        const std::int32_t selector = ParseCsvNumber(cells[2]);
        const auto value = static_cast<std::uint32_t>(ParseCsvNumber(cells[1]));
        if (selector == 0) listA.push_back(value);
        else if (selector == 1) listB.push_back(value);
    });
    // A row of more than 255 values cannot be counted in the list's count byte.
    if (tooMany) return FailCsv<SMaterialGroupBindTable>(text, allocator);
    SMaterialGroupBindTable* table = NewMaterialTable(allocator, n, valueBytes, listA.size(), listB.size());
    if (table == nullptr) return FailCsv<SMaterialGroupBindTable>(text, allocator);
    std::uint8_t* out = n != 0 ? table->lists[0] : nullptr;
    std::uint32_t g = 0;
    walk([&](std::span<const std::string_view> cells) {
        table->hashes[g] = CellHash(cells[0]);
        table->lists[g++] = out;
        *out++ = static_cast<std::uint8_t>(cells.size() - 1);
        for (std::size_t v = 1; v < cells.size(); ++v) *out++ = static_cast<std::uint8_t>(ParseCsvNumber(cells[v]));
    });
    if (table->extra != nullptr) {
        table->extra->listA->count = static_cast<std::uint32_t>(listA.size());
        std::copy(listA.begin(), listA.end(), table->extra->listA->values);
        table->extra->listB->count = static_cast<std::uint32_t>(listB.size());
        std::copy(listB.begin(), listB.end(), table->extra->listB->values);
    }
    table->csvText = text;
    return table;
}

// --- parts model group bind -----------------------------------------------------------------

SPartsModelGroupTable* LoadPartsModelGroupTableBinary(jxgl::IInputStream& stream, std::uint64_t length,
                                                      jxgl::IMemoryAllocator* allocator, jxgl::IMemoryAllocator* scratch) {
    const std::uint64_t n = length / 32;
    // Group indexes are one byte each.
    if (n == 0 || n > kMaxPartsModelGroups) return nullptr;
    std::uint8_t file[32 * kMaxPartsModelGroups];
    if (!ReadAll(stream, file, n * 32)) return nullptr;
    std::vector<SPartsRecord> records(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint8_t* p = file + 32 * i;
        records[i] = {U32(p), {U32(p + 8), U32(p + 12), U32(p + 16)}, {U32(p + 20), U32(p + 24), U32(p + 28)}};
    }
    return NewPartsTable(records, allocator, scratch);
}

SPartsModelGroupTable* LoadPartsModelGroupTableCsv(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator,
                                                   jxgl::IMemoryAllocator* scratch) {
    SCsvFileData* text = allocator != nullptr ? CreateCsvFileData(stream, allocator) : nullptr;
    if (text == nullptr) return nullptr;
    std::vector<SPartsRecord> records;
    ForEachCsvRow(text, [&](std::span<const std::string_view> cells) {
        if (IsCsvCommentRow(cells) || cells.size() < 2) return;
        auto cell = [&](std::size_t c) { return c < cells.size() ? static_cast<std::uint32_t>(ParseCsvNumber(cells[c])) : 0u; };
        records.push_back({CellHash(cells[0]), {cell(2), cell(3), cell(4)}, {cell(5), cell(6), cell(7)}});
    });
    if (records.empty() || records.size() > kMaxPartsModelGroups) return FailCsv<SPartsModelGroupTable>(text, allocator);
    SPartsModelGroupTable* table = NewPartsTable(records, allocator, scratch);
    if (table == nullptr) return FailCsv<SPartsModelGroupTable>(text, allocator);
    table->csvText = text;
    return table;
}

// --- texture stage --------------------------------------------------------------------------

STexStageTable* LoadTexStageTableBinary(jxgl::IInputStream& stream, std::uint64_t length, jxgl::IMemoryAllocator* allocator) {
    std::uint8_t header[8];
    if (!ReadAll(stream, header, 8) || U32(header) != kTexStageMagic || U32(header + 4) != 0) return nullptr;
    const std::uint64_t bytes = length >= 8 && length <= 208 ? length - 8 : 200;
    auto* table = NewTable<STexStageTable>(allocator, sizeof(STexStageTable));
    if (table == nullptr) return nullptr;
    if (!ReadAll(stream, table->table, bytes)) {
        allocator->Free(table);
        return nullptr;
    }
    return table;
}

void FillTexStageTableFromCsv(const SCsvFileData* text, std::uint8_t* table) {
    std::uint32_t section = 0, next = 0;
    auto put = [table](std::uint32_t offset, std::int32_t value) {
        const auto v = static_cast<std::uint16_t>(value);
        std::memcpy(table + offset, &v, 2);
    };
    ForEachCsvRow(text, [&](std::span<const std::string_view> cells) {
        if (IsCsvCommentRow(cells)) return;
        if (cells[0].front() == '#') {
            ++section;
            return;
        }
        const std::int32_t first = ParseCsvNumber(cells[0]);
        if (section <= 2) {
            put(2 * section, first);
        } else if (section == 3) {
            const std::uint16_t count = static_cast<std::uint16_t>(table[0] | table[1] << 8);
            if (next >= 16 || next >= count) return;
            for (std::uint32_t c = 0; c < 6; ++c) put(8 + 12 * next + 2 * c, c < cells.size() ? ParseCsvNumber(cells[c]) : 0);
            ++next;
        }
    });
}

STexStageTable* LoadTexStageTableCsv(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator) {
    SCsvFileData* text = allocator != nullptr ? CreateCsvFileData(stream, allocator) : nullptr;
    if (text == nullptr) return nullptr;
    auto* table = NewTable<STexStageTable>(allocator, sizeof(STexStageTable));
    if (table == nullptr) return FailCsv<STexStageTable>(text, allocator);
    FillTexStageTableFromCsv(text, table->table);
    table->csvText = text;
    return table;
}

// --- shader bind ----------------------------------------------------------------------------

std::uint32_t ShaderBindKey(const char* name) {
    if (name == nullptr || name[0] == '\0') return 0;
    return static_cast<std::uint32_t>(static_cast<std::int8_t>(name[0])) + TypePathHash(name);
}

SShaderBindTable* LoadShaderBindTableCsv(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator,
                                         jxgl::IMemoryAllocator* scratch) {
    SCsvFileData* text = allocator != nullptr ? CreateCsvFileData(stream, allocator) : nullptr;
    if (text == nullptr) return nullptr;
    std::vector<std::uint32_t> keys, values;
    ForEachCsvRow(text, [&](std::span<const std::string_view> cells) {
        // Here ";" rows are data: only an empty first cell or a missing second one skips.
        if (cells.size() < 2 || cells[0].empty()) return;
        keys.push_back(static_cast<std::uint32_t>(static_cast<std::int8_t>(cells[0].front())) + CellHash(cells[0]));
        values.push_back(CellHash(cells[1]));
    });
    if (keys.empty()) return FailCsv<SShaderBindTable>(text, allocator);
    const std::uint64_t n = keys.size();
    const std::uint64_t head = Align8(sizeof(SShaderBindTable));
    auto* table = NewTable<SShaderBindTable>(allocator, head + 8 * n);
    if (table == nullptr) return FailCsv<SShaderBindTable>(text, allocator);
    auto* outKeys = reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(table) + head);
    std::uint32_t* outValues = outKeys + n;
    if (!BuildSortedHashIndex(keys.data(), values.data(), static_cast<std::uint32_t>(n), outKeys, outValues, scratch)) {
        allocator->Free(table);
        return FailCsv<SShaderBindTable>(text, allocator);
    }
    table->index = SSortedIndex{outValues, outKeys, static_cast<std::uint32_t>(n)};
    table->csvText = text;
    return table;
}

// --- release and lookups --------------------------------------------------------------------

void ReleaseBindTable(void* table, SCsvFileData* csvText, jxgl::IMemoryAllocator* allocator) {
    if (allocator == nullptr) return;
    if (csvText != nullptr) ReleaseDataFile(csvText, allocator);
    if (table != nullptr) allocator->Free(table);
}

std::int32_t FindPartsModelGroup(const SPartsModelGroupTable* table, std::uint32_t hash) {
    if (table == nullptr || table->index.count == 0) return -1;
    const std::uint32_t* first = table->index.hashes;
    const std::uint32_t* last = first + table->index.count;
    const std::uint32_t* at = std::lower_bound(first, last, hash);
    return at != last && *at == hash ? table->index.groupIndexes[at - first] : -1;
}

std::uint32_t FindShaderBindValue(const SShaderBindTable* table, std::uint32_t key) {
    if (table == nullptr) return 0;
    const std::uint32_t* value = FindByHashSorted(&table->index, key);
    return value != nullptr ? *value : 0;
}

} // namespace quon
