#pragma once
// The grid broad phase of a collision world. It keeps one world box per member and two
// structures over them: the query grid (the world box cut into slabs along its two horizontal
// axes, each slab with a bitset of the members overlapping it; box queries and ray casts use
// it) and the pair grid, rebuilt every update around the moved members only: eight slabs by
// four intervals placed at the quantiles of the moved centres, each of the 32 cells searched
// by sort and sweep, with per-cell codes so every pair is reported in exactly one cell.
//
//   grid.Update(nullptr, false, nullptr, 0, false);   // candidate pairs of moved members
//   std::vector<uint32_t> pairs;
//   grid.AppendPairs(pairs);
//   grid.ClearDirty();
//
// The vertical axis (y) is never split; boxes are tested on it directly.

#include "engine/physics/collision/world/broad_phase.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace jxgl {

class CCollisionShape;
struct WorldParameters;

/// The grid broad phase.
class CCollisionGrid final : public IBroadPhase {
public:
    /// A slab or interval of the pair grid; empty when lo > hi.
    struct Bounds {
        float lo;
        float hi;
    };

    CCollisionGrid(std::vector<CCollisionShape*>* members, const WorldParameters& parameters);

    bool Reserve(uint64_t n) override;
    void OnMemberAdded(CCollisionShape* shape) override;
    void OnMemberRemoved(uint64_t i, uint64_t last) override;
    void QueueDirty(CCollisionShape* shape) override;
    bool Update(JobGroup* jobs, bool parallel, const Aabb* regions, uint64_t regionCount,
                bool excludeOutsideRegions) override;
    void ClearDirty() override;
    void AppendPairs(std::vector<uint32_t>& out) const override;
    uint64_t LastUpdateDroppedPairs() const override { return m_droppedLast.load(); }
    CCollisionShape* RayCast(RayCastQuery& query) override;
    void Reset() override;

    uint64_t MajorSlabCount() const { return m_majorCount; }
    uint64_t MinorSlabCount() const { return m_minorCount; }
    /// Pairs dropped because a cell held 4096 already, since construction. An update that
    /// drops pairs returns false and the first such update writes one debug message.
    uint64_t DroppedPairCount() const { return m_dropped.load(); }
    /// Whether the last update rebuilt the world box.
    bool BoundsRecomputed() const { return m_boundsRecomputed; }
    const Aabb& WorldBox() const { return m_worldBox; }
    /// The members whose query-grid slabs meet the box [lo, hi] on the major and minor axes.
    std::vector<uint32_t> CandidatesInBox(float majorLo, float majorHi, float minorLo, float minorHi) const;

    /// Pairs a cell keeps before it drops the rest.
    static constexpr size_t kCellPairCap = 4096;

private:
    struct MemberBox {
        Aabb box;
        uint8_t moved;
    };
    struct Item {
        Aabb box;
        float key;
        uint8_t slabCode;
        uint8_t intervalCode;
        uint16_t member;
    };
    void FindCellPairs(int cell, const Aabb* regions, uint64_t regionCount);
    void SetMemberBits(uint64_t member);
    void RebuildAllBits();

    std::vector<CCollisionShape*>* m_members;
    std::vector<MemberBox> m_boxes;
    std::vector<uint32_t> m_major[64];
    std::vector<uint32_t> m_minor[64];
    std::vector<Item> m_slabLists[8];
    std::vector<uint32_t> m_cellPairs[32];
    std::vector<CCollisionShape*> m_dirty;
    std::vector<uint64_t> m_freeSlots;
    std::atomic<uint32_t> m_dirtyLock{0};
    Aabb m_worldBox;
    Aabb m_movedBox;
    Aabb m_removedBox;
    float m_majorStart = 0.0f, m_minorStart = 0.0f;
    float m_majorSize = 0.0f, m_minorSize = 0.0f;
    int m_majorAxis = 0, m_minorAxis = 2;
    int m_slabAxis = 0, m_intervalAxis = 2;
    Bounds m_slabs[8]{};
    Bounds m_intervals[4]{};
    uint64_t m_growthExtra;
    uint64_t m_majorCount;
    uint64_t m_minorCount;
    uint64_t m_wordCount = 0;
    bool m_boundsRecomputed = false;
    std::atomic<uint64_t> m_dropped{0};
    std::atomic<uint64_t> m_droppedLast{0};
    bool m_overflowReported = false;
};

} // namespace jxgl
