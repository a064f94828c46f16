// The grid broad phase and its ray cast; see collision_grid.h.

#include "engine/physics/collision/world/collision_grid.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/services/spin_lock_scope.h"
#include "engine/physics/collision/work/job_group.h"
#include "engine/physics/collision/world/collision_shape.h"
#include "engine/physics/collision/world/collision_world.h"
#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/ray_cast.h"
#include "platform/os/system/system_info.h"
#include "platform/os/thread/parallel_for.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>

namespace jxgl {

namespace collision_grid {

using Bounds = CCollisionGrid::Bounds;

float Axis(const S_FLOAT_VECTOR4& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

Aabb EmptyBox() { return {{-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f}, {FLT_MAX, FLT_MAX, FLT_MAX, 0.0f}}; }
Aabb FarBox() { return {{FLT_MAX, FLT_MAX, FLT_MAX, 0.0f}, {FLT_MAX, FLT_MAX, FLT_MAX, 0.0f}}; }

bool IsEmpty(const Aabb& b) { return b.max.x < b.min.x || b.max.y < b.min.y || b.max.z < b.min.z; }

void Widen(Aabb& into, const Aabb& b) {
    into.max = {std::max(into.max.x, b.max.x), std::max(into.max.y, b.max.y), std::max(into.max.z, b.max.z), 0.0f};
    into.min = {std::min(into.min.x, b.min.x), std::min(into.min.y, b.min.y), std::min(into.min.z, b.min.z), 0.0f};
}

// A usable member box: every value finite and none the largest float (the parked value).
bool IsUsable(const Aabb& b) {
    const float values[6] = {b.max.x, b.max.y, b.max.z, b.min.x, b.min.y, b.min.z};
    for (float v : values)
        if (!std::isfinite(v) || v == FLT_MAX || v == -FLT_MAX) return false;
    return true;
}

bool OverlapStrictOn(const Aabb& a, const Aabb& b, int axis) {
    return Axis(a.min, axis) < Axis(b.max, axis) && Axis(b.min, axis) < Axis(a.max, axis);
}

bool OverlapsStrict(const Aabb& a, const Aabb& b) {
    return OverlapStrictOn(a, b, 0) && OverlapStrictOn(a, b, 1) && OverlapStrictOn(a, b, 2);
}

bool Contains(const Aabb& outer, const Aabb& inner) {
    return inner.max.x <= outer.max.x && inner.max.y <= outer.max.y && inner.max.z <= outer.max.z &&
           inner.min.x >= outer.min.x && inner.min.y >= outer.min.y && inner.min.z >= outer.min.z;
}

bool StrictlyInside(const Aabb& outer, const Aabb& inner) {
    return inner.max.x < outer.max.x && inner.max.y < outer.max.y && inner.max.z < outer.max.z &&
           inner.min.x > outer.min.x && inner.min.y > outer.min.y && inner.min.z > outer.min.z;
}

bool PointOutside(const Aabb& box, const S_FLOAT_VECTOR4& p) {
    const float t = GeometryTolerance;
    return p.x > box.max.x + t || p.y > box.max.y + t || p.z > box.max.z + t || p.x < box.min.x - t ||
           p.y < box.min.y - t || p.z < box.min.z - t;
}

// The boundaries of `count` (8 or 4) pieces of [lo, hi] around mean m with deviation s.
void QuantileBounds(float lo, float hi, float m, float s, int count, float* bounds /* count + 1 */) {
    const float H = m - lo, K = hi - m;
    bounds[0] = lo;
    bounds[count] = hi;
    if (count == 8) {
        const float below[3] = {1.15f, 0.67f, 0.32f};
        for (int k = 0; k < 3; ++k) bounds[1 + k] = 1.15f * s < H ? m - below[k] * s : lo + H * float(k + 1) / 4.0f;
        bounds[4] = m;
        const float above[3] = {0.32f, 0.67f, 1.15f};
        for (int k = 0; k < 3; ++k) bounds[5 + k] = 1.15f * s < K ? m + above[k] * s : m + K * float(k + 1) / 4.0f;
    } else {
        bounds[1] = 0.67f * s < H ? m - 0.67f * s : lo + H / 2.0f;
        bounds[2] = m;
        bounds[3] = 0.67f * s < K ? m + 0.67f * s : m + K / 2.0f;
    }
}

template <size_t N>
void PlacePieces(Bounds (&pieces)[N], float lo, float hi, float mean, float deviation) {
    if (lo < mean && mean < hi) {
        float bounds[N + 1];
        QuantileBounds(lo, hi, mean, deviation, int(N), bounds);
        for (size_t k = 0; k < N; ++k) pieces[k] = {bounds[k], bounds[k + 1]};
        return;
    }
    // The moved boxes are flat on this axis (or there are none): one piece holds them all.
    pieces[0] = {-FLT_MAX, FLT_MAX};
    for (size_t k = 1; k < N; ++k) pieces[k] = {FLT_MAX, -FLT_MAX};
}

uint8_t PieceCode(const Aabb& box, int axis, const Bounds& piece) {
    return uint8_t((Axis(box.max, axis) > piece.hi ? 1 : 0) + (Axis(box.min, axis) < piece.lo ? 9 : 0));
}

bool OverlapsAnyRegion(const Aabb& box, const Aabb* regions, uint64_t count) {
    for (uint64_t r = 0; r < count; ++r)
        if (OverlapsStrict(box, regions[r])) return true;
    return false;
}

void SetBit(std::vector<uint32_t>& bits, uint64_t i, bool on) {
    if (on)
        bits[i >> 5] |= 1u << (i & 31);
    else
        bits[i >> 5] &= ~(1u << (i & 31));
}

bool GetBit(const std::vector<uint32_t>& bits, uint64_t i) { return (bits[i >> 5] >> (i & 31)) & 1u; }

// Lowest set bit by the de Bruijn multiplication.
int LowestBit(uint32_t word) {
    static const int kTable[32] = {0,  1,  28, 2,  29, 14, 24, 3,  30, 22, 20, 15, 25, 17, 4,  8,
                                   31, 27, 13, 23, 21, 19, 16, 7,  26, 12, 18, 6,  11, 5,  10, 9};
    return kTable[((word & (0u - word)) * 0x077CB531u) >> 27];
}

// Calls visit(i) for every set bit below `count`, in increasing order.
template <class Visit>
void ForEachSetBit(const std::vector<uint32_t>& bits, uint64_t count, Visit visit) {
    for (uint64_t w = 0; w * 32 < count && w < bits.size(); ++w) {
        uint32_t word = bits[w];
        while (word != 0) {
            const uint64_t i = w * 32 + uint64_t(LowestBit(word));
            if (i >= count) return;
            visit(i);
            word &= word - 1;
        }
    }
}

// Runs body(k) for k in [0, count): as jobs, on the parallel-for threads, or here.
class IndexJob final : public ICollisionJob {
public:
    void Run() override {
        for (uint64_t k = first; k < end; ++k) (*body)(k);
    }
    const std::function<void(uint64_t)>* body = nullptr;
    uint64_t first = 0;
    uint64_t end = 0;
};

void RunIndexed(uint64_t count, uint64_t maxJobs, JobGroup* jobs, bool parallel, const std::function<void(uint64_t)>& body) {
    if (count == 0) return;
    if (parallel && jobs != nullptr) {
        const uint64_t n = std::min(count, maxJobs);
        const uint64_t per = (count + n - 1) / n;
        std::vector<IndexJob> list(n);
        for (uint64_t k = 0; k < n; ++k) {
            list[k].body = &body;
            list[k].first = std::min(count, k * per);
            list[k].end = std::min(count, (k + 1) * per);
        }
        jobs->Begin(uint32_t(n));
        for (IndexJob& job : list) jobs->Submit(&job);
        jobs->Wait();
    } else if (parallel) {
        platform::os::ParallelFor(count, platform::os::GetProcessorCount(), body);
    } else {
        for (uint64_t k = 0; k < count; ++k) body(k);
    }
}

} // namespace collision_grid

namespace cg = collision_grid;

CCollisionGrid::CCollisionGrid(std::vector<CCollisionShape*>* members, const WorldParameters& parameters)
    : m_members(members),
      m_worldBox(cg::EmptyBox()),
      m_movedBox(cg::EmptyBox()),
      m_removedBox(cg::EmptyBox()),
      m_growthExtra(parameters.memberGrowthStep) {
    m_majorCount = std::clamp<uint64_t>(parameters.cellsMajor, 1, 64);
    m_minorCount = std::min(std::clamp<uint64_t>(parameters.cellsMinor, 1, 64), m_majorCount);
}

bool CCollisionGrid::Reserve(uint64_t n) {
    const uint64_t words = ((n + 31) / 32 + 3) / 4 * 4;
    try {
        m_boxes.reserve(n);
        for (int k = 0; k < 64; ++k) {
            if (m_major[k].size() < words) m_major[k].resize(words, 0);
            if (m_minor[k].size() < words) m_minor[k].resize(words, 0);
        }
        m_dirty.reserve(n);
        m_freeSlots.reserve(n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_wordCount = std::max(m_wordCount, words);
    return true;
}

void CCollisionGrid::OnMemberAdded(CCollisionShape* shape) {
    m_boxes.push_back({cg::FarBox(), 0});
    const uint64_t i = m_boxes.size() - 1;
    for (int k = 0; k < 64; ++k) {
        cg::SetBit(m_major[k], i, false);
        cg::SetBit(m_minor[k], i, false);
    }
    QueueDirty(shape);
}

void CCollisionGrid::QueueDirty(CCollisionShape* shape) {
    CSpinLockScope guard(m_dirtyLock);
    if (!m_freeSlots.empty()) {
        m_dirty[m_freeSlots.back()] = shape;
        m_freeSlots.pop_back();
    } else {
        m_dirty.push_back(shape);
    }
}

void CCollisionGrid::OnMemberRemoved(uint64_t i, uint64_t last) {
    CCollisionShape* shape = (*m_members)[i];
    if (cg::IsUsable(m_boxes[i].box)) cg::Widen(m_removedBox, m_boxes[i].box);
    {
        CSpinLockScope guard(m_dirtyLock);
        for (uint64_t k = 0; k < m_dirty.size(); ++k) {
            if (m_dirty[k] == shape) {
                m_dirty[k] = nullptr;
                m_freeSlots.push_back(k);
            }
        }
    }
    std::swap(m_boxes[i], m_boxes[last]);
    m_boxes.pop_back();
    for (int k = 0; k < 64; ++k) {
        for (std::vector<uint32_t>* bits : {&m_major[k], &m_minor[k]}) {
            const bool atLast = cg::GetBit(*bits, last);
            cg::SetBit(*bits, i, atLast);
            cg::SetBit(*bits, last, false);
        }
    }
}

// Bits are set for slabs the box meets or touches, so a box flat on a slab boundary is still
// found; the pair tests themselves compare strictly.
void CCollisionGrid::SetMemberBits(uint64_t member) {
    const Aabb& box = m_boxes[member].box;
    const bool usable = cg::IsUsable(box);
    for (uint64_t s = 0; s < 64; ++s) {
        bool onMajor = false, onMinor = false;
        if (usable && s < m_majorCount) {
            const float lo = m_majorStart + float(s) * m_majorSize, hi = m_majorStart + float(s + 1) * m_majorSize;
            onMajor = lo <= cg::Axis(box.max, m_majorAxis) && cg::Axis(box.min, m_majorAxis) <= hi;
            // The outermost slabs reach to the world box's faces (flat worlds included).
            if (usable && m_majorSize == 0.0f) onMajor = s == 0;
        }
        if (usable && s < m_minorCount) {
            const float lo = m_minorStart + float(s) * m_minorSize, hi = m_minorStart + float(s + 1) * m_minorSize;
            onMinor = lo <= cg::Axis(box.max, m_minorAxis) && cg::Axis(box.min, m_minorAxis) <= hi;
            if (usable && m_minorSize == 0.0f) onMinor = s == 0;
        }
        cg::SetBit(m_major[s], member, onMajor);
        cg::SetBit(m_minor[s], member, onMinor);
    }
}

void CCollisionGrid::RebuildAllBits() {
    for (uint64_t i = 0; i < m_boxes.size(); ++i) SetMemberBits(i);
}

std::vector<uint32_t> CCollisionGrid::CandidatesInBox(float majorLo, float majorHi, float minorLo, float minorHi) const {
    std::vector<uint32_t> major(m_wordCount, 0), minor(m_wordCount, 0);
    for (uint64_t s = 0; s < m_majorCount; ++s) {
        const float lo = m_majorStart + float(s) * m_majorSize, hi = m_majorStart + float(s + 1) * m_majorSize;
        if ((lo <= majorHi && majorLo <= hi) || m_majorSize == 0.0f)
            for (uint64_t w = 0; w < m_wordCount; ++w) major[w] |= m_major[s][w];
    }
    for (uint64_t s = 0; s < m_minorCount; ++s) {
        const float lo = m_minorStart + float(s) * m_minorSize, hi = m_minorStart + float(s + 1) * m_minorSize;
        if ((lo <= minorHi && minorLo <= hi) || m_minorSize == 0.0f)
            for (uint64_t w = 0; w < m_wordCount; ++w) minor[w] |= m_minor[s][w];
    }
    for (uint64_t w = 0; w < m_wordCount; ++w) major[w] &= minor[w];
    return major;
}

bool CCollisionGrid::Update(JobGroup* jobs, bool parallel, const Aabb* regions, uint64_t regionCount, bool) {
    for (auto& list : m_cellPairs) list.clear();
    m_droppedLast.store(0);
    const uint64_t n = m_members->size();
    if (n > m_boxes.capacity() && !Reserve(n + m_growthExtra)) return false;

    // Refresh the moved members' boxes.
    std::vector<CCollisionShape*> dirty;
    for (CCollisionShape* shape : m_dirty)
        if (shape != nullptr) dirty.push_back(shape);
    const std::function<void(uint64_t)> refresh = [&](uint64_t k) {
        CCollisionShape* shape = dirty[k];
        const Aabb box = shape->GetWorldAabb();
        MemberBox& record = m_boxes[uint64_t(shape->index)];
        if (cg::IsUsable(box))
            record = {box, 1};
        else
            record.box = cg::FarBox();  // parked: it takes part in no pair
    };
    cg::RunIndexed(dirty.size(), 12, jobs, parallel, refresh);
    m_movedBox = cg::EmptyBox();
    double sum[3] = {}, squares[3] = {};
    uint64_t usable = 0;
    for (CCollisionShape* shape : dirty) {
        const Aabb& box = m_boxes[uint64_t(shape->index)].box;
        if (!cg::IsUsable(box)) continue;
        cg::Widen(m_movedBox, box);
        for (int a = 0; a < 3; ++a) {
            const double c = 0.5 * (double(cg::Axis(box.max, a)) + double(cg::Axis(box.min, a)));
            sum[a] += c;
            squares[a] += c * c;
        }
        ++usable;
    }

    // The world box.
    m_boundsRecomputed = !(cg::Contains(m_worldBox, m_movedBox) && cg::StrictlyInside(m_worldBox, m_removedBox));
    if (m_boundsRecomputed) {
        m_worldBox = cg::EmptyBox();
        for (const MemberBox& record : m_boxes)
            if (cg::IsUsable(record.box)) cg::Widen(m_worldBox, record.box);
    }

    // The query grid's axes and slabs.
    const bool worldEmpty = cg::IsEmpty(m_worldBox);
    const float extentX = worldEmpty ? 0.0f : m_worldBox.max.x - m_worldBox.min.x;
    const float extentZ = worldEmpty ? 0.0f : m_worldBox.max.z - m_worldBox.min.z;
    m_majorAxis = extentZ > extentX ? 2 : 0;
    m_minorAxis = 2 - m_majorAxis;
    m_majorStart = worldEmpty ? 0.0f : cg::Axis(m_worldBox.min, m_majorAxis);
    m_minorStart = worldEmpty ? 0.0f : cg::Axis(m_worldBox.min, m_minorAxis);
    m_majorSize = (m_majorAxis == 2 ? extentZ : extentX) / float(m_majorCount);
    m_minorSize = (m_minorAxis == 2 ? extentZ : extentX) / float(m_minorCount);

    // The pair grid around the moved boxes.
    float mean[3] = {}, deviation[3] = {};
    for (int a = 0; a < 3 && usable > 0; ++a) {
        const double m = sum[a] / double(usable);
        const double variance = squares[a] / double(usable) - m * m;
        mean[a] = float(m);
        deviation[a] = variance > 0.0 ? float(std::sqrt(variance)) : 0.0f;
    }
    const bool anyMoved = usable > 0;
    m_slabAxis = anyMoved && (m_movedBox.max.z - m_movedBox.min.z) > (m_movedBox.max.x - m_movedBox.min.x) ? 2 : 0;
    m_intervalAxis = 2 - m_slabAxis;
    const int J = m_slabAxis, M = m_intervalAxis;
    if (anyMoved) {
        cg::PlacePieces(m_slabs, cg::Axis(m_movedBox.min, J), cg::Axis(m_movedBox.max, J), mean[J], deviation[J]);
        cg::PlacePieces(m_intervals, cg::Axis(m_movedBox.min, M), cg::Axis(m_movedBox.max, M), mean[M], deviation[M]);
    } else {
        for (Bounds& b : m_slabs) b = {FLT_MAX, -FLT_MAX};
        for (Bounds& b : m_intervals) b = {FLT_MAX, -FLT_MAX};
    }

    // Query grid bits.
    if (m_boundsRecomputed) {
        RebuildAllBits();
    } else {
        for (CCollisionShape* shape : dirty) SetMemberBits(uint64_t(shape->index));
    }

    // Slab lists: the candidates under the pair grid's extent, one item per slab they meet.
    for (auto& list : m_slabLists) list.clear();
    if (anyMoved) {
        float jLo = FLT_MAX, jHi = -FLT_MAX, mLo = FLT_MAX, mHi = -FLT_MAX;
        for (const Bounds& b : m_slabs)
            if (b.lo <= b.hi) jLo = std::min(jLo, b.lo), jHi = std::max(jHi, b.hi);
        for (const Bounds& b : m_intervals)
            if (b.lo <= b.hi) mLo = std::min(mLo, b.lo), mHi = std::max(mHi, b.hi);
        const bool jIsMajor = J == m_majorAxis;
        const std::vector<uint32_t> candidates =
            jIsMajor ? CandidatesInBox(jLo, jHi, mLo, mHi) : CandidatesInBox(mLo, mHi, jLo, jHi);
        cg::ForEachSetBit(candidates, n, [&](uint64_t i) {
            const Aabb& box = m_boxes[i].box;
            if (!cg::IsUsable(box)) return;
            for (int s = 0; s < 8; ++s) {
                const Bounds& slab = m_slabs[s];
                if (slab.lo < cg::Axis(box.max, J) && cg::Axis(box.min, J) < slab.hi)
                    m_slabLists[s].push_back({box, cg::Axis(box.min, J), cg::PieceCode(box, J, slab), 0, uint16_t(i)});
            }
        });
    }

    // The 32 cells, each on its own.
    const std::function<void(uint64_t)> cell = [&](uint64_t c) { FindCellPairs(int(c), regions, regionCount); };
    cg::RunIndexed(anyMoved ? 32 : 0, 32, jobs, parallel, cell);
    const uint64_t dropped = m_droppedLast.load();
    if (dropped == 0) return true;
    if (!m_overflowReported) {
        m_overflowReported = true;
        DebugPrintf("collision grid: %llu candidate pairs dropped, a pair-grid cell holds at most %zu\n",
                    static_cast<unsigned long long>(dropped), kCellPairCap);
    }
    return false;
}

void CCollisionGrid::FindCellPairs(int cell, const Aabb* regions, uint64_t regionCount) {
    const int J = m_slabAxis, M = m_intervalAxis;
    const Bounds& interval = m_intervals[cell % 4];
    if (!(interval.lo <= interval.hi)) return;
    const bool withRegions = regions != nullptr && regionCount > 0;
    if (withRegions) {
        bool any = false;
        for (uint64_t r = 0; r < regionCount && !any; ++r)
            any = interval.lo < cg::Axis(regions[r].max, M) && cg::Axis(regions[r].min, M) < interval.hi;
        if (!any) return;
    }
    // Each cell search has scratch lists of its own, so any number of cells may run at once.
    std::vector<Item> moved, resting;
    for (const Item& source : m_slabLists[cell / 4]) {
        if (!(interval.lo < cg::Axis(source.box.max, M) && cg::Axis(source.box.min, M) < interval.hi)) continue;
        if (withRegions && !cg::OverlapsAnyRegion(source.box, regions, regionCount)) continue;
        Item item = source;
        item.intervalCode = cg::PieceCode(item.box, M, interval);
        (m_boxes[item.member].moved != 0 ? moved : resting).push_back(item);
    }
    const auto byKey = [](const Item& a, const Item& b) { return a.key < b.key; };
    std::sort(moved.begin(), moved.end(), byKey);
    std::sort(resting.begin(), resting.end(), byKey);
    std::vector<uint32_t>& out = m_cellPairs[cell];
    const auto consider = [&](const Item& x, const Item& y) {
        if (x.slabCode + y.slabCode >= 18 || x.intervalCode + y.intervalCode >= 18) return;
        if (!cg::OverlapStrictOn(x.box, y.box, J) || !cg::OverlapStrictOn(x.box, y.box, M) ||
            !cg::OverlapStrictOn(x.box, y.box, 1))
            return;
        const CCollisionShape& a = *(*m_members)[x.member];
        const CCollisionShape& b = *(*m_members)[y.member];
        if (!ShapeMasksAllowPair(a, b)) return;
        if (out.size() >= kCellPairCap) {
            m_dropped.fetch_add(1, std::memory_order_relaxed);
            m_droppedLast.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        if (out.size() == out.capacity()) out.reserve(out.size() + 128);
        out.push_back(MakePairValue(x.member, y.member));
    };
    for (size_t i = 0; i < moved.size(); ++i) {
        const Item& x = moved[i];
        const float reach = cg::Axis(x.box.max, J);
        for (size_t k = i + 1; k < moved.size() && moved[k].key < reach; ++k) consider(x, moved[k]);
        for (size_t k = 0; k < resting.size() && resting[k].key < reach; ++k) consider(x, resting[k]);
    }
}

void CCollisionGrid::ClearDirty() {
    CSpinLockScope guard(m_dirtyLock);
    for (CCollisionShape* shape : m_dirty) {
        if (shape == nullptr) continue;
        m_boxes[uint64_t(shape->index)].moved = 0;
        shape->SetDirty(false);
    }
    m_dirty.clear();
    m_freeSlots.clear();
    m_removedBox = cg::EmptyBox();
}

void CCollisionGrid::AppendPairs(std::vector<uint32_t>& out) const {
    for (const auto& list : m_cellPairs) out.insert(out.end(), list.begin(), list.end());
}

void CCollisionGrid::Reset() {
    m_boxes.clear();
    for (int k = 0; k < 64; ++k) {
        std::fill(m_major[k].begin(), m_major[k].end(), 0u);
        std::fill(m_minor[k].begin(), m_minor[k].end(), 0u);
    }
    for (auto& list : m_cellPairs) list.clear();
    for (auto& list : m_slabLists) list.clear();
    m_dirty.clear();
    m_freeSlots.clear();
    m_removedBox = cg::EmptyBox();
    m_worldBox = cg::EmptyBox();
}

bool RayQueryAcceptsShape(RayCastQuery& query, CCollisionShape* shape, float squaredDistance) {
    if (query.categoryMask != 0) {
        const bool meets = (shape->categoryBits & query.categoryMask) != 0;
        if (query.includeMode == 1 ? !meets : meets) return false;
    }
    return query.visitor == nullptr || query.visitor->Accept(shape, squaredDistance);
}

CCollisionShape* CCollisionGrid::RayCast(RayCastQuery& query) {
    query.hitShape = nullptr;
    const S_FLOAT_VECTOR4& s = query.start;
    const S_FLOAT_VECTOR4& d = query.direction;
    // A ray with a non-finite value would march without end: it hits nothing.
    if (!(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z) && std::isfinite(d.x) && std::isfinite(d.y) &&
          std::isfinite(d.z) && std::isfinite(query.maxDistance)) ||
        cg::IsEmpty(m_worldBox))
        return nullptr;
    Ray ray;
    ray.start = GeoWithW(s, 0.0f);
    ray.direction = GeoWithW(d, 0.0f);
    S_FLOAT_VECTOR4 boundary{}, boundaryNormal{};
    if (!RayIntersectAabb(&boundary, &boundaryNormal, m_worldBox, ray)) return nullptr;
    // The march walks from where the ray enters the world box (or its start inside it); the
    // shapes are cast from the ray's own start, so a surface on the world box's face is hit on
    // its near side, and every distance is measured from the start.
    S_FLOAT_VECTOR4 marchStart = ray.start;
    float offset = 0.0f;
    float length = 0.0f;
    const float toBoundary = GeoLength(GeoSub(boundary, ray.start));
    if (cg::PointOutside(m_worldBox, ray.start)) {
        if (toBoundary * toBoundary > query.maxDistance * query.maxDistance) return nullptr;
        marchStart = GeoWithW(boundary, 0.0f);
        offset = toBoundary;
        length = query.maxDistance - toBoundary;
    } else {
        length = std::min(query.maxDistance, toBoundary);
    }
    // No member lies beyond the world box: the march never needs to be longer than its diagonal.
    length = std::min(length, GeoLength(GeoSub(m_worldBox.max, m_worldBox.min)) + GeometryTolerance);
    const float L = m_majorSize;
    if (std::fabs(L) <= 1.1920929e-5f) return nullptr;
    const uint64_t steps = uint64_t(std::ceil(length / L));
    float best = FLT_MAX;
    S_FLOAT_VECTOR4 bestPoint{}, bestNormal{};
    CCollisionShape* bestShape = nullptr;
    const uint64_t n = m_members->size();
    for (uint64_t i = 0; i < steps; ++i) {
        const S_FLOAT_VECTOR4 p0 = GeoMulAdd(marchStart, ray.direction, L * float(i));
        const S_FLOAT_VECTOR4 p1 = GeoMulAdd(marchStart, ray.direction, L * float(i + 1));
        Aabb step{{std::max(p0.x, p1.x), std::max(p0.y, p1.y), std::max(p0.z, p1.z), 0.0f},
                  {std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::min(p0.z, p1.z), 0.0f}};
        if (step.max.x == step.min.x) step.max.x = step.min.x + 0.001f * L;
        if (step.max.y == step.min.y) step.max.y = step.min.y + 0.001f * L;
        if (step.max.z == step.min.z) step.max.z = step.min.z + 0.001f * L;
        const float reach = offset + L * float(i + 1);
        const float limit = std::min(reach * reach, query.maxDistance * query.maxDistance);
        const std::vector<uint32_t> candidates =
            CandidatesInBox(cg::Axis(step.min, m_majorAxis), cg::Axis(step.max, m_majorAxis),
                            cg::Axis(step.min, m_minorAxis), cg::Axis(step.max, m_minorAxis));
        cg::ForEachSetBit(candidates, n, [&](uint64_t member) {
            const Aabb& box = m_boxes[member].box;
            if (!cg::OverlapsStrict(box, step)) return;
            float boxDistance = 0.0f;
            if (cg::PointOutside(box, ray.start)) {
                S_FLOAT_VECTOR4 entry{}, entryNormal{};
                if (!RayIntersectAabb(&entry, &entryNormal, box, ray)) return;
                boxDistance = GeoLengthSquared(GeoSub(entry, ray.start));
                if (boxDistance > best) return;
            }
            CCollisionShape* shape = (*m_members)[member];
            if (!RayQueryAcceptsShape(query, shape, boxDistance)) return;
            S_FLOAT_VECTOR4 point{}, normal{};
            if (!shape->RayCast(&point, &normal, ray, query.faceFlags)) return;
            const float distance = GeoLengthSquared(GeoSub(point, ray.start));
            if (distance > limit || !(distance < best)) return;
            best = distance;
            bestPoint = point;
            bestNormal = normal;
            bestShape = shape;
        });
        if (bestShape != nullptr) {
            query.hitPoint = GeoWithW(bestPoint, 0.0f);
            query.hitNormal = GeoWithW(bestNormal, 0.0f);
            query.hitShape = bestShape;
            return bestShape;
        }
    }
    return nullptr;
}

} // namespace jxgl
