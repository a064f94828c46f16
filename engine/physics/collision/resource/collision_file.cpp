// G1CO collision file reader; see collision_file.h.

#include "engine/physics/collision/resource/collision_file.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream.h"
#include "engine/physics/collision/world/collision_shape.h"
#include "engine/physics/collision/world/collision_system.h"
#include "engine/physics/geometry/hull/hull_data.h"
#include "engine/physics/geometry/mesh/bvh_mesh_data.h"

#include <cstring>

namespace jxgl {

namespace collision_file {

constexpr SAllocTag kFileTag{28, 0, nullptr};
constexpr SAllocTag kSetTag{17, 0, nullptr};

// Record bytes of a primitive kind; 0 for kinds the list may not hold.
uint64_t RecordBytes(uint8_t kind) {
    switch (kind) {
    case kShapeBox: return 80;
    case kShapeSphere: return 20;
    case kShapeCylinder:
    case kShapeCapsule: return 40;
    default: return 0;
    }
}

bool HeaderIsValid(const CollisionFileHeader& h) {
    return h.magic == kCollisionFileMagic && h.version >= 50 && h.count > 0 &&
           int64_t(h.totalSize) >= int64_t(sizeof(CollisionFileHeader)) + h.skip;
}

S_FLOAT_VECTOR4 ReadVector(const uint8_t* p) {
    S_FLOAT_VECTOR4 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

float ReadFloat(const uint8_t* p) {
    float f;
    std::memcpy(&f, p, sizeof(f));
    return f;
}

} // namespace collision_file

namespace cf = collision_file;

void CollisionSet::OnFinalRelease() {
    for (uint32_t i = 0; i < m_count; ++i)
        if (m_shapes[i] != nullptr) m_shapes[i]->Release();
    if (m_mesh != nullptr) m_mesh->Release();
    if (m_hull != nullptr) m_hull->Release();
    IMemoryAllocator* allocator = m_allocator;
    this->~CollisionSet();
    allocator->Free(this);
}

CollisionSet* CCollisionSystem::LoadCollisionSet(IInputStream& stream) {
    CollisionFileHeader header;
    if (stream.ReadBytes(&header, 0, sizeof(header)) != sizeof(header) || !cf::HeaderIsValid(header)) return nullptr;
    const uint64_t size = uint64_t(header.totalSize);
    auto* file = static_cast<uint8_t*>(m_secondAllocator->AllocateAligned(size, 16, cf::kFileTag));
    if (file == nullptr) return nullptr;
    std::memcpy(file, &header, sizeof(header));
    CollisionSet* set = nullptr;
    const uint64_t rest = size - sizeof(header);
    if (stream.ReadBytes(file, sizeof(header), rest) == rest) set = ParseCollisionFile(file, size);
    m_secondAllocator->Free(file);
    return set;
}

CollisionSet* CCollisionSystem::ParseCollisionFile(const uint8_t* file, uint64_t size) {
    CollisionFileHeader header;
    if (size < sizeof(header)) return nullptr;
    std::memcpy(&header, file, sizeof(header));
    if (!cf::HeaderIsValid(header) || uint64_t(header.totalSize) > size) return nullptr;
    size = uint64_t(header.totalSize);
    const uint32_t count = uint32_t(header.count);
    uint64_t cursor = sizeof(header) + header.skip;
    if (header.contentType == 1 || header.contentType == 2) return ParseCollisionBlob(file, size, cursor, header);
    // Every kind must be one the list can hold (an unknown one would shift the records after
    // it) and every record must lie inside the file.
    if (cursor + count > size) return nullptr;
    const uint8_t* kinds = file + cursor;
    uint64_t needed = cursor + count;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t bytes = cf::RecordBytes(kinds[i]);
        if (bytes == 0) return nullptr;
        needed += bytes;
    }
    if (needed > size) return nullptr;

    CollisionSet* set = NewCollisionSet(count);
    if (set == nullptr) return nullptr;
    cursor += count;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* r = file + cursor;
        CCollisionShape* shape = nullptr;
        switch (kinds[i]) {
        case kShapeBox: {
            Obb box;
            box.centre = cf::ReadVector(r);
            for (int a = 0; a < 3; ++a) box.axis[a] = cf::ReadVector(r + 16 + 16 * a);
            box.halfExtents = cf::ReadVector(r + 64);
            shape = CreateBoxShape(box);
            break;
        }
        case kShapeSphere: shape = CreateSphereShape(Sphere{cf::ReadVector(r), cf::ReadFloat(r + 16)}); break;
        default: {
            AxisShape axisShape{cf::ReadVector(r), cf::ReadVector(r + 16), cf::ReadFloat(r + 32), cf::ReadFloat(r + 36)};
            if (kinds[i] == kShapeCylinder) {
                Cylinder cylinder{};
                static_cast<AxisShape&>(cylinder) = axisShape;
                shape = CreateCylinderShape(cylinder);
            } else {
                Capsule capsule{};
                static_cast<AxisShape&>(capsule) = axisShape;
                shape = CreateCapsuleShape(capsule);
            }
            break;
        }
        }
        set->m_shapes[i] = shape;  // null when the pool could not grow
        cursor += cf::RecordBytes(kinds[i]);
    }
    return set;
}

CollisionSet* CCollisionSystem::NewCollisionSet(uint32_t count) {
    const uint64_t bytes = sizeof(CollisionSet) + sizeof(CCollisionShape*) * count;
    void* memory = m_allocator->AllocateAligned(bytes, 16, cf::kSetTag);
    if (memory == nullptr) return nullptr;
    auto* set = new (memory) CollisionSet();
    set->m_allocator = m_allocator;
    set->m_shapes = reinterpret_cast<CCollisionShape**>(static_cast<uint8_t*>(memory) + sizeof(CollisionSet));
    set->m_count = count;
    for (uint32_t i = 0; i < count; ++i) set->m_shapes[i] = nullptr;
    return set;
}

CollisionSet* CCollisionSystem::ParseCollisionBlob(const uint8_t* file, uint64_t size, uint64_t cursor,
                                                   const CollisionFileHeader& header) {
    // The blob readers check the whole blob against the bytes that remain in the file.
    if (cursor >= size) return nullptr;
    const uint8_t* blob = file + cursor;
    const uint64_t bytes = size - cursor;
    BvhMeshData* mesh = header.contentType == 1 ? ParseBvhBlob(blob, bytes, m_allocator) : nullptr;
    HullData* hull = header.contentType == 2 ? ParseHullBlob(blob, bytes, m_allocator) : nullptr;
    if (mesh == nullptr && hull == nullptr) return nullptr;
    CollisionSet* set = NewCollisionSet(uint32_t(header.count));
    if (set == nullptr) {
        if (mesh != nullptr) mesh->Release();
        if (hull != nullptr) hull->Release();
        return nullptr;
    }
    set->m_mesh = mesh;
    set->m_hull = hull;
    set->m_shapes[0] = mesh != nullptr ? CreateMeshShapeFromBvh(mesh) : CreateConvexShapeFromHull(hull);
    return set;
}

} // namespace jxgl
