#pragma once
// The collision system: the one owner of every collision shape. It hands out shapes from a
// pool of fixed-size records in 16-byte aligned blocks, keeps the list of collision worlds and
// hands out listener ids for world callbacks.
//
//   jxgl::CCollisionSystem* system = jxgl::CreateCollisionSystem(&heap, 1, nullptr, 512, false, nullptr);
//   system->SetPoolLocking(true);
//   jxgl::CCollisionShape* box = system->CreateBoxShape(obb);
//   jxgl::CCollisionWorld* world = system->CreateWorld(64, nullptr);
//   ...
//   box->Release();
//   system->Release();   // destroys the worlds and the pool
//
// One system exists at a time (GetCollisionSystem). Its spin lock guards the world list, the
// listener-id counter and, with pool locking on, every pool take and return.

#include "engine/core/services/resource_base.h"
#include "engine/physics/collision/world/collision_shape.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace jxgl {

class IMemoryAllocator;
class IInputStream;
class CCollisionWorld;
class HullData;
class BvhMeshData;
class CollisionSet;
struct CollisionFileHeader;
struct WorldParameters;

/// One block of pool items: its header, then the items (16-byte aligned).
struct ShapePoolBlock {
    ShapePoolBlock* previous;
    ShapePoolBlock* next;
    unsigned char* firstItem;
    uint32_t capacity;
    uint32_t freeHead;   ///< index of the first free item; capacity marks the end
    uint32_t freeCount;
    uint32_t itemSize;
};

/// The pool of shape records: a list of blocks with in-place free lists.
struct ShapePool {
    uint64_t itemsPerBlock = 512;
    uint32_t itemSize = 0;
    ShapePoolBlock* head = nullptr;
};

/// The global collision system.
class CCollisionSystem final : public CResource {
public:
    /// Destroys the worlds, frees the pool and the record, clears the global.
    void OnFinalRelease() override;

    /// Pool takes and returns under the spin lock when on.
    void SetPoolLocking(bool on) { m_poolLocking = on ? 1 : 0; }
    bool IsPoolLocking() const { return m_poolLocking != 0; }
    /// The parallel-processing switch read by worlds and their broad phases.
    bool IsParallel() const { return m_parallel != 0; }
    /// A listener id 4 to 15, or 0xFFFF when all are taken.
    uint16_t NextListenerId();

    /// A world of at least `minimumCapacity` members, held by the system's list; null on failure.
    CCollisionWorld* CreateWorld(uint64_t minimumCapacity, const WorldParameters* parameters);
    /// Removes the world from the list (its own destruction calls this).
    void UnregisterWorld(CCollisionWorld* world);
    /// Worlds in the list.
    size_t WorldCount() const { return m_worlds.size(); }

    /// Shape creation: one reference for the caller, or null when the pool cannot grow.
    CCollisionShape* CreateBoxShape(const Obb& box);
    CCollisionShape* CreateSphereShape(const Sphere& sphere);
    CCollisionShape* CreateCylinderShape(const Cylinder& cylinder);
    CCollisionShape* CreateCapsuleShape(const Capsule& capsule);
    /// The record's data reference passes to the shape without a new reference.
    CCollisionShape* CreateHeightGridShape(const HeightGrid& grid);
    /// Adds a reference to the height data and builds the record around it.
    CCollisionShape* CreateHeightGridShapeFromData(HeightGridData* data);
    /// The record's hull or mesh reference passes to the shape without a new reference.
    CCollisionShape* CreateConvexShape(const ConvexPrimitive& convex);
    CCollisionShape* CreateMeshShape(const CollisionMesh& mesh);
    /// Adds a reference to the record's hull, then creates.
    CCollisionShape* CreateConvexShapeAddRef(const ConvexPrimitive& convex);
    /// Adds a reference to the data and builds an unplaced record around it (identity
    /// placement, scale 1, the data's own bounds).
    CCollisionShape* CreateConvexShapeFromHull(HullData* hull);
    CCollisionShape* CreateMeshShapeFromBvh(BvhMeshData* mesh);
    /// A new shape of the same kind and data, masks and rotation; not in any world, dirty.
    CCollisionShape* CloneShape(const CCollisionShape& source);

    /// Reads a collision file into a set of shapes; null for a refused file or when memory
    /// runs out (collision_file.cpp).
    CollisionSet* LoadCollisionSet(IInputStream& stream);
    /// Parses a whole file image of `size` bytes (the header's size word must fit in it).
    CollisionSet* ParseCollisionFile(const uint8_t* file, uint64_t size);

    /// Runs nothing but the pool return of an already destructed shape record.
    void ReturnShape(CCollisionShape* shape);

    IMemoryAllocator* Allocator() const { return m_allocator; }
    IMemoryAllocator* SecondAllocator() const { return m_secondAllocator; }
    /// Blocks currently in the pool.
    size_t PoolBlockCount() const;

private:
    friend CCollisionSystem* CreateCollisionSystem(IMemoryAllocator*, uint64_t, CCollisionSystem*, uint64_t, bool,
                                                   IMemoryAllocator*);
    CCollisionSystem() = default;
    ~CCollisionSystem() override = default;

    CCollisionShape* TakeShape(uint8_t kind, const void* record, size_t recordSize);
    // A set of `count` null shape entries (collision_file.cpp).
    CollisionSet* NewCollisionSet(uint32_t count);
    // The set of a mesh (content type 1) or hull (2) file whose blob starts at `cursor`.
    CollisionSet* ParseCollisionBlob(const uint8_t* file, uint64_t size, uint64_t cursor,
                                     const CollisionFileHeader& header);
    void* PoolTake();
    bool PoolAddBlock();

    std::vector<CCollisionWorld*> m_worlds;
    ShapePool m_pool;
    IMemoryAllocator* m_allocator = nullptr;
    IMemoryAllocator* m_secondAllocator = nullptr;
    std::atomic<uint32_t> m_lock{0};
    uint64_t m_listenerCounter = 3;
    uint8_t m_parallel = 0;
    uint8_t m_poolLocking = 0;
};

/// Creates the global system; a share source's system is returned (with a new reference)
/// instead; null when a system already exists or an allocation fails.
CCollisionSystem* CreateCollisionSystem(IMemoryAllocator* allocator, uint64_t worldCapacity, CCollisionSystem* shareSource,
                                        uint64_t shapesPerBlock, bool parallel, IMemoryAllocator* secondAllocator);
/// The global system or null.
CCollisionSystem* GetCollisionSystem();
/// Whether a global system exists.
bool CollisionSystemExists();

} // namespace jxgl
