// The simulation chunks of a G1M file (COLL, EXTR, HAIR, NUNO, NUNS, NUNV, SOFT): the shared
// sub-section framing and the handlers of the list sub-sections.
//
// Framing: u32 sub-section count; each sub-section {u32 type (low 16 bits compared), u32 size
// counting its whole self}. A handler reads only inside its sub-section's size; whatever it
// leaves is skipped, and so is a sub-section of a type the chunk does not handle. Bytes the
// chunk size leaves behind the last sub-section are skipped too.

#include "engine/scene/model/data/model_data.h"
#include "engine/scene/model/g1m/g1m_chunk_io.h"
#include "engine/scene/model/g1m/g1m_format.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace jxgl::g1m {

namespace g1m_simulation {

// Reads inside one sub-section: never past its size.
struct Budget {
    LoadContext& c;
    uint64_t left;
    bool Read(void* out, uint64_t bytes) {
        if (bytes > left || !c.in.Read(out, bytes)) return false;
        left -= bytes;
        return true;
    }
    template <class T>
    bool Value(T* out) { return Read(out, sizeof(T)); }
};

uint32_t Word(const uint8_t* header, uint32_t field) {
    uint32_t v = 0;
    std::memcpy(&v, header + 4 * field, 4);
    return v;
}

// One array of a list entry: its element count is header word `field` (plus word `plus` when
// not negative) times `elementBytes`, taken from the front or the back.
struct ArraySpec {
    int field;
    int plus;
    uint32_t elementBytes;
    bool back;
    int defaultPairField = -1;  ///< when the count is 0: an {0, word - 1} pair instead
};

struct ListSpec {
    uint32_t entryBytes;
    uint32_t headerBytes;
    uint32_t pointerOffset;  ///< where the arrays' pointers go in the entry
    std::vector<ArraySpec> arrays;
};

// A list sub-section: entry count, then `read` fills each `entryBytes` entry. Returns the
// table; an empty list gives null and true through *ok.
template <class ReadEntry>
EntryList* ReadEntryList(Budget& in, uint32_t entryBytes, bool* ok, ReadEntry read) {
    *ok = false;
    uint32_t count = 0;
    if (!in.Value(&count)) return nullptr;
    if (count == 0) {
        *ok = true;
        return nullptr;
    }
    auto* list = static_cast<EntryList*>(in.c.block.TakeFront(sizeof(EntryList) + uint64_t{count} * entryBytes, 16));
    if (list == nullptr) return nullptr;
    list->count = count;
    list->entryBytes = entryBytes;
    for (uint32_t e = 0; e < count; ++e) {
        if (!read(list->Entry(e))) return nullptr;
    }
    *ok = true;
    return list;
}

// A list of fixed entries: per entry its header and arrays.
using EntryHook = bool (*)(Budget& in, uint8_t* entry, uint32_t version);

EntryList* ReadList(Budget& in, const ListSpec& spec, bool* ok, EntryHook convert, uint32_t version,
                    EntryHook afterArrays = nullptr) {
    return ReadEntryList(in, spec.entryBytes, ok, [&](uint8_t* entry) {
        if (!in.Read(entry, spec.headerBytes)) return false;
        if (convert != nullptr && !convert(in, entry, version)) return false;
        for (size_t a = 0; a < spec.arrays.size(); ++a) {
            const ArraySpec& array = spec.arrays[a];
            uint64_t elements = Word(entry, uint32_t(array.field));
            if (array.plus >= 0) elements += Word(entry, uint32_t(array.plus));
            void* at = nullptr;
            if (elements == 0 && array.defaultPairField >= 0) {
                auto* pair = static_cast<uint32_t*>(in.c.block.TakeFront(8, 4));
                if (pair == nullptr) return false;
                pair[0] = 0;
                pair[1] = Word(entry, uint32_t(array.defaultPairField)) - 1u;
                at = pair;
            } else if (elements > 0) {
                const uint64_t bytes = elements * array.elementBytes;
                at = array.back ? in.c.block.TakeBack(bytes) : in.c.block.TakeFront(bytes, 16);
                if (at == nullptr || !in.Read(at, bytes)) return false;
            }
            std::memcpy(entry + spec.pointerOffset + 8 * a, &at, sizeof at);
        }
        return afterArrays == nullptr || afterArrays(in, entry, version);
    });
}

const ListSpec kNunv{152, 116, 120, {{1, -1, 16, true}, {1, -1, 24, false}, {2, -1, 48, true}, {3, -1, 4, false}}};
const ListSpec kNuno1{160, 116, 120,
                      {{1, -1, 16, true}, {1, -1, 24, false}, {2, -1, 48, true}, {3, 4, 4, false}, {5, -1, 4, false}}};
const ListSpec kNuno2{112, 92, 96, {{2, -1, 32, true}, {3, -1, 4, false}}};
const ListSpec kNuno3{280, 216, 216,
                      {{1, -1, 16, true}, {1, -1, 24, false}, {2, -1, 48, true}, {3, -1, 4, false},
                       {5, -1, 8, false, 1}, {6, -1, 12, false}, {7, -1, 8, false}}};
const ListSpec kNuns{256, 192, 192,
                     {{1, -1, 16, true}, {1, -1, 32, false}, {1, -1, 4, false}, {3, -1, 4, false}, {4, -1, 48, false},
                      {5, -1, 16, false}, {6, -1, 1, true}, {7, -1, 8, false, 2}}};

// A variable block {u32 length counting itself, length - 4 bytes} of at least `minimum`
// bytes, kept at the front with its length word; null when short or out of room.
uint8_t* ReadVariableBlock(Budget& in, uint32_t minimum, uint32_t* length) {
    if (!in.Value(length) || *length < minimum) return nullptr;
    auto* block = static_cast<uint8_t*>(in.c.block.TakeFront(*length, 16));
    if (block == nullptr || !in.Read(block + 4, *length - 4u)) return nullptr;
    std::memcpy(block, length, 4);
    return block;
}

// NUNO 4 entries (160 bytes): the header (20 bytes up to 0030, else 40) at 0, four vectors at
// 40, the five array pointers at 104, the variable block at 144 (null before 0030), the table
// of variable records at 152.
const ListSpec kNuno4{160, 40, 104,
                      {{2, -1, 4, false}, {2, -1, 36, false}, {1, -1, 28, false}, {3, -1, 4, false}, {4, -1, 8, false}}};

// Before 0030 the four vectors follow the header; from 0030 a variable block {u32 length
// counting itself, length - 4 bytes} follows it, kept at the front, its first four vectors copied.
bool ReadNuno4Vectors(Budget& in, uint8_t* entry, uint32_t version) {
    if (version < Version("0030")) return in.Read(entry + 40, 64);
    uint32_t length = 0;
    uint8_t* block = ReadVariableBlock(in, 4u + 4u * 16u, &length);
    if (block == nullptr) return false;
    std::memcpy(entry + 40, block + 4, 64);
    std::memcpy(entry + 144, &block, sizeof block);
    return true;
}

// The field-0 variable records behind the arrays: per record its 8-byte head in a table from
// the back ({head, pointer to the rest}); the u16 at head byte 6 is the record's whole length,
// whose rest goes to the front.
bool ReadNuno4Records(Budget& in, uint8_t* entry, uint32_t) {
    const uint32_t count = Word(entry, 0);
    if (count == 0) return true;
    auto* table = static_cast<uint8_t*>(in.c.block.TakeBack(uint64_t{count} * 16u));
    if (table == nullptr) return false;
    for (uint32_t r = 0; r < count; ++r) {
        uint8_t* slot = table + 16u * r;
        if (!in.Read(slot, 8)) return false;
        uint16_t length = 0;
        std::memcpy(&length, slot + 6, 2);
        if (length < 8u) return false;  // a record counts its own head
        void* rest = nullptr;
        if (length > 8u) {
            rest = in.c.block.TakeFront(length - 8u, 16);
            if (rest == nullptr || !in.Read(rest, length - 8u)) return false;
        }
        std::memcpy(slot + 8, &rest, sizeof rest);
    }
    std::memcpy(entry + 152, &table, sizeof table);
    return true;
}

bool ConvertNuno1(Budget&, uint8_t* entry, uint32_t version) {
    if (version <= Version("0023")) std::memset(entry + 84, 0, 16);
    return true;
}

bool ConvertNuno2(Budget&, uint8_t* entry, uint32_t version) {
    if (version <= Version("0027")) std::memmove(entry + 80, entry + 28, 12);
    return true;
}

// NUNO 3 of versions after 0029: a 40-byte header, then a variable block {u32 length counting
// itself, length - 4 bytes} kept at the front; its first ten vectors and its last one fill
// entry bytes 40..215 (where older files store them in the header), its pointer goes at 272.
bool ReadNuno3Block(Budget& in, uint8_t* entry, uint32_t version) {
    if (version <= Version("0029")) return true;
    uint32_t length = 0;
    uint8_t* block = ReadVariableBlock(in, 4u + 11u * 16u, &length);
    if (block == nullptr) return false;
    std::memcpy(entry + 40, block + 4, 160);
    std::memcpy(entry + 200, block + length - 16u, 16);
    std::memcpy(entry + 272, &block, sizeof block);
    return true;
}

// NUNO 5, second-cloth sub-chains. File: per entry a 36-byte header whose word 2 counts its
// sub-entries; per sub-entry a 48-byte header, a variable block {u32 length counting itself,
// length - 4 bytes}, eleven arrays and a list of records with u32 arrays. Sub-entry header
// word 0 holds the flags, words 1..8 the array counts, word 9 the record count:
//   word 1 points: 44 bytes each, then 32 (flag bit 0), 24 (bit 1) and 4 (bit 2) per point;
//   words 2..8: 12, 16, 12, 8, 72 (36 up to 0032), 32 and 4 bytes each;
//   word 9 records: {u32 valueCount, 3 words} then valueCount u32 values.
// Memory: 48-byte entries {header, padding, pointer to the sub-entries}; 160-byte sub-entries
// {header, block pointer at 48, the eleven array pointers at 56, the record table at 144};
// 24-byte records {16 bytes as read, pointer to the values}.
namespace nuno5 {
constexpr uint32_t kEntryBytes = 48;
constexpr uint32_t kEntryHeaderBytes = 36;
constexpr uint32_t kSubEntryBytes = 160;
constexpr uint32_t kSubEntryHeaderBytes = 48;
constexpr uint32_t kRecordBytes = 24;
constexpr uint32_t kRecordHeadBytes = 16;
constexpr uint32_t kOldWideRecordBytes = 36;
constexpr uint32_t kWideRecordBytes = 72;
constexpr uint32_t kWideArray = 8;  ///< the array of 72-byte records
// Array i: {count word, element bytes, the flag bit that must be set or -1}.
struct Array {
    uint32_t word;
    uint32_t bytes;
    int flag;
};
constexpr Array kArrays[11] = {{1, 44, -1}, {1, 32, 0}, {1, 24, 1}, {1, 4, 2}, {2, 12, -1}, {3, 16, -1},
                               {4, 12, -1}, {5, 8, -1}, {6, kWideRecordBytes, -1}, {7, 32, -1}, {8, 4, -1}};
} // namespace nuno5

// Old 36-byte records widen to 72: the index word and the four words behind it move, the
// rest is zero.
bool ReadOldWideRecords(Budget& in, uint8_t* out, uint64_t count) {
    for (uint64_t r = 0; r < count; ++r) {
        uint8_t old[nuno5::kOldWideRecordBytes];
        if (!in.Read(old, sizeof old)) return false;
        uint8_t* record = out + r * nuno5::kWideRecordBytes;
        std::memset(record, 0, nuno5::kWideRecordBytes);
        std::memcpy(record, old, 20);
    }
    return true;
}

bool ReadNuno5SubEntry(Budget& in, uint8_t* sub, uint32_t version) {
    using namespace nuno5;
    if (!in.Read(sub, kSubEntryHeaderBytes)) return false;
    const bool old = version <= Version("0032");
    if (old) {
        const uint32_t flags = Word(sub, 0) & ~4u;
        std::memcpy(sub, &flags, 4);
    }
    uint32_t length = 0;
    uint8_t* block = ReadVariableBlock(in, 4, &length);
    if (block == nullptr) return false;
    std::memcpy(sub + 48, &block, sizeof block);
    const uint32_t flags = Word(sub, 0);
    for (uint32_t a = 0; a < 11; ++a) {
        const Array& array = kArrays[a];
        const uint64_t count = (array.flag < 0 || (flags >> array.flag) & 1u) ? Word(sub, array.word) : 0u;
        void* at = nullptr;
        if (count > 0) {
            at = in.c.block.TakeFront(count * array.bytes, 16);
            if (at == nullptr) return false;
            const bool ok = (a == kWideArray && old) ? ReadOldWideRecords(in, static_cast<uint8_t*>(at), count)
                                                     : in.Read(at, count * array.bytes);
            if (!ok) return false;
        }
        std::memcpy(sub + 56 + 8 * a, &at, sizeof at);
    }
    const uint32_t records = Word(sub, 9);
    if (records == 0) return true;
    auto* table = static_cast<uint8_t*>(in.c.block.TakeFront(uint64_t{records} * kRecordBytes, 16));
    if (table == nullptr) return false;
    for (uint32_t r = 0; r < records; ++r) {
        uint8_t* record = table + uint64_t{r} * kRecordBytes;
        if (!in.Read(record, kRecordHeadBytes)) return false;
        const uint32_t values = Word(record, 0);
        void* at = nullptr;
        if (values > 0) {
            at = in.c.block.TakeFront(uint64_t{values} * 4u, 16);
            if (at == nullptr || !in.Read(at, uint64_t{values} * 4u)) return false;
        }
        std::memcpy(record + kRecordHeadBytes, &at, sizeof at);
    }
    std::memcpy(sub + 144, &table, sizeof table);
    return true;
}

EntryList* ReadNuno5(Budget& in, uint32_t version, bool* ok) {
    using namespace nuno5;
    return ReadEntryList(in, kEntryBytes, ok, [&](uint8_t* entry) {
        if (!in.Read(entry, kEntryHeaderBytes)) return false;
        const uint32_t subEntries = Word(entry, 2);
        uint8_t* subs = nullptr;
        if (subEntries > 0) {
            subs = static_cast<uint8_t*>(in.c.block.TakeFront(uint64_t{subEntries} * kSubEntryBytes, 16));
            if (subs == nullptr) return false;
            std::memset(subs, 0, uint64_t{subEntries} * kSubEntryBytes);
            for (uint32_t i = 0; i < subEntries; ++i) {
                if (!ReadNuno5SubEntry(in, subs + uint64_t{i} * kSubEntryBytes, version)) return false;
            }
        }
        std::memcpy(entry + 40, &subs, sizeof subs);
        return true;
    });
}

// SOFT, soft bodies. Both lists hang off one 16-byte holder, made by whichever comes first.
//
// Type 1, meshes: 144-byte entries {header (48 bytes, zero behind a shorter file header), the
// eleven array pointers at 48, the optional block at 136}. The file header is 36 bytes
// (versions 0010, 0012), 40 (0011), 44 (0013..0015) or 48 (later); its words:
//   0 flags (bit 0: a variable block ends the entry; the reader sets bit 1, below),
//   1 node lists (from 0015 their node counts follow as u32 values; before, one list of
//     word-2 nodes), 3 links, 4 40-byte records, 5 pointer lists, 6..8 three u32 arrays,
//   9 12-byte values, 10 32-byte values (0 where the header is too short to hold them).
// Nodes are 92 bytes in the file for 0013, 96 for 0014 and 0015 and 68 otherwise, 96 in
// memory: 0013 gets float 23 = 0.3; 68-byte nodes keep floats 0..16 and get 0.2, 0.8, 0.2,
// 2.0, 1.0, 1.0 in floats 17..22. A node whose float 16 is 1.0 sets entry flag bit 1.
// Links are 104 bytes in memory: 40 bytes (word 9 counts its pairs, at most 4), the pairs
// (8 bytes each, unused ones {-1, 0.0}), then a tail of 8 bytes (before 0014) or 32.
// 40-byte records: 8 bytes (word 1 counts its values, at most 8) and the u32 values, unused
// ones -1. Pointer lists: per list {u32 count, count u32 values}, kept as a table of pointers.
//
// Type 2, groups: 32-byte entries {20-byte header whose word 4 counts 72-byte records,
// padding, pointer to the records}.
namespace soft {
constexpr uint32_t kMeshBytes = 144;
constexpr uint32_t kNodeBytes = 96;
constexpr uint32_t kLinkBytes = 104;
constexpr uint32_t kLinkHeadBytes = 40;
constexpr uint32_t kMaxLinkPairs = 4;
constexpr uint32_t kValueRecordBytes = 40;
constexpr uint32_t kMaxRecordValues = 8;
constexpr uint32_t kGroupBytes = 32;
constexpr uint32_t kGroupHeaderBytes = 20;
constexpr uint32_t kGroupRecordBytes = 72;
} // namespace soft

SoftBodyHolder* SoftHolder(LoadContext& c) {
    if (c.model->softBody == nullptr) {
        auto* holder = static_cast<SoftBodyHolder*>(c.block.TakeFront(sizeof(SoftBodyHolder), 8));
        if (holder == nullptr) return nullptr;
        *holder = {};
        c.model->softBody = holder;
    }
    return c.model->softBody;
}

void SetPointer(uint8_t* at, const void* value) { std::memcpy(at, &value, sizeof value); }

bool ReadSoftNodes(Budget& in, uint8_t* mesh, uint64_t nodes, uint32_t version) {
    using namespace soft;
    const uint32_t fileBytes = version == Version("0013") ? 92u
                               : (version == Version("0014") || version == Version("0015")) ? 96u : 68u;
    auto* out = static_cast<uint8_t*>(in.c.block.TakeFront(nodes * kNodeBytes, 16));
    if (out == nullptr) return false;
    for (uint64_t n = 0; n < nodes; ++n) {
        float* node = reinterpret_cast<float*>(out + n * kNodeBytes);
        std::memset(node, 0, kNodeBytes);
        if (!in.Read(node, fileBytes)) return false;
        if (version == Version("0013")) {
            node[23] = 0.3f;
        } else if (fileBytes == 68u) {
            const float defaults[6] = {0.2f, 0.8f, 0.2f, 2.0f, 1.0f, 1.0f};
            std::memcpy(node + 17, defaults, sizeof defaults);
        }
        if (node[16] == 1.0f) {
            const uint32_t flags = Word(mesh, 0) | 2u;
            std::memcpy(mesh, &flags, 4);
        }
    }
    SetPointer(mesh + 56, out);
    return true;
}

bool ReadSoftLinks(Budget& in, uint8_t* mesh, uint32_t count, uint32_t version) {
    using namespace soft;
    if (count == 0) return true;
    const uint32_t tailBytes = version < Version("0014") ? 8u : 32u;
    auto* out = static_cast<uint8_t*>(in.c.block.TakeFront(uint64_t{count} * kLinkBytes, 16));
    if (out == nullptr) return false;
    for (uint32_t l = 0; l < count; ++l) {
        uint8_t* link = out + uint64_t{l} * kLinkBytes;
        std::memset(link, 0, kLinkBytes);
        if (!in.Read(link, kLinkHeadBytes)) return false;
        const uint32_t pairs = Word(link, 9);
        if (pairs > kMaxLinkPairs) return false;
        for (uint32_t p = 0; p < kMaxLinkPairs; ++p) {
            uint8_t* pair = link + kLinkHeadBytes + 8u * p;
            if (p < pairs) {
                if (!in.Read(pair, 8)) return false;
            } else {
                const int32_t none = -1;
                const float zero = 0.0f;
                std::memcpy(pair, &none, 4);
                std::memcpy(pair + 4, &zero, 4);
            }
        }
        if (!in.Read(link + kLinkHeadBytes + 8u * kMaxLinkPairs, tailBytes)) return false;
    }
    SetPointer(mesh + 64, out);
    return true;
}

bool ReadSoftValueRecords(Budget& in, uint8_t* mesh, uint32_t count) {
    using namespace soft;
    if (count == 0) return true;
    auto* out = static_cast<uint8_t*>(in.c.block.TakeFront(uint64_t{count} * kValueRecordBytes, 16));
    if (out == nullptr) return false;
    for (uint32_t r = 0; r < count; ++r) {
        uint8_t* record = out + uint64_t{r} * kValueRecordBytes;
        std::memset(record + 8, 0xFF, kValueRecordBytes - 8u);
        if (!in.Read(record, 8)) return false;
        const uint32_t values = Word(record, 1);
        if (values > kMaxRecordValues || !in.Read(record + 8, uint64_t{values} * 4u)) return false;
    }
    SetPointer(mesh + 72, out);
    return true;
}

bool ReadSoftPointerLists(Budget& in, uint8_t* mesh, uint32_t count) {
    if (count == 0) return true;
    auto* table = static_cast<uint32_t**>(in.c.block.TakeFront(uint64_t{count} * sizeof(uint32_t*), 8));
    if (table == nullptr) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t values = 0;
        if (!in.Value(&values)) return false;
        auto* list = static_cast<uint32_t*>(in.c.block.TakeFront(4u + uint64_t{values} * 4u, 4));
        if (list == nullptr) return false;
        list[0] = values;
        if (!in.Read(list + 1, uint64_t{values} * 4u)) return false;
        table[i] = list;
    }
    SetPointer(mesh + 80, table);
    return true;
}

bool ReadSoftMesh(Budget& in, uint8_t* mesh, uint32_t version) {
    using namespace soft;
    uint32_t headerBytes = 48;
    if (version == Version("0010") || version == Version("0012")) headerBytes = 36;
    else if (version == Version("0011")) headerBytes = 40;
    else if (version >= Version("0013") && version <= Version("0015")) headerBytes = 44;
    std::memset(mesh, 0, kMeshBytes);
    if (!in.Read(mesh, headerBytes)) return false;
    // The node counts: one u32 per node list from 0015, a single list of word-2 nodes before.
    const uint32_t lists = version >= Version("0015") ? Word(mesh, 1) : 1u;
    auto* counts = static_cast<uint32_t*>(in.c.block.TakeFront(uint64_t{lists} * 4u, 4));
    if (lists > 0 && counts == nullptr) return false;
    uint64_t nodes = 0;
    if (version >= Version("0015")) {
        if (!in.Read(counts, uint64_t{lists} * 4u)) return false;
    } else {
        counts[0] = Word(mesh, 2);
    }
    for (uint32_t i = 0; i < lists; ++i) nodes += counts[i];
    SetPointer(mesh + 48, lists > 0 ? counts : nullptr);
    if (nodes > 0 && !ReadSoftNodes(in, mesh, nodes, version)) return false;
    if (!ReadSoftLinks(in, mesh, Word(mesh, 3), version)) return false;
    if (!ReadSoftValueRecords(in, mesh, Word(mesh, 4))) return false;
    if (!ReadSoftPointerLists(in, mesh, Word(mesh, 5))) return false;
    constexpr uint32_t kPlainArrays[5][2] = {{6, 4}, {7, 4}, {8, 4}, {9, 12}, {10, 32}};
    for (uint32_t a = 0; a < 5; ++a) {
        const uint64_t bytes = uint64_t{Word(mesh, kPlainArrays[a][0])} * kPlainArrays[a][1];
        if (bytes == 0) continue;
        void* at = in.c.block.TakeFront(bytes, 16);
        if (at == nullptr || !in.Read(at, bytes)) return false;
        SetPointer(mesh + 88 + 8 * a, at);
    }
    if ((Word(mesh, 0) & 1u) != 0) {
        uint32_t length = 0;
        uint8_t* block = ReadVariableBlock(in, 4, &length);
        if (block == nullptr) return false;
        SetPointer(mesh + 136, block);
    }
    return true;
}

bool ReadSoftGroup(Budget& in, uint8_t* group) {
    using namespace soft;
    std::memset(group, 0, kGroupBytes);
    if (!in.Read(group, kGroupHeaderBytes)) return false;
    const uint64_t bytes = uint64_t{Word(group, 4)} * kGroupRecordBytes;
    if (bytes == 0) return true;
    void* at = in.c.block.TakeFront(bytes, 16);
    if (at == nullptr || !in.Read(at, bytes)) return false;
    SetPointer(group + 24, at);
    return true;
}

// A SOFT list of `entryBytes` entries read by `read`, hung on the holder's slot.
template <class ReadEntry>
bool ReadSoftList(Budget& in, EntryList* SoftBodyHolder::*slot, uint32_t entryBytes, ReadEntry read) {
    SoftBodyHolder* holder = SoftHolder(in.c);
    if (holder == nullptr || holder->*slot != nullptr) return false;
    bool ok = false;
    holder->*slot = ReadEntryList(in, entryBytes, &ok, read);
    return ok;
}

bool ReadCollisionGroups(Budget& in, uint32_t version) {
    if (in.c.model->collisionGroups != nullptr) return false;
    uint32_t count = 0;
    if (!in.Value(&count)) return false;
    auto* table = static_cast<CollisionGroupTable*>(
        in.c.block.TakeFront(sizeof(CollisionGroupTable) + uint64_t{count} * sizeof(CollisionGroup), 8));
    if (table == nullptr) return false;
    table->groupCount = count;
    in.c.model->collisionGroups = table;
    const uint32_t shapeBytes = version < Version("0013") ? 96u : 112u;
    for (uint32_t g = 0; g < count; ++g) {
        CollisionGroup& group = table->Groups()[g];
        uint32_t head[2] = {};
        if (!in.Read(head, sizeof head)) return false;
        group.value = head[0];
        group.shapeCount = head[1];
        if (head[1] == 0) continue;
        group.shapes = static_cast<CollisionShape*>(in.c.block.TakeBack(uint64_t{head[1]} * sizeof(CollisionShape)));
        if (group.shapes == nullptr) return false;
        for (uint32_t s = 0; s < head[1]; ++s) {
            CollisionShape& shape = group.shapes[s];
            std::memset(shape.rest + 16, 0xFF, 4);  // the two u16 words at bytes 96 and 98
            if (!in.Read(&shape, shapeBytes)) return false;
            const uint32_t type = shape.shapeType;
            if (type == 2 || (type >= 5 && type <= 8)) continue;
            for (int k = 0; k < 3; ++k) {
                float* axis = shape.axes[k];
                const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
                // A zero-length (or non-finite) axis has no direction to carry an extent.
                if (!(length > 0.0f) || !std::isfinite(length)) return false;
                const float scale = shape.halfExtents[k] / length;
                for (int i = 0; i < 4; ++i) axis[i] *= scale;
            }
        }
    }
    return true;
}

bool ReadCollisionBlobs(Budget& in) {
    if (in.c.model->collisionBlobs != nullptr) return false;
    uint32_t count = 0;
    if (!in.Value(&count)) return false;
    auto* table = static_cast<CollisionBlobTable*>(
        in.c.block.TakeFront(sizeof(CollisionBlobTable) + uint64_t{count} * sizeof(void*), 8));
    if (table == nullptr) return false;
    table->count = count;
    in.c.model->collisionBlobs = table;
    for (uint32_t i = 0; i < count; ++i) {
        CollisionBlob head{};
        if (!in.Read(&head, sizeof head) || head.size < 8u) return false;
        auto* blob = static_cast<CollisionBlob*>(in.c.block.TakeFront(head.size, 4));
        if (blob == nullptr) return false;
        *blob = head;
        if (!in.Read(blob + 1, head.size - 8u)) return false;
        table->Blobs()[i] = blob;
    }
    return true;
}

bool ReadExtraNodes(Budget& in) {
    if (in.c.model->extraNodes != nullptr) return false;
    uint32_t count = 0;
    if (!in.Value(&count)) return false;
    auto* table = static_cast<ExtraNodeTable*>(in.c.block.TakeFront(sizeof(ExtraNodeTable), 8));
    if (table == nullptr) return false;
    table->count = count;
    in.c.model->extraNodes = table;
    if (count == 0) return true;
    table->records = static_cast<uint8_t*>(in.c.block.TakeBack(uint64_t{count} * 48u));
    if (table->records == nullptr || !in.Read(table->records, uint64_t{count} * 48u)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t words[2] = {};
        std::memcpy(words, table->records + 48u * i, 8);
        if (words[0] < 0 || words[1] < 0) table->hasNegative = 1;
    }
    return true;
}

bool ReadExtraTable2(Budget& in) {
    if (in.c.model->extraTable2 != nullptr) return false;
    uint32_t count = 0;
    if (!in.Value(&count)) return false;
    auto* table = static_cast<ExtraTable2*>(in.c.block.TakeFront(sizeof(ExtraTable2) + uint64_t{count} * 32u, 16));
    if (table == nullptr || !in.Read(table + 1, uint64_t{count} * 32u)) return false;
    table->count = count;
    in.c.model->extraTable2 = table;
    return true;
}

// The unit vector perpendicular to `d` in the plane of `d` and the up axis (0, 1, 0); zero
// when the segment is vertical or empty.
void FrameVector(const float* d, float* out) {
    // c = d x up, v = c x d.
    const float cx = -d[2], cy = 0.0f, cz = d[0];
    float v[3] = {cy * d[2] - cz * d[1], cz * d[0] - cx * d[2], cx * d[1] - cy * d[0]};
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) out[i] = length > 0.0f ? v[i] / length : 0.0f;
}

bool ReadHairGroups(Budget& in, uint32_t version) {
    if (in.c.model->hairGroups != nullptr) return false;
    uint32_t headerBytes = 0;
    if (version == Version("0010")) headerBytes = 48;
    else if (version == Version("0011")) headerBytes = 52;
    else if (version == Version("0012")) headerBytes = 76;
    else return false;
    uint32_t count = 0;
    if (!in.Value(&count)) return false;
    auto* table = static_cast<HairGroupTable*>(
        in.c.block.TakeFront(sizeof(HairGroupTable) + uint64_t{count} * sizeof(HairGroup), 16));
    if (table == nullptr) return false;
    table->count = count;
    in.c.model->hairGroups = table;
    const bool old = version != Version("0012");
    for (uint32_t g = 0; g < count; ++g) {
        HairGroup& group = table->Groups()[g];
        if (!in.Read(group.header, headerBytes)) return false;
        const uint32_t strands = group.StrandCount(), values = group.ValueCount(), points = group.PointCount();
        if (strands > 0) {
            group.strands = static_cast<uint8_t*>(in.c.block.TakeFront(uint64_t{strands} * 44u, 16));
            if (group.strands == nullptr) return false;
            for (uint32_t s = 0; s < strands; ++s) {
                uint8_t* strand = group.strands + 44u * s;
                if (!in.Read(strand, old ? 28u : 44u)) return false;
                if (old) {
                    const float minusOne = -1.0f;
                    std::memcpy(strand + 28, &minusOne, 4);
                }
            }
        }
        if (values + uint64_t{points} > 0) {
            auto* block = static_cast<uint8_t*>(in.c.block.TakeFront(uint64_t{values} * 4u + uint64_t{points} * 12u, 16));
            if (block == nullptr || !in.Read(block, uint64_t{values} * 4u + uint64_t{points} * 12u)) return false;
            group.values = values > 0 ? reinterpret_cast<uint32_t*>(block) : nullptr;
            group.positions = reinterpret_cast<float*>(block + uint64_t{values} * 4u);
        }
        if (!old) continue;
        if (version == Version("0010")) {
            const uint32_t twenty = 20;
            std::memcpy(group.header + 48, &twenty, 4);
        }
        std::memcpy(group.header + 60, group.header + 16, 12);  // floats 4..6 to 15..17
        const float minusOne = -1.0f;
        const uint32_t two = 2;
        std::memcpy(group.header + 56, &minusOne, 4);
        std::memcpy(group.header + 72, &minusOne, 4);
        std::memcpy(group.header + 52, &two, 4);
        for (uint32_t s = 0; s < strands; ++s) {
            uint8_t* strand = group.strands + 44u * s;
            const uint32_t p = Word(strand, 6);
            // The segment p..p+1 must lie among the group's points.
            if (uint64_t{p} + 1u >= points) return false;
            const float* a = group.positions + 3u * p;
            const float d[3] = {a[3] - a[0], a[4] - a[1], a[5] - a[2]};
            float frame[3];
            FrameVector(d, frame);
            std::memcpy(strand + 32, frame, 12);
        }
    }
    return true;
}

// One sub-section of a chunk; false fails the load.
bool ReadSubSection(Budget& in, uint32_t id, uint32_t type, uint32_t version) {
    bool ok = true;
    EntryList* list = nullptr;
    LoadContext& c = in.c;
    switch (id) {
    case kChunkCOLL:
        if (type == 1) return ReadCollisionGroups(in, version);
        if (type == 2) return ReadCollisionBlobs(in);
        return true;
    case kChunkEXTR:
        if (type == 1) return ReadExtraNodes(in);
        if (type == 2) return ReadExtraTable2(in);
        return true;
    case kChunkHAIR: return type == 1 ? ReadHairGroups(in, version) : true;
    case kChunkNUNV:
        if (type != 1) return true;
        if (c.model->clothNunv1 != nullptr) return false;
        {
            ListSpec spec = kNunv;
            if (version == Version("0000")) spec.headerBytes = 100;
            list = ReadList(in, spec, &ok, nullptr, version);
        }
        c.model->clothNunv1 = list;
        return ok;
    case kChunkNUNO:
        if (type == 1) {
            if (c.model->clothNuno1 != nullptr) return false;
            ListSpec spec = kNuno1;
            if (version <= Version("0023")) spec.headerBytes = 100;
            c.model->clothNuno1 = ReadList(in, spec, &ok, ConvertNuno1, version);
            return ok;
        }
        if (type == 3) {
            if (c.model->clothNuno3 != nullptr) return false;
            ListSpec spec = kNuno3;
            if (version > Version("0029")) spec.headerBytes = 40;
            c.model->clothNuno3 = ReadList(in, spec, &ok, ReadNuno3Block, version);
            return ok;
        }
        if (type == 4) {
            if (c.model->clothNuno4 != nullptr) return false;
            ListSpec spec = kNuno4;
            if (version <= Version("0030")) spec.headerBytes = 20;
            c.model->clothNuno4 = ReadList(in, spec, &ok, ReadNuno4Vectors, version, ReadNuno4Records);
            return ok;
        }
        if (type == 2) {
            if (c.model->clothNuno2 != nullptr) return false;
            ListSpec spec = kNuno2;
            if (version <= Version("0023")) spec.headerBytes = 64;
            else if (version <= Version("0027")) spec.headerBytes = 80;
            c.model->clothNuno2 = ReadList(in, spec, &ok, ConvertNuno2, version);
            return ok;
        }
        if (type == 5) {
            if (c.model->clothNuno5 != nullptr) return false;
            c.model->clothNuno5 = ReadNuno5(in, version, &ok);
            return ok;
        }
        return true;
    case kChunkSOFT:
        if (type == 1)
            return ReadSoftList(in, &SoftBodyHolder::meshes, soft::kMeshBytes,
                                [&](uint8_t* mesh) { return ReadSoftMesh(in, mesh, version); });
        if (type == 2)
            return ReadSoftList(in, &SoftBodyHolder::groups, soft::kGroupBytes,
                                [&](uint8_t* group) { return ReadSoftGroup(in, group); });
        return true;
    case kChunkNUNS:
        if (type != 1) return true;
        if (c.model->clothNuns1 != nullptr) return false;
        c.model->clothNuns1 = ReadList(in, kNuns, &ok, nullptr, version);
        return ok;
    default: return true;
    }
}

} // namespace g1m_simulation

bool ReadSimulationChunk(LoadContext& context, uint32_t id, uint32_t version, uint32_t chunkSize) {
    using namespace g1m_simulation;
    uint64_t left = chunkSize - uint64_t{kChunkHeaderBytes};
    uint32_t count = 0;
    if (left < 4 || !context.in.Value(&count)) return false;
    left -= 4;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t head[2] = {};
        // A sub-section counts its own 8-byte head and must lie inside the chunk.
        if (left < 8 || !context.in.Read(head, sizeof head) || head[1] < 8u || head[1] > left) return false;
        left -= head[1];
        Budget in{context, head[1] - 8u};
        if (!ReadSubSection(in, id, head[0] & 0xFFFFu, version)) return false;
        if (!context.in.Skip(in.left)) return false;
    }
    return context.in.Skip(left);
}

} // namespace jxgl::g1m
