// The simulation chunks of a G1M file (COLL, EXTR, HAIR, NUNO, NUNS, NUNV, SOFT): the shared
// sub-section framing and the handlers of the list sub-sections.
//
// Framing: u32 sub-section count; each sub-section {u32 type (low 16 bits compared), u32 size
// counting its whole self}. A handler reads only inside its sub-section's size; whatever it
// leaves is skipped, and so is a sub-section of a type the chunk does not handle. Bytes the
// chunk size leaves behind the last sub-section are skipped too.

#include "engine/scene/model/g1m_chunk_io.h"
#include "engine/scene/model/g1m_format.h"
#include "engine/scene/model/model_data.h"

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

// A list sub-section: entry count, then per entry its header and arrays. Returns the table
// (an empty list gives null and true through *ok).
using EntryHook = bool (*)(Budget& in, uint8_t* entry, uint32_t version);

EntryList* ReadList(Budget& in, const ListSpec& spec, bool* ok, EntryHook convert, uint32_t version,
                    EntryHook afterArrays = nullptr) {
    *ok = false;
    uint32_t count = 0;
    if (!in.Value(&count)) return nullptr;
    if (count == 0) {
        *ok = true;
        return nullptr;
    }
    auto* list = static_cast<EntryList*>(in.c.block.TakeFront(sizeof(EntryList) + uint64_t{count} * spec.entryBytes, 16));
    if (list == nullptr) return nullptr;
    list->count = count;
    list->entryBytes = spec.entryBytes;
    for (uint32_t e = 0; e < count; ++e) {
        uint8_t* entry = list->Entry(e);
        if (!in.Read(entry, spec.headerBytes)) return nullptr;
        if (convert != nullptr && !convert(in, entry, version)) return nullptr;
        for (size_t a = 0; a < spec.arrays.size(); ++a) {
            const ArraySpec& array = spec.arrays[a];
            uint64_t elements = Word(entry, uint32_t(array.field));
            if (array.plus >= 0) elements += Word(entry, uint32_t(array.plus));
            void* at = nullptr;
            if (elements == 0 && array.defaultPairField >= 0) {
                auto* pair = static_cast<uint32_t*>(in.c.block.TakeFront(8, 4));
                if (pair == nullptr) return nullptr;
                pair[0] = 0;
                pair[1] = Word(entry, uint32_t(array.defaultPairField)) - 1u;
                at = pair;
            } else if (elements > 0) {
                const uint64_t bytes = elements * array.elementBytes;
                at = array.back ? in.c.block.TakeBack(bytes) : in.c.block.TakeFront(bytes, 16);
                if (at == nullptr || !in.Read(at, bytes)) return nullptr;
            }
            std::memcpy(entry + spec.pointerOffset + 8 * a, &at, sizeof at);
        }
        if (afterArrays != nullptr && !afterArrays(in, entry, version)) return nullptr;
    }
    *ok = true;
    return list;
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
