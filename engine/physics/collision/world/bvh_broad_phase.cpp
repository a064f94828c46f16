// The bounding-volume-tree broad phase; see bvh_broad_phase.h.

#include "engine/physics/collision/world/bvh_broad_phase.h"

#include "engine/physics/collision/work/job_group.h"
#include "engine/physics/collision/world/collision_shape.h"
#include "engine/physics/geometry/geometry_vector.h"
#include "engine/physics/geometry/primitive_queries.h"
#include "engine/physics/geometry/ray_cast.h"

#include <algorithm>
#include <cfloat>
#include <functional>
#include <mutex>

namespace jxgl {

namespace bvh_broad_phase {

float Axis(const S_FLOAT_VECTOR4& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Overlap with shared faces counting.
bool Touches(const Aabb& a, const Aabb& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y && a.min.z <= b.max.z &&
           b.min.z <= a.max.z;
}

bool TouchesRegion(const Aabb& box, const Aabb* regions, uint64_t count) {
    if (regions == nullptr || count == 0) return true;
    for (uint64_t r = 0; r < count; ++r)
        if (Touches(box, regions[r])) return true;
    return false;
}

// Strictly inside the box widened by the geometry tolerance.
bool InsideWidened(const Aabb& box, const S_FLOAT_VECTOR4& p) {
    const float t = GeometryTolerance;
    return p.x < box.max.x + t && p.y < box.max.y + t && p.z < box.max.z + t && p.x > box.min.x - t &&
           p.y > box.min.y - t && p.z > box.min.z - t;
}

// Squared distance to where the ray enters the box (0 inside), or −1 when it misses.
float EntryDistance(const Aabb& box, const Ray& ray) {
    if (InsideWidened(box, ray.start)) return 0.0f;
    S_FLOAT_VECTOR4 point{}, normal{};
    if (!RayIntersectAabb(&point, &normal, box, ray)) return -1.0f;
    return GeoLengthSquared(GeoSub(point, ray.start));
}

class CollectJob final : public ICollisionJob {
public:
    void Run() override { (*body)(index); }
    const std::function<void(uint64_t)>* body = nullptr;
    uint64_t index = 0;
};

} // namespace bvh_broad_phase

namespace bb = bvh_broad_phase;

CBvhBroadPhase::CBvhBroadPhase(std::vector<CCollisionShape*>* members, uint64_t growthStep)
    : m_members(members), m_growthStep(growthStep) {}

bool CBvhBroadPhase::Reserve(uint64_t n) {
    try {
        if (m_leafOfMember.size() < n) m_leafOfMember.resize(n, -1);
        m_leaves.reserve(n);
        m_nodes.reserve(n > 0 ? 2 * n - 1 : 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void CBvhBroadPhase::OnMemberAdded(CCollisionShape*) {
    if (m_leafOfMember.size() < m_members->size()) m_leafOfMember.resize(m_members->size(), -1);
}

void CBvhBroadPhase::OnMemberRemoved(uint64_t i, uint64_t last) {
    if (i >= m_leafOfMember.size()) return;
    const int64_t p = m_leafOfMember[i];
    if (p >= 0 && uint64_t(p) < m_leaves.size() && m_leaves[uint64_t(p)].shape == (*m_members)[i])
        m_leaves[uint64_t(p)].shape = nullptr;  // ray queries skip it until the next update
    if (last < m_leafOfMember.size()) {
        m_leafOfMember[i] = m_leafOfMember[last];
        m_leafOfMember[last] = -1;
    } else {
        m_leafOfMember[i] = -1;
    }
}

void CBvhBroadPhase::Reset() {
    std::fill(m_leafOfMember.begin(), m_leafOfMember.end(), -1);
    m_leaves.clear();
    m_nodes.clear();
    m_pairs.clear();
    m_builtCount = 0;
    m_treeLeaves = 0;
}

void CBvhBroadPhase::ClearDirty() {
    for (CCollisionShape* member : *m_members) member->SetDirty(false);
}

void CBvhBroadPhase::AppendPairs(std::vector<uint32_t>& out) const { out.insert(out.end(), m_pairs.begin(), m_pairs.end()); }

bool CBvhBroadPhase::Update(JobGroup* jobs, bool parallel, const Aabb* regions, uint64_t regionCount,
                            bool excludeOutsideRegions) {
    m_pairs.clear();
    const uint64_t m = m_members->size();
    if ((m > m_leafOfMember.size() || m > m_leaves.capacity()) && !Reserve(m + m_growthStep)) return false;

    // Gather: the previous leaves are the box cache.
    const std::vector<Leaf> previous = m_leaves;
    m_leaves.resize(m);
    for (uint64_t i = 0; i < m; ++i) {
        CCollisionShape* shape = (*m_members)[i];
        Leaf& leaf = m_leaves[i];
        leaf.shape = shape;
        leaf.node = -1;
        const int64_t p = m_leafOfMember[uint64_t(shape->index)];
        if (p < 0 || uint64_t(p) >= previous.size() || previous[uint64_t(p)].shape != shape || shape->dirty != 0)
            leaf.box = shape->GetWorldAabb();
        else
            leaf.box = previous[uint64_t(p)].box;
        leaf.centre = GeoScale(GeoAdd(leaf.box.max, leaf.box.min), 0.5f);
        m_leafOfMember[i] = -1;
    }

    // Leaves outside every region move behind the tree's range.
    int64_t k = int64_t(m);
    if (excludeOutsideRegions && regions != nullptr && regionCount > 0) {
        int64_t j = 0, e = int64_t(m) - 1;
        while (j <= e) {
            if (bb::TouchesRegion(m_leaves[uint64_t(j)].box, regions, regionCount)) {
                ++j;
            } else {
                std::swap(m_leaves[uint64_t(j)], m_leaves[uint64_t(e)]);
                m_leafOfMember[uint64_t(m_leaves[uint64_t(e)].shape->index)] = e;
                --e;
            }
        }
        k = j;
    }
    m_treeLeaves = uint64_t(k);
    m_nodes.clear();
    if (k == 0) {
        m_nodes.push_back(Node{0, 0, 0, 0, -1, {}, 0});
        m_builtCount = m;
        return true;
    }
    try {
        BuildNode(0, -1, 0, k - 1);
    } catch (const std::bad_alloc&) {
        return false;
    }

    // Pairs: each unordered pair is met once, from the leaf with the lower position.
    if (k >= 2) {
        if (parallel && jobs != nullptr) {
            std::vector<std::vector<uint32_t>> buffers(32);
            std::mutex merge;
            const std::function<void(uint64_t)> body = [&](uint64_t job) {
                std::vector<uint32_t>& out = buffers[job];
                for (int64_t i = int64_t(job); i < k; i += 32)
                    if (bb::TouchesRegion(m_leaves[uint64_t(i)].box, regions, regionCount)) CollectFrom(i, regions, regionCount, out);
            };
            std::vector<bb::CollectJob> list(32);
            for (uint64_t j = 0; j < 32; ++j) list[j].body = &body, list[j].index = j;
            jobs->Begin(32);
            for (bb::CollectJob& job : list) jobs->Submit(&job);
            jobs->Wait();
            for (const auto& buffer : buffers) m_pairs.insert(m_pairs.end(), buffer.begin(), buffer.end());
        } else {
            for (int64_t i = 0; i < k; ++i)
                if (bb::TouchesRegion(m_leaves[uint64_t(i)].box, regions, regionCount)) CollectFrom(i, regions, regionCount, m_pairs);
        }
    }
    m_builtCount = m;
    return true;
}

void CBvhBroadPhase::BuildNode(int64_t b, int64_t parent, int64_t lo, int64_t hi) {
    if (m_nodes.size() <= uint64_t(b)) m_nodes.resize(uint64_t(b) + 1, Node{0, 0, 0, 0, -1, {}, 0});
    Aabb box{{-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f}, {FLT_MAX, FLT_MAX, FLT_MAX, 0.0f}};
    for (int64_t i = lo; i <= hi; ++i) {
        const Aabb& l = m_leaves[uint64_t(i)].box;
        box.max = {std::max(box.max.x, l.max.x), std::max(box.max.y, l.max.y), std::max(box.max.z, l.max.z), 0.0f};
        box.min = {std::min(box.min.x, l.min.x), std::min(box.min.y, l.min.y), std::min(box.min.z, l.min.z), 0.0f};
    }
    AabbEnsureNonEmpty(box);
    {
        Node& node = m_nodes[uint64_t(b)];
        node.parent = parent;
        node.first = lo;
        node.last = hi;
        node.box = box;
    }
    if (hi - lo < 8) {
        Node& node = m_nodes[uint64_t(b)];
        node.left = node.right = 0;
        uint8_t moved = 0;
        for (int64_t i = lo; i <= hi; ++i) {
            Leaf& leaf = m_leaves[uint64_t(i)];
            leaf.node = b;
            m_leafOfMember[uint64_t(leaf.shape->index)] = i;
            moved |= leaf.shape->dirty;
        }
        node.moved = moved;
        return;
    }
    const float ex = box.max.x - box.min.x, ey = box.max.y - box.min.y, ez = box.max.z - box.min.z;
    int axis = ey > ex ? 1 : 0;
    if (ez > (axis == 1 ? ey : ex)) axis = 2;
    const int64_t mid = (lo + hi) / 2;
    std::nth_element(m_leaves.begin() + lo, m_leaves.begin() + mid, m_leaves.begin() + hi + 1,
                     [axis](const Leaf& a, const Leaf& c) { return bb::Axis(a.centre, axis) < bb::Axis(c.centre, axis); });
    const int64_t left = 2 * b + 1, right = 2 * b + 2;
    BuildNode(left, b, lo, mid);
    BuildNode(right, b, mid + 1, hi);
    Node& node = m_nodes[uint64_t(b)];
    node.left = left;
    node.right = right;
    node.moved = m_nodes[uint64_t(left)].moved | m_nodes[uint64_t(right)].moved;
}

void CBvhBroadPhase::TestLeaves(int64_t i, int64_t q, const Aabb* regions, uint64_t regionCount,
                                std::vector<uint32_t>& out) const {
    const Leaf& a = m_leaves[uint64_t(i)];
    const Leaf& b = m_leaves[uint64_t(q)];
    if (a.shape->dirty == 0 && b.shape->dirty == 0) return;
    if (!ShapeMasksAllowPair(*a.shape, *b.shape)) return;
    if (!bb::TouchesRegion(b.box, regions, regionCount)) return;
    if (!bb::Touches(a.box, b.box)) return;
    if (out.size() == out.capacity()) out.reserve(out.size() + 128);
    out.push_back(MakePairValue(uint64_t(a.shape->index), uint64_t(b.shape->index)));
}

void CBvhBroadPhase::VisitNode(int64_t n, int64_t i, const Aabb* regions, uint64_t regionCount,
                               std::vector<uint32_t>& out) const {
    const Node& node = m_nodes[uint64_t(n)];
    const Leaf& leaf = m_leaves[uint64_t(i)];
    if (leaf.shape->dirty == 0 && node.moved == 0) return;
    if (!bb::Touches(node.box, leaf.box)) return;
    if (regions != nullptr && regionCount > 0 && !bb::TouchesRegion(node.box, regions, regionCount)) return;
    if (node.left == 0) {
        for (int64_t q = node.last; q >= node.first && q > i; --q) TestLeaves(i, q, regions, regionCount, out);
        return;
    }
    if (m_nodes[uint64_t(node.left)].last > i) VisitNode(node.left, i, regions, regionCount, out);
    VisitNode(node.right, i, regions, regionCount, out);
}

void CBvhBroadPhase::CollectFrom(int64_t i, const Aabb* regions, uint64_t regionCount, std::vector<uint32_t>& out) const {
    int64_t child = m_leaves[uint64_t(i)].node;
    const Node& own = m_nodes[uint64_t(child)];
    for (int64_t q = own.last; q > i; --q) TestLeaves(i, q, regions, regionCount, out);
    while (child != 0) {
        const int64_t parent = m_nodes[uint64_t(child)].parent;
        if (m_nodes[uint64_t(parent)].left == child) VisitNode(m_nodes[uint64_t(parent)].right, i, regions, regionCount, out);
        child = parent;
    }
}

void CBvhBroadPhase::RayNode(int64_t n, RayCastQuery& query, const Ray& ray, float& best) const {
    const Node& node = m_nodes[uint64_t(n)];
    const float maxSquared = query.maxDistance * query.maxDistance;
    if (node.left != 0) {
        const float dl = bb::EntryDistance(m_nodes[uint64_t(node.left)].box, ray);
        const float dr = bb::EntryDistance(m_nodes[uint64_t(node.right)].box, ray);
        const bool useLeft = dl >= 0.0f && dl < best && dl <= maxSquared;
        const bool useRight = dr >= 0.0f && dr < best && dr <= maxSquared;
        if (useLeft && useRight) {
            const bool leftFirst = dl <= dr;
            RayNode(leftFirst ? node.left : node.right, query, ray, best);
            const float other = leftFirst ? dr : dl;
            if (other < best) RayNode(leftFirst ? node.right : node.left, query, ray, best);
        } else if (useLeft) {
            RayNode(node.left, query, ray, best);
        } else if (useRight) {
            RayNode(node.right, query, ray, best);
        }
        return;
    }
    for (int64_t q = node.first; q <= node.last; ++q) {
        const Leaf& leaf = m_leaves[uint64_t(q)];
        if (leaf.shape == nullptr) continue;
        const float entry = bb::EntryDistance(leaf.box, ray);
        if (entry < 0.0f || entry > maxSquared || entry > best) continue;
        if (!RayQueryAcceptsShape(query, leaf.shape, entry)) continue;
        S_FLOAT_VECTOR4 point{}, normal{};
        if (!leaf.shape->RayCast(&point, &normal, ray, query.faceFlags)) continue;
        const float distance = GeoLengthSquared(GeoSub(point, ray.start));
        if (distance > maxSquared || !(distance < best)) continue;
        best = distance;
        query.hitShape = leaf.shape;
        query.hitPoint = GeoWithW(point, 0.0f);
        query.hitNormal = GeoWithW(normal, 0.0f);
    }
}

CCollisionShape* CBvhBroadPhase::RayCast(RayCastQuery& query) {
    query.hitShape = nullptr;
    if (m_builtCount == 0 || m_treeLeaves == 0 || m_nodes.empty()) return nullptr;
    Ray ray;
    ray.start = GeoWithW(query.start, 0.0f);
    ray.direction = GeoWithW(query.direction, 0.0f);
    float best = FLT_MAX;
    RayNode(0, query, ray, best);
    return query.hitShape;
}

} // namespace jxgl
