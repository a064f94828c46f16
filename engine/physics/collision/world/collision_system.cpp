// The collision system: shape pool, world list and listener ids; see collision_system.h.

#include "engine/physics/collision/world/collision_system.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/spin_lock_scope.h"
#include "engine/physics/collision/kinds/hull_mesh_shape.h"
#include "engine/physics/collision/world/collision_world.h"
#include "engine/physics/geometry/hull/convex_hull.h"
#include "engine/physics/geometry/hull/hull_data.h"
#include "engine/physics/geometry/mesh/bvh_mesh_data.h"
#include "engine/physics/geometry/primitive_setup.h"

#include <cstring>
#include <mutex>

namespace jxgl {

namespace collision_system {

constexpr SAllocTag kCollisionTag{17, 0, nullptr};
constexpr size_t kBlockHeaderSize = (sizeof(ShapePoolBlock) + 15) & ~size_t(15);
constexpr uint32_t kItemSize = uint32_t((sizeof(CCollisionShape) + 15) & ~size_t(15));

// Creation and destruction of the global system are serialised by this lock.
std::mutex& SystemLock() {
    static std::mutex lock;
    return lock;
}
CCollisionSystem* g_collisionSystem = nullptr;

} // namespace collision_system

using namespace collision_system;

CCollisionSystem* CreateCollisionSystem(IMemoryAllocator* allocator, uint64_t worldCapacity, CCollisionSystem* shareSource,
                                        uint64_t shapesPerBlock, bool parallel, IMemoryAllocator* secondAllocator) {
    std::lock_guard<std::mutex> guard(SystemLock());
    if (shareSource != nullptr) {
        g_collisionSystem = shareSource;
        shareSource->IncrementRefCount();
        return shareSource;
    }
    if (g_collisionSystem != nullptr || allocator == nullptr || allocator->GetHeapSize() == 0) return nullptr;
    if (secondAllocator == nullptr) secondAllocator = allocator;
    if (secondAllocator->GetHeapSize() == 0) return nullptr;
    void* memory = allocator->AllocateAligned(sizeof(CCollisionSystem), 16, kCollisionTag);
    if (memory == nullptr) return nullptr;
    auto* system = new (memory) CCollisionSystem();
    system->m_refCount = 1;
    system->m_allocator = allocator;
    system->m_secondAllocator = secondAllocator;
    system->m_pool.itemSize = kItemSize;
    system->m_pool.itemsPerBlock = shapesPerBlock == 0 ? 512 : shapesPerBlock;
    g_collisionSystem = system;
    bool ok = system->PoolAddBlock();
    if (ok) {
        try {
            system->m_worlds.reserve(worldCapacity);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (!ok) {
        g_collisionSystem = nullptr;
        for (ShapePoolBlock* block = system->m_pool.head; block != nullptr;) {
            ShapePoolBlock* next = block->next;
            allocator->Free(block);
            block = next;
        }
        system->~CCollisionSystem();
        allocator->Free(memory);
        return nullptr;
    }
    system->m_parallel = parallel ? 1 : 0;
    return system;
}

CCollisionSystem* GetCollisionSystem() { return g_collisionSystem; }

bool CollisionSystemExists() { return g_collisionSystem != nullptr; }

void CCollisionSystem::OnFinalRelease() {
    std::lock_guard<std::mutex> guard(SystemLock());
    // Each world unregisters itself while it goes, so a copy of the list is walked.
    const std::vector<CCollisionWorld*> worlds = m_worlds;
    for (CCollisionWorld* world : worlds) world->DestroyFromSystem();
    m_worlds.clear();
    for (ShapePoolBlock* block = m_pool.head; block != nullptr;) {
        ShapePoolBlock* next = block->next;
        m_allocator->Free(block);
        block = next;
    }
    m_pool.head = nullptr;
    if (g_collisionSystem == this) g_collisionSystem = nullptr;
    IMemoryAllocator* allocator = m_allocator;
    this->~CCollisionSystem();
    allocator->Free(this);
}

uint16_t CCollisionSystem::NextListenerId() {
    CSpinLockScope guard(m_lock);
    if (m_listenerCounter < 15) return uint16_t(++m_listenerCounter);
    return 0xFFFF;
}

CCollisionWorld* CCollisionSystem::CreateWorld(uint64_t minimumCapacity, const WorldParameters* parameters) {
    CCollisionWorld* world = CCollisionWorld::Create(this, minimumCapacity, parameters);
    if (world == nullptr) return nullptr;
    bool added = false;
    {
        CSpinLockScope guard(m_lock);
        try {
            m_worlds.push_back(world);
            added = true;
        } catch (const std::bad_alloc&) {
        }
    }
    if (!added) {
        world->DestroyFromSystem();
        return nullptr;
    }
    world->IncrementRefCount();
    return world;
}

void CCollisionSystem::UnregisterWorld(CCollisionWorld* world) {
    CSpinLockScope guard(m_lock);
    for (auto it = m_worlds.begin(); it != m_worlds.end(); ++it) {
        if (*it == world) {
            m_worlds.erase(it);
            return;
        }
    }
}

bool CCollisionSystem::PoolAddBlock() {
    const uint64_t capacity = m_pool.itemsPerBlock;
    const uint64_t bytes = kBlockHeaderSize + capacity * m_pool.itemSize;
    auto* raw = static_cast<unsigned char*>(m_allocator->AllocateAligned(bytes, 16, kCollisionTag));
    if (raw == nullptr) return false;
    auto* block = reinterpret_cast<ShapePoolBlock*>(raw);
    block->previous = nullptr;
    block->next = m_pool.head;
    block->firstItem = raw + kBlockHeaderSize;
    block->capacity = uint32_t(capacity);
    block->freeHead = 0;
    block->freeCount = uint32_t(capacity);
    block->itemSize = m_pool.itemSize;
    for (uint32_t i = 0; i < block->capacity; ++i) {
        const uint32_t next = i + 1;
        std::memcpy(block->firstItem + uint64_t(i) * block->itemSize, &next, sizeof(next));
    }
    if (m_pool.head != nullptr) m_pool.head->previous = block;
    m_pool.head = block;
    return true;
}

void* CCollisionSystem::PoolTake() {
    ShapePoolBlock* block = m_pool.head;
    while (block != nullptr && block->freeCount == 0) block = block->next;
    if (block == nullptr) {
        if (!PoolAddBlock()) return nullptr;
        block = m_pool.head;
    } else if (block != m_pool.head) {
        block->previous->next = block->next;
        if (block->next != nullptr) block->next->previous = block->previous;
        block->previous = nullptr;
        block->next = m_pool.head;
        m_pool.head->previous = block;
        m_pool.head = block;
    }
    unsigned char* item = block->firstItem + uint64_t(block->freeHead) * block->itemSize;
    uint32_t next = 0;
    std::memcpy(&next, item, sizeof(next));
    block->freeHead = next;
    --block->freeCount;
    return item;
}

void CCollisionSystem::ReturnShape(CCollisionShape* shape) {
    auto* item = reinterpret_cast<unsigned char*>(shape);
    if (m_poolLocking) AcquireSpinLock(m_lock);
    for (ShapePoolBlock* block = m_pool.head; block != nullptr; block = block->next) {
        const unsigned char* end = block->firstItem + uint64_t(block->capacity) * block->itemSize;
        if (item < block->firstItem || item >= end) continue;
        const uint64_t offset = uint64_t(item - block->firstItem);
        if (offset % block->itemSize != 0) break;
        std::memcpy(item, &block->freeHead, sizeof(uint32_t));
        block->freeHead = uint32_t(offset / block->itemSize);
        ++block->freeCount;
        break;
    }
    if (m_poolLocking) ReleaseSpinLock(m_lock);
}

size_t CCollisionSystem::PoolBlockCount() const {
    size_t count = 0;
    for (const ShapePoolBlock* block = m_pool.head; block != nullptr; block = block->next) ++count;
    return count;
}

CCollisionShape* CCollisionSystem::TakeShape(uint8_t kind, const void* record, size_t recordSize) {
    if (m_poolLocking) AcquireSpinLock(m_lock);
    void* item = PoolTake();
    if (m_poolLocking) ReleaseSpinLock(m_lock);
    if (item == nullptr) return nullptr;
    auto* shape = new (item) CCollisionShape();
    shape->kind = kind;
    shape->system = this;
    std::memcpy(shape->m_kindData, record, recordSize);
    return shape;
}

CCollisionShape* CCollisionSystem::CreateBoxShape(const Obb& box) {
    CCollisionShape* shape = TakeShape(kShapeBox, &box, sizeof(Obb));
    if (shape != nullptr) shape->SetRotation(ObbAxesToQuaternion(box));
    return shape;
}

CCollisionShape* CCollisionSystem::CreateSphereShape(const Sphere& sphere) {
    CCollisionShape* shape = TakeShape(kShapeSphere, &sphere, sizeof(Sphere));
    if (shape != nullptr) shape->SetRotation({0.0f, 0.0f, 0.0f, 1.0f});
    return shape;
}

CCollisionShape* CCollisionSystem::CreateCylinderShape(const Cylinder& cylinder) {
    CCollisionShape* shape = TakeShape(kShapeCylinder, &cylinder, sizeof(Cylinder));
    if (shape != nullptr) shape->SetRotation(AxisShapeToQuaternion(cylinder));
    return shape;
}

CCollisionShape* CCollisionSystem::CreateCapsuleShape(const Capsule& capsule) {
    CCollisionShape* shape = TakeShape(kShapeCapsule, &capsule, sizeof(Capsule));
    if (shape != nullptr) shape->SetRotation(AxisShapeToQuaternion(capsule));
    return shape;
}

CCollisionShape* CCollisionSystem::CreateHeightGridShape(const HeightGrid& grid) {
    CCollisionShape* shape = TakeShape(kShapeHeightGrid, &grid, sizeof(HeightGrid));
    if (shape != nullptr) shape->SetRotation({0.0f, 0.0f, 0.0f, 1.0f});
    return shape;
}

CCollisionShape* CCollisionSystem::CreateHeightGridShapeFromData(HeightGridData* data) {
    if (data == nullptr) return nullptr;
    HeightGrid grid{};
    HeightGridAttach(grid, data);
    data->IncrementRefCount();
    CCollisionShape* shape = CreateHeightGridShape(grid);
    if (shape == nullptr) data->Release();
    return shape;
}

CCollisionShape* CCollisionSystem::CreateConvexShape(const ConvexPrimitive& convex) {
    static_assert(sizeof(ConvexPrimitive) <= kShapeKindDataRoom && sizeof(CollisionMesh) <= kShapeKindDataRoom,
                  "the placed kinds fit a shape's record room");
    CCollisionShape* shape = TakeShape(kShapeConvex, &convex, sizeof(ConvexPrimitive));
    if (shape != nullptr) shape->SetRotation(HullMeshShapeOrientation(convex));
    return shape;
}

CCollisionShape* CCollisionSystem::CreateMeshShape(const CollisionMesh& mesh) {
    CCollisionShape* shape = TakeShape(kShapeMesh, &mesh, sizeof(CollisionMesh));
    if (shape != nullptr) shape->SetRotation(HullMeshShapeOrientation(mesh));
    return shape;
}

CCollisionShape* CCollisionSystem::CreateConvexShapeAddRef(const ConvexPrimitive& convex) {
    if (convex.hull != nullptr) convex.hull->IncrementRefCount();
    CCollisionShape* shape = CreateConvexShape(convex);
    if (shape == nullptr && convex.hull != nullptr) convex.hull->Release();
    return shape;
}

CCollisionShape* CCollisionSystem::CreateConvexShapeFromHull(HullData* hull) {
    if (hull == nullptr) return nullptr;
    ConvexPrimitive convex{};
    convex.placement = IdentityMatrix44();
    convex.localBounds = ConvexHullComputeBounds(*hull);
    convex.scale = 1.0f;
    convex.hull = hull;
    return CreateConvexShapeAddRef(convex);
}

CCollisionShape* CCollisionSystem::CreateMeshShapeFromBvh(BvhMeshData* data) {
    if (data == nullptr) return nullptr;
    CollisionMesh mesh{};
    mesh.placement = IdentityMatrix44();
    mesh.localBounds = data->Root().box;
    mesh.scale = 1.0f;
    mesh.mesh = data;
    data->IncrementRefCount();
    CCollisionShape* shape = CreateMeshShape(mesh);
    if (shape == nullptr) data->Release();
    return shape;
}

CCollisionShape* CCollisionSystem::CloneShape(const CCollisionShape& source) {
    const size_t size = CCollisionShape::GetKindDataSize(source.kind);
    if (size == 0) return nullptr;
    CCollisionShape* shape = TakeShape(source.kind, source.m_kindData, size);
    if (shape == nullptr) return nullptr;
    shape->rotation = source.rotation;
    shape->categoryBits = source.categoryBits;
    shape->ignoreBits = source.ignoreBits;
    if (shape->kind == kShapeHeightGrid && shape->Data<HeightGrid>().data != nullptr)
        shape->Data<HeightGrid>().data->IncrementRefCount();
    if (shape->kind == kShapeConvex && shape->Data<ConvexPrimitive>().hull != nullptr)
        shape->Data<ConvexPrimitive>().hull->IncrementRefCount();
    if (shape->kind == kShapeMesh && shape->Data<CollisionMesh>().mesh != nullptr)
        shape->Data<CollisionMesh>().mesh->IncrementRefCount();
    return shape;
}

} // namespace jxgl
