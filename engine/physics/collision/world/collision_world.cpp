// The collision world: membership, listeners, the step and the contact dispatch; see
// collision_world.h.

#include "engine/physics/collision/world/collision_world.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/engine_primitives.h"
#include "engine/core/services/spin_lock_scope.h"
#include "engine/physics/collision/work/job_group.h"
#include "engine/physics/collision/work/lazy_functionoid.h"
#include "engine/physics/collision/world/bvh_broad_phase.h"
#include "engine/physics/collision/world/collision_grid.h"
#include "engine/physics/collision/world/collision_shape.h"
#include "engine/physics/collision/world/collision_system.h"
#include "engine/physics/collision/world/shape_pair_dispatch.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace jxgl {

namespace collision_world {

constexpr SAllocTag kWorldTag{17, 0, nullptr};
constexpr uint64_t kMaxJobs = 12;

bool ModePasses(const ListenerEntry& entry, const CCollisionShape& a, const CCollisionShape& b) {
    const bool hasA = (a.listenerBits & entry.mask) != 0;
    const bool hasB = (b.listenerBits & entry.mask) != 0;
    switch (entry.mode) {
    case 0: return hasA && hasB;
    case 1: return hasA || hasB;
    case 2: return hasA != hasB;
    default: return false;
    }
}

void OverlapRecordCallback(void* record) {
    auto* r = static_cast<PairTestRecord*>(record);
    r->hit = TestShapeOverlap(*r->pair.shapeA, *r->pair.shapeB) ? 1 : 0;
}

void PenetrationRecordCallback(void* record) {
    auto* r = static_cast<PairTestRecord*>(record);
    S_FLOAT_VECTOR4 normal{};
    r->hit = ComputeShapePenetration(&r->pointA, &r->pointB, *r->pair.shapeA, *r->pair.shapeB, &normal) ? 1 : 0;
    r->normal[0] = normal.x;
    r->normal[1] = normal.y;
    r->normal[2] = normal.z;
}

void ManifoldRecordCallback(void* record) {
    auto* r = static_cast<ManifoldRecord*>(record);
    ContactManifoldPrepare(r->manifold);
    GenerateShapeContacts(r->manifold, *r->pair.shapeA, *r->pair.shapeB);
}

// A copy of a functor in memory of its own, destroyed with the holder.
class FunctorCopy {
public:
    explicit FunctorCopy(const gp::LazyFunctionoid& source)
        : m_memory(new (std::align_val_t(16)) unsigned char[source.ObjectSize()]), m_functor(source.CopyInto(m_memory)) {}
    ~FunctorCopy() {
        m_functor->~LazyFunctionoid();
        ::operator delete[](m_memory, std::align_val_t(16));
    }
    FunctorCopy(const FunctorCopy&) = delete;
    FunctorCopy& operator=(const FunctorCopy&) = delete;
    gp::LazyFunctionoid* Get() const { return m_functor; }

private:
    unsigned char* m_memory;
    gp::LazyFunctionoid* m_functor;
};

// One parallel filtering record.
struct FilterRecord {
    CCollisionBpPair pair;
    uint8_t pending;
};

// Runs the entries whose id is (or is not) 0 over a range of filtering records.
void FilterRange(std::vector<FilterRecord>& records, size_t first, size_t end, const std::vector<ListenerEntry>& list,
                 bool idZero, std::vector<gp::LazyFunctionoid*>* copies) {
    for (size_t i = first; i < end; ++i) {
        FilterRecord& record = records[i];
        for (size_t e = 0; e < list.size(); ++e) {
            const ListenerEntry& entry = list[e];
            if (entry.functor == nullptr || (entry.id == 0) != idZero) continue;
            if (!ModePasses(entry, *record.pair.shapeA, *record.pair.shapeB)) continue;
            gp::LazyFunctionoid* functor = copies != nullptr ? (*copies)[e] : entry.functor;
            CCollisionBpPair argument{record.pair.shapeA, record.pair.shapeB, 0, -1};
            functor->SetPointerArgument(0, &argument);
            const uint64_t accepted = functor->Invoke();
            if (argument.response != -1) record.pair.response = argument.response;
            if (accepted == 0) record.pending = 0;
        }
    }
}

class FilterJob final : public ICollisionJob {
public:
    void Run() override {
        std::vector<std::unique_ptr<FunctorCopy>> owned;
        std::vector<gp::LazyFunctionoid*> copies(list->size(), nullptr);
        for (size_t e = 0; e < list->size(); ++e) {
            const ListenerEntry& entry = (*list)[e];
            if (entry.functor != nullptr && entry.id == 0) {
                owned.push_back(std::make_unique<FunctorCopy>(*entry.functor));
                copies[e] = owned.back()->Get();
            }
        }
        FilterRange(*records, first, end, *list, true, &copies);
    }
    std::vector<FilterRecord>* records = nullptr;
    const std::vector<ListenerEntry>* list = nullptr;
    size_t first = 0;
    size_t end = 0;
};

// Hands collected hits to the contact entries of id 0, on copies of their functors.
struct Hit {
    void* record;
    void* output;
};

class ContactJob final : public ICollisionJob {
public:
    void Run() override {
        for (const ListenerEntry& entry : *list) {
            if (entry.functor == nullptr || entry.id != 0) continue;
            FunctorCopy copy(*entry.functor);
            for (size_t i = first; i < end; ++i) {
                const Hit& hit = (*hits)[i];
                const auto* pair = static_cast<const CCollisionBpPair*>(hit.record);
                if (!ModePasses(entry, *pair->shapeA, *pair->shapeB)) continue;
                copy.Get()->SetPointerArgument(0, hit.record);
                copy.Get()->SetPointerArgument(1, hit.output);
                copy.Get()->Invoke();
            }
        }
    }
    const std::vector<Hit>* hits = nullptr;
    const std::vector<ListenerEntry>* list = nullptr;
    size_t first = 0;
    size_t end = 0;
};

// Splits `count` items into min(count, 12) consecutive ranges, the first (count mod n) one
// longer.
template <class Job, class Fill>
void RunSplit(JobGroup& jobs, size_t count, Fill fill) {
    const size_t n = std::min<size_t>(count, kMaxJobs);
    if (n == 0) return;
    std::vector<Job> list(n);
    size_t next = 0;
    for (size_t k = 0; k < n; ++k) {
        const size_t length = count / n + (k < count % n ? 1 : 0);
        fill(list[k]);
        list[k].first = next;
        list[k].end = next + length;
        next += length;
    }
    jobs.Begin(uint32_t(n));
    for (Job& job : list) jobs.Submit(&job);
    jobs.Wait();
}

bool RunStream(WorkStream& stream, bool parallel, JobGroup* jobs) {
    if (!parallel) return stream.RunSerial();
    return jobs != nullptr ? stream.RunJobs(*jobs) : stream.RunParallel();
}

} // namespace collision_world

namespace cw = collision_world;

bool ShapeMasksAllowPair(const CCollisionShape& a, const CCollisionShape& b) {
    return (a.ignoreBits & b.categoryBits) == 0 && (b.ignoreBits & a.categoryBits) == 0;
}

CCollisionWorld* CCollisionWorld::Create(CCollisionSystem* system, uint64_t minimumCapacity, const WorldParameters* parameters) {
    IMemoryAllocator* allocator = system->Allocator();
    void* memory = allocator->AllocateAligned(sizeof(CCollisionWorld), 128, cw::kWorldTag);
    if (memory == nullptr) return nullptr;
    auto* world = new (memory) CCollisionWorld();
    world->m_system = system;
    world->m_allocator = allocator;
    world->m_secondAllocator = system->SecondAllocator();
    WorldParameters& p = world->m_parameters;
    if (parameters != nullptr) p = *parameters;
    if (p.memberCapacity == 0) p.memberCapacity = 32;
    p.memberCapacity = std::max(p.memberCapacity, minimumCapacity);
    if (p.memberGrowthStep == 0) p.memberGrowthStep = p.memberCapacity;
    if (p.streamCapacity == 0) p.streamCapacity = p.memberCapacity;
    if (p.streamGrowthStep == 0) p.streamGrowthStep = p.streamCapacity;
    if (p.broadPhaseAllocator == nullptr) p.broadPhaseAllocator = allocator;
    if (p.streamAllocator == nullptr) p.streamAllocator = allocator;
    if (p.cellsMajor == 0) p.cellsMajor = 8;
    if (p.cellsMinor == 0) p.cellsMinor = 4;
    bool ok = true;
    try {
        world->m_members.reserve(p.memberCapacity);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    world->m_streams[0].Setup(p.streamAllocator, allocator, sizeof(PairTestRecord));
    world->m_streams[1].Setup(p.streamAllocator, allocator, sizeof(ManifoldRecord));
    InitCollisionGroupTable(world->m_groups);
    if (ok) {
        if (p.useBvh != 0)
            world->m_broadPhase = new (std::nothrow) CBvhBroadPhase(&world->m_members, p.memberGrowthStep);
        else
            world->m_broadPhase = new (std::nothrow) CCollisionGrid(&world->m_members, p);
        ok = world->m_broadPhase != nullptr && world->m_broadPhase->Reserve(p.memberCapacity);
    }
    // The default pair filter: id 0, mode 1, accepting every pair (it leaves the response).
    static auto acceptAll = gp::MakeLambdaFunctionoid([](void*, void*) -> uint64_t { return 1; });
    if (ok) ok = world->RegisterListener(0, 0, 1, &acceptAll);
    if (!ok) {
        world->~CCollisionWorld();
        allocator->Free(memory);
        return nullptr;
    }
    return world;
}

CCollisionWorld::~CCollisionWorld() {
    Clear();
    DestroyCollisionGroupTable(m_groups);
    delete m_broadPhase;
}

void CCollisionWorld::OnFinalRelease() {
    CCollisionSystem* system = m_system;
    IMemoryAllocator* allocator = m_allocator;
    system->UnregisterWorld(this);
    this->~CCollisionWorld();
    allocator->Free(this);
}

void CCollisionWorld::DestroyFromSystem() {
    m_refCount = 0;
    OnFinalRelease();
}

bool CCollisionWorld::Contains(const CCollisionShape* shape) {
    std::lock_guard<std::recursive_mutex> guard(m_criticalSection);
    return shape != nullptr && shape->world == this && shape->index >= 0 && uint64_t(shape->index) < m_members.size() &&
           m_members[uint64_t(shape->index)] == shape;
}

bool CCollisionWorld::AddShape(CCollisionShape* shape) {
    if (shape == nullptr || shape->world != nullptr) return false;
    std::lock_guard<std::recursive_mutex> guard(m_criticalSection);
    // Pair values hold 16-bit member indices.
    if (m_members.size() >= kMaxWorldMembers) return false;
    if (m_members.size() == m_members.capacity()) {
        const uint64_t capacity = std::min<uint64_t>(m_members.capacity() + m_parameters.memberGrowthStep, kMaxWorldMembers);
        try {
            m_members.reserve(capacity);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (!m_broadPhase->Reserve(capacity)) return false;
    }
    {
        CSpinLockScope members(m_memberLock);
        m_members.push_back(shape);
        shape->IncrementRefCount();
        shape->world = this;
        shape->index = int64_t(m_members.size() - 1);
        shape->dirty = 1;
        m_broadPhase->OnMemberAdded(shape);
        m_changed = 1;
    }
    return true;
}

void CCollisionWorld::RemoveShape(CCollisionShape* shape) {
    std::lock_guard<std::recursive_mutex> guard(m_criticalSection);
    if (!Contains(shape)) return;
    const uint64_t i = uint64_t(shape->index);
    {
        CSpinLockScope members(m_memberLock);
        const uint64_t last = m_members.size() - 1;
        m_broadPhase->OnMemberRemoved(i, last);
        m_members[i] = m_members[last];
        m_members[i]->index = int64_t(i);
        m_members.pop_back();
        shape->world = nullptr;
        shape->index = -1;
        m_changed = 1;
    }
    for (uint32_t g = 0; g < 32; ++g)
        if (shape->groupBits & (1u << g)) RemoveShapeFromCollisionGroup(m_groups, g, shape);
    shape->Release();
}

void CCollisionWorld::Clear() {
    std::lock_guard<std::recursive_mutex> guard(m_criticalSection);
    UnregisterAllCollisionGroups(m_groups);
    for (CCollisionShape* member : m_members) {
        member->world = nullptr;
        member->index = -1;
        member->Release();
    }
    m_members.clear();
    if (m_broadPhase != nullptr) m_broadPhase->Reset();
    m_changed = 1;
    m_streams[0].Release();
    m_streams[1].Release();
}

void CCollisionWorld::QueueDirtyShape(CCollisionShape* shape) { m_broadPhase->QueueDirty(shape); }

bool CCollisionWorld::RegisterListener(uint32_t id, int list, int32_t mode, gp::LazyFunctionoid* functor) {
    // The id becomes a bit of the 16-bit listener sets: 0xFFFF (no id left) and anything
    // above 15 would shift past them.
    if (id > 15 || (list != 0 && list != 1)) return false;
    CSpinLockScope guard(m_stepLock);
    std::vector<ListenerEntry>& entries = m_lists[list];
    const ListenerEntry entry{functor, mode, int16_t(id), uint64_t(1) << id};
    for (ListenerEntry& existing : entries) {
        if (existing.id == int16_t(id)) {
            existing = entry;
            return true;
        }
    }
    try {
        if (entries.size() == entries.capacity()) entries.reserve(entries.size() + 4);
        entries.push_back(entry);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int CCollisionWorld::CreateGroup(const CollisionGroupDesc& desc, ICollisionGroupHandler* handler) {
    std::lock_guard<std::recursive_mutex> guard(m_criticalSection);
    return RegisterCollisionGroup(m_groups, desc, handler);
}

bool CCollisionWorld::DestroyGroup(uint32_t index) {
    std::lock_guard<std::recursive_mutex> guard(m_criticalSection);
    return UnregisterCollisionGroup(m_groups, index);
}

bool CCollisionWorld::AddToGroup(uint32_t index, CCollisionShape* shape, int side) {
    std::lock_guard<std::recursive_mutex> guard(m_criticalSection);
    if (index >= 32 || m_groups.groups[index].sealed != 0) return false;
    return AddShapeToCollisionGroup(m_groups, index, shape, side, 0, 0);
}

bool CCollisionWorld::RemoveFromGroup(uint32_t index, CCollisionShape* shape) {
    std::lock_guard<std::recursive_mutex> guard(m_criticalSection);
    return RemoveShapeFromCollisionGroup(m_groups, index, shape);
}

bool CCollisionWorld::RunBroadPhase(bool parallel, JobGroup* jobs, const Aabb* regions, uint64_t regionCount, bool exclude) {
    const bool ok = m_broadPhase->Update(jobs, parallel, regions, regionCount, exclude);
    m_changed = 0;
    m_candidates.clear();
    // An update that had to drop pairs still hands on the pairs it kept.
    if (ok || m_broadPhase->LastUpdateDroppedPairs() > 0) m_broadPhase->AppendPairs(m_candidates);
    return ok;
}

bool CCollisionWorld::UpdateBroadPhase(bool parallel, JobGroup* jobs, const Aabb* regions, uint64_t regionCount,
                                       bool excludeOutsideRegions) {
    std::lock_guard<std::recursive_mutex> guard(m_criticalSection);
    return RunBroadPhase(parallel && m_system->IsParallel(), jobs, regions, regionCount, excludeOutsideRegions);
}

bool CCollisionWorld::RequestNarrowPhase(const CCollisionBpPair& pair) {
    if (pair.response != 0 && pair.response != 1) return false;
    PairTestRecord record{};
    record.pair = pair;
    const WorkStreamRequest request{&record,
                                    pair.response == 0 ? cw::OverlapRecordCallback : cw::PenetrationRecordCallback,
                                    pair.shapeA->kind,
                                    pair.shapeB->kind,
                                    m_parameters.streamCapacity,
                                    m_parameters.streamGrowthStep};
    return m_streams[0].Push(request, 1);
}

bool CCollisionWorld::RequestContactManifold(const CCollisionBpPair& pair) {
    ManifoldRecord record{};
    record.pair = pair;
    const WorkStreamRequest request{&record,          cw::ManifoldRecordCallback,   pair.shapeA->kind,
                                    pair.shapeB->kind, m_parameters.streamCapacity, m_parameters.streamGrowthStep};
    return m_streams[1].Push(request, 1);
}

void CCollisionWorld::OverrideCurrentPair(const CCollisionBpPair& pair) {
    const int64_t current = m_currentPair.response;
    if (current == -1 || (current == 0 && pair.response == 1) || pair.response == 3) m_currentPair = pair;
}

bool CCollisionWorld::Step(uint32_t switches, JobGroup* jobs, const Aabb* regions, uint64_t regionCount,
                           bool excludeOutsideRegions) {
    const bool systemParallel = m_system->IsParallel();
    const bool parallel0 = (switches & kStepParallelStream0) != 0 && systemParallel;
    const bool parallel1 = (switches & kStepParallelStream1) != 0 && systemParallel;
    const bool parallelBroad = (switches & kStepParallelBroadPhase) != 0 && systemParallel;
    const bool parallelFilter = (switches & kStepParallelFiltering) != 0 && jobs != nullptr;
    CSpinLockScope stepLock(m_stepLock);
    const bool broadOk = RunBroadPhase(parallelBroad, jobs, regions, regionCount, excludeOutsideRegions);
    bool result = broadOk;
    if ((switches & kStepClearStreams) != 0) {
        m_streams[0].Clear();
        m_streams[1].Clear();
    }
    if (broadOk || m_broadPhase->LastUpdateDroppedPairs() > 0) m_broadPhase->ClearDirty();

    const std::vector<ListenerEntry>& filters = m_lists[0];
    if (!parallelFilter) {
        for (uint32_t value : m_candidates) {
            CCollisionShape* a = m_members[value & 0xFFFF];
            CCollisionShape* b = m_members[value >> 16];
            m_currentPair = {a, b, 0, -1};
            bool rejected = false;
            for (const ListenerEntry& entry : filters) {
                if (entry.functor == nullptr || !cw::ModePasses(entry, *a, *b)) continue;
                CCollisionBpPair argument{a, b, 0, -1};
                entry.functor->SetPointerArgument(0, &argument);
                if (entry.functor->Invoke() == 0) rejected = true;
                if (argument.response != -1) m_currentPair.response = argument.response;
            }
            if (m_currentPair.response == -1) {
                if (rejected) continue;
                m_currentPair.response = 1;
            }
            if (!RequestNarrowPhase(m_currentPair)) result = false;
        }
    } else {
        std::vector<cw::FilterRecord> records;
        records.reserve(m_candidates.size());
        for (uint32_t value : m_candidates)
            records.push_back({{m_members[value & 0xFFFF], m_members[value >> 16], 0, -1}, 1});
        cw::RunSplit<cw::FilterJob>(*jobs, records.size(), [&](cw::FilterJob& job) {
            job.records = &records;
            job.list = &filters;
        });
        cw::FilterRange(records, 0, records.size(), filters, false, nullptr);
        for (cw::FilterRecord& record : records) {
            CCollisionBpPair pair = record.pair;
            if (pair.response == -1) {
                if (record.pending == 0) continue;
                pair.response = 1;
            }
            if (!RequestNarrowPhase(pair)) result = false;
        }
    }

    cw::RunStream(m_streams[1], parallel1, jobs);
    cw::RunStream(m_streams[0], parallel0, jobs);
    m_streams[0].ResetCursor();
    m_streams[1].ResetCursor();
    return result;
}

void CCollisionWorld::DispatchRecord(const CCollisionBpPair& pair, void* output, bool hit) {
    if (!hit) return;
    if (m_groups.activeCount != 0 && DispatchGroupPair(m_groups, pair.shapeA, pair.shapeB, output)) return;
    for (const ListenerEntry& entry : m_lists[1]) {
        if (entry.functor == nullptr || !cw::ModePasses(entry, *pair.shapeA, *pair.shapeB)) continue;
        entry.functor->SetPointerArgument(0, &pair);
        entry.functor->SetPointerArgument(1, output);
        entry.functor->Invoke();
    }
}

bool CCollisionWorld::DispatchContacts(bool parallel, JobGroup* jobs) {
    CSpinLockScope stepLock(m_stepLock);
    // Records pushed since the last run (requests between steps) run now, so the dispatch
    // never waits for a run that will not come.
    for (WorkStream& stream : m_streams)
        if (!stream.IsExecuted()) stream.RunSerial();
    BeginCollisionGroupFrame(m_groups);
    bool ok = true;
    std::vector<cw::Hit> hits;
    const bool jobsMode = parallel && jobs != nullptr;
    while (void* raw = m_streams[0].PopNext()) {
        auto* record = static_cast<PairTestRecord*>(raw);
        if (record->hit == 0) continue;
        void* output = &record->pointA;
        if (!jobsMode) {
            DispatchRecord(record->pair, output, true);
            continue;
        }
        if (m_groups.activeCount != 0 && DispatchGroupPair(m_groups, record->pair.shapeA, record->pair.shapeB, output))
            continue;
        for (const ListenerEntry& entry : m_lists[1]) {
            if (entry.functor == nullptr || entry.id == 0 || !cw::ModePasses(entry, *record->pair.shapeA, *record->pair.shapeB))
                continue;
            entry.functor->SetPointerArgument(0, &record->pair);
            entry.functor->SetPointerArgument(1, output);
            entry.functor->Invoke();
        }
        try {
            hits.push_back({&record->pair, output});
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (jobsMode && !hits.empty()) {
        cw::RunSplit<cw::ContactJob>(*jobs, hits.size(), [&](cw::ContactJob& job) {
            job.hits = &hits;
            job.list = &m_lists[1];
        });
    }
    while (void* raw = m_streams[1].PopNext()) {
        auto* record = static_cast<ManifoldRecord*>(raw);
        DispatchRecord(record->pair, &record->manifold, record->manifold.hasContacts != 0);
    }
    EndCollisionGroupFrame(m_groups);
    return ok;
}

CCollisionShape* CCollisionWorld::RayCast(RayCastQuery& query) {
    query.hitShape = nullptr;
    return m_broadPhase->RayCast(query);
}

CCollisionShape* CCollisionWorld::RayCastWithResult(S_FLOAT_VECTOR4* point, S_FLOAT_VECTOR4* normal, const Ray& ray,
                                                    float maxDistance) {
    RayCastQuery query{};
    query.start = ray.start;
    query.direction = ray.direction;
    query.maxDistance = maxDistance;
    CCollisionShape* hit = RayCast(query);
    if (hit != nullptr) {
        *point = query.hitPoint;
        *normal = query.hitNormal;
    }
    return hit;
}

} // namespace jxgl
