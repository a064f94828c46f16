// The wind grid (see wind_grid.h).

#include "engine/scene/frame/wind/wind_grid.h"

#include "engine/core/object/object_setup_wait.h"

#include <algorithm>

namespace quon {

namespace wind_grid {

using jxgl::S_FLOAT_VECTOR4;

// How far a flat side of a box is moved down so the box keeps a volume.
constexpr float kFlatSideOffset = 0.0011920929f;

std::uint32_t CellOf(float p, float base, float inverse) {
    const float cell = (p - base) * inverse;
    // NaN and values below 0 go to cell 0, values at or past the last cell to the last.
    if (!(cell > 0.0f)) return 0;
    if (cell >= float(CWindGrid::kCellsPerAxis - 1)) return CWindGrid::kCellsPerAxis - 1;
    return static_cast<std::uint32_t>(cell);
}

// min and max of a box, with a flat side's min moved down.
void StoreCorners(S_FLOAT_VECTOR4& outMax, S_FLOAT_VECTOR4& outMin, const S_FLOAT_VECTOR4& max,
                  const S_FLOAT_VECTOR4& min) {
    outMax = {max.x, max.y, max.z, 0};
    outMin = {min.x == max.x ? min.x - kFlatSideOffset : min.x, min.y == max.y ? min.y - kFlatSideOffset : min.y,
              min.z == max.z ? min.z - kFlatSideOffset : min.z, 0};
}

} // namespace wind_grid

using namespace wind_grid;

CWindGrid::CWindGrid(std::uint16_t capacity, std::uint32_t nodeCount)
    : m_items(new SWindGridItem[capacity]),
      m_freeSlots(new std::uint16_t[capacity]),
      m_nodeCount(std::min(nodeCount, kNodeCount)),
      m_capacity(std::min<std::uint16_t>(capacity, SWindGridNode::kNoItem)) {
    ClearLinks();
}

void CWindGrid::ClearLinks() {
    for (SWindGridNode& node : m_nodes) node = SWindGridNode{};
    for (std::uint16_t i = 0; i < m_capacity; ++i) {
        m_items[i].previous = SWindGridNode::kNoItem;
        m_items[i].next = SWindGridNode::kNoItem;
        m_items[i].payload = nullptr;
        m_freeSlots[i] = i;
    }
    m_used = 0;
}

void CWindGrid::Reset(const S_FLOAT_VECTOR4& boxMin, const S_FLOAT_VECTOR4& boxMax) {
    if (!(boxMin.x < boxMax.x) || !(boxMin.y < boxMax.y) || !(boxMin.z < boxMax.z)) return;
    ClearLinks();
    m_base = boxMin;
    m_max = boxMax;
    m_extent = {boxMax.x - boxMin.x, boxMax.y - boxMin.y, boxMax.z - boxMin.z, 0};
    const float cells = float(kCellsPerAxis);
    m_cellSize = {std::max(m_extent.x / cells, 1.0f), std::max(m_extent.y / cells, 1.0f),
                  std::max(m_extent.z / cells, 1.0f), 1.0f};
    m_inverseCellSize = {1.0f / m_cellSize.x, 1.0f / m_cellSize.y, 1.0f / m_cellSize.z, 1.0f};
}

std::uint32_t CWindGrid::CellCode(const S_FLOAT_VECTOR4& point) const {
    const std::uint32_t x = CellOf(point.x, m_base.x, m_inverseCellSize.x);
    const std::uint32_t y = CellOf(point.y, m_base.y, m_inverseCellSize.y);
    const std::uint32_t z = CellOf(point.z, m_base.z, m_inverseCellSize.z);
    std::uint32_t code = 0;
    for (std::uint32_t level = 0; level < 3; ++level) {
        code |= ((x >> level) & 1u) << (3 * level);
        code |= ((y >> level) & 1u) << (3 * level + 1);
        code |= ((z >> level) & 1u) << (3 * level + 2);
    }
    return code;
}

std::uint32_t CWindGrid::NodeOfCodes(std::uint32_t high, std::uint32_t low) {
    if (((high >> 6) & 7u) != ((low >> 6) & 7u)) return 0;
    if (((high >> 3) & 7u) != ((low >> 3) & 7u)) return 1 + (high >> 6);
    if ((high & 7u) != (low & 7u)) return 9 + (high >> 3);
    return 73 + high;
}

bool CWindGrid::Insert(SWindGridItem** out, CObjectRecord* payload, const S_FLOAT_VECTOR4& boxMin,
                       const S_FLOAT_VECTOR4& boxMax, const S_FLOAT_VECTOR4& lower, const S_FLOAT_VECTOR4& upper,
                       std::uint32_t mask) {
    if (m_used >= m_capacity) return false;
    const S_FLOAT_VECTOR4 centre{(boxMax.x + boxMin.x) * 0.5f, (boxMax.y + boxMin.y) * 0.5f,
                                 (boxMax.z + boxMin.z) * 0.5f, 0};
    const S_FLOAT_VECTOR4 half{(boxMax.x - boxMin.x) * 0.5f, (boxMax.y - boxMin.y) * 0.5f,
                               (boxMax.z - boxMin.z) * 0.5f, 0};
    const S_FLOAT_VECTOR4 expandedLow{centre.x - half.x * lower.x, centre.y - half.y * lower.y,
                                      centre.z - half.z * lower.z, 0};
    const S_FLOAT_VECTOR4 expandedHigh{centre.x + half.x * upper.x, centre.y + half.y * upper.y,
                                       centre.z + half.z * upper.z, 0};
    const std::uint32_t node = NodeOfCodes(CellCode(expandedHigh), CellCode(expandedLow));
    if (m_nodes[node].firstItem == SWindGridNode::kNotCreated) {
        if (node >= m_nodeCount) return false;
        for (std::uint32_t n = node;; n = ParentOf(n)) {
            if (m_nodes[n].firstItem != SWindGridNode::kNotCreated) break;
            m_nodes[n] = SWindGridNode{0, SWindGridNode::kNoItem, 0};
            if (n == 0) break;
        }
    }
    std::uint16_t& stackEntry = m_freeSlots[m_capacity - m_used - 1];
    const std::uint16_t slot = stackEntry;
    stackEntry = SWindGridNode::kNoItem;
    ++m_used;

    SWindGridItem& item = m_items[slot];
    StoreCorners(item.max, item.min, boxMax, boxMin);
    StoreCorners(item.expandedMax, item.expandedMin, expandedHigh, expandedLow);
    item.payload = payload;
    item.node = node;
    item.mask = mask;
    item.previous = SWindGridNode::kNoItem;
    item.next = m_nodes[node].firstItem;
    if (item.next != SWindGridNode::kNoItem) m_items[item.next].previous = slot;
    m_nodes[node].firstItem = slot;
    for (std::uint32_t n = node;; n = ParentOf(n)) {
        m_nodes[n].mask |= mask;
        if (n == 0) break;
    }
    if (out != nullptr) *out = &item;
    return true;
}

std::uint32_t CWindGrid::Collect(std::uint32_t mask, SWindGridItem** out, std::uint32_t maxCount) {
    std::uint32_t found = 0;
    for (std::uint32_t n = 0; n < kNodeCount && found < maxCount; ++n) {
        const SWindGridNode& node = m_nodes[n];
        if (node.firstItem >= SWindGridNode::kNoItem || (node.mask & mask) == 0) continue;
        for (std::uint16_t slot = node.firstItem; slot != SWindGridNode::kNoItem && found < maxCount;
             slot = m_items[slot].next) {
            if ((m_items[slot].mask & mask) != 0) out[found++] = &m_items[slot];
        }
    }
    return found;
}

void CWindGrid::Empty(CTaskContext* context, CQuonSystem* system) {
    // Every slot not on the free stack holds an item, whatever its mask: all are given back.
    for (std::uint32_t n = 0; n < kNodeCount; ++n) {
        for (std::uint16_t slot = m_nodes[n].firstItem; slot < SWindGridNode::kNoItem; slot = m_items[slot].next) {
            ReleaseNamedObject(m_items[slot].payload, context, system);
            m_items[slot].payload = nullptr;
        }
    }
    ClearLinks();
}

} // namespace quon
