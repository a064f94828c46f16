#pragma once
// CWindGrid: the winds of a frame, sorted into a fixed uniform grid of 8 cells per axis over
// the frame's wind box with a four-level eight-way tree of cells above it (1 + 8 + 64 + 512
// nodes). An item goes into the smallest node whose cell holds its expanded box, linked at
// the front of that node's list; every node ORs in the masks of the items at and below it,
// so a query by mask skips whole branches. Items hold a counted reference on their payload
// (the wind's object record), given back when the grid is emptied.
//
//   CWindGrid grid(256);
//   grid.Empty(context, system);                 // releases last frame's winds
//   grid.Reset(boxMin, boxMax);                  // a degenerate box leaves the grid empty
//   grid.Insert(&item, record, min, max, ones, ones, ~windMask);
//
// Inserting never allocates: items, links (16-bit) and the stack of free item slots are
// made with the grid.

#include "engine/core/base/float_vector4.h"

#include <cstdint>
#include <memory>

namespace quon {

class CQuonSystem;
class CTaskContext;
struct CObjectRecord;

/// One tree node: the masks of its items and its descendants', and its first item.
struct SWindGridNode {
    static constexpr std::uint16_t kNotCreated = 0xFFFF;
    static constexpr std::uint16_t kNoItem = 0xFFFE;
    std::uint32_t mask = 0;
    std::uint16_t firstItem = kNotCreated;
    std::uint16_t reserved = 0;
};

/// One wind in the grid.
struct SWindGridItem {
    jxgl::S_FLOAT_VECTOR4 max{};
    jxgl::S_FLOAT_VECTOR4 min{};
    jxgl::S_FLOAT_VECTOR4 expandedMax{};
    jxgl::S_FLOAT_VECTOR4 expandedMin{};
    CObjectRecord* payload = nullptr;
    std::uint32_t node = 0;
    std::uint32_t mask = 0;
    std::uint16_t previous = SWindGridNode::kNoItem;
    std::uint16_t next = SWindGridNode::kNoItem;
};

class CWindGrid {
public:
    /// Nodes of the four levels, cells per axis.
    static constexpr std::uint32_t kNodeCount = 585;
    static constexpr std::uint32_t kCellsPerAxis = 8;

    /// A grid of `capacity` items (at most 0xFFFE) using the first `nodeCount` nodes.
    explicit CWindGrid(std::uint16_t capacity, std::uint32_t nodeCount = kNodeCount);

    /// Lays the grid over the box: every node uncreated, every item slot free, cells of
    /// extent / 8 (at least 1) per axis. Does nothing when min >= max on an axis.
    void Reset(const jxgl::S_FLOAT_VECTOR4& boxMin, const jxgl::S_FLOAT_VECTOR4& boxMax);
    /// Files a box: false (nothing taken) when the grid is full or the box's node is not
    /// below the node count. `lower`/`upper` scale the half extent below and above the centre
    /// into the expanded box the node is chosen by. Takes no reference: the caller's
    /// reference on `payload` passes to the grid.
    bool Insert(SWindGridItem** out, CObjectRecord* payload, const jxgl::S_FLOAT_VECTOR4& boxMin,
                const jxgl::S_FLOAT_VECTOR4& boxMax, const jxgl::S_FLOAT_VECTOR4& lower, const jxgl::S_FLOAT_VECTOR4& upper,
                std::uint32_t mask);
    /// Gives back every item's reference and leaves no item and no node, whatever the box.
    void Empty(CTaskContext* context, CQuonSystem* system);
    /// Items whose mask shares a bit with `mask`, through the nodes whose masks do, into
    /// `out` (at most `maxCount`); answers how many.
    std::uint32_t Collect(std::uint32_t mask, SWindGridItem** out, std::uint32_t maxCount);

    /// The cell code of a point: the three cell numbers' bits interleaved x, y, z per level.
    std::uint32_t CellCode(const jxgl::S_FLOAT_VECTOR4& point) const;
    /// The node whose cell holds a box whose corners have these codes.
    static std::uint32_t NodeOfCodes(std::uint32_t high, std::uint32_t low);
    /// The parent of node `node` (none for the root).
    static std::uint32_t ParentOf(std::uint32_t node) { return (node - 1) >> 3; }

    const SWindGridNode& Node(std::uint32_t index) const { return m_nodes[index]; }
    const SWindGridItem& Item(std::uint16_t slot) const { return m_items[slot]; }
    std::uint16_t GetUsedCount() const { return m_used; }
    std::uint16_t GetCapacity() const { return m_capacity; }

private:
    void ClearLinks();

    SWindGridNode m_nodes[kNodeCount];
    std::unique_ptr<SWindGridItem[]> m_items;
    std::unique_ptr<std::uint16_t[]> m_freeSlots;
    std::uint32_t m_nodeCount;
    std::uint16_t m_capacity;
    std::uint16_t m_used = 0;
    jxgl::S_FLOAT_VECTOR4 m_base{};
    jxgl::S_FLOAT_VECTOR4 m_max{};
    jxgl::S_FLOAT_VECTOR4 m_extent{};
    jxgl::S_FLOAT_VECTOR4 m_cellSize{1, 1, 1, 1};
    jxgl::S_FLOAT_VECTOR4 m_inverseCellSize{1, 1, 1, 1};
};

} // namespace quon
