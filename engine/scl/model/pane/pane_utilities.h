#pragma once
// Small pane utilities other parts of the layout runtime rely on: depth comparison for the
// draw order, the liveness of a pane's layout, the next element of a layout list, the texture
// size behind a layer, the adapter through which a pane serves as a model attachment, and
// the per-layout pane control block.

#include "engine/scene/placeable/model_attachment.h"
#include "engine/scl/model/pane/material_layer.h"
#include "engine/scl/model/pane/pane.h"

#include <cstdint>

namespace jxgl::scl {

/// 0 when the depths of `a` and `b` differ by at most the layout tolerance, 1 when `a` is
/// deeper, 2 otherwise.
int32_t ComparePaneDepth(const CPane& a, const CPane& b);

/// Whether the pane has a layout that still holds a reference.
bool IsPaneLayoutAlive(const CPane* pane);

/// The pane after `pane` in its layout's pane list, or null at the end (or off any list).
CPane* NextInLayoutList(const CPane* pane);

/// The texel size of the texture bound to layer `layer` of the set; false when the layer is
/// not visible, has no texture or the pane has no layout.
bool QueryLayerTextureSize(const SMaterialLayerSet& set, uint32_t layer, uint32_t* width, uint32_t* height);

/// The vertex operations of a shape whose vertices live in a pane's space or in layout space.
class ILayoutShapeVertices {
public:
    virtual ~ILayoutShapeVertices() = default;
    /// Vertices of vertex set `set`.
    virtual int32_t ShapeVertexCount(int32_t set) const = 0;
    /// Reads vertex `index` of `set` for `layer` (x, y, z); false when there is none.
    virtual bool GetShapeVertex(int32_t set, int32_t layer, int32_t index, float out[3]) const = 0;
    /// Writes vertex `index` of `set` for `layer`.
    virtual void SetShapeVertex(int32_t set, int32_t layer, int32_t index, const float value[3]) = 0;
};

/// Moves every vertex of `set` from the space of `from` into the space of `to` (null: layout
/// space): out of a pane space by the pane's world transform, into one by its inverse. Nothing
/// happens when the spaces are the same; false when `to`'s transform cannot be inverted (the
/// vertices are left as they were).
bool TransformShapeVertices(ILayoutShapeVertices& shape, CPane* from, CPane* to, int32_t set, int32_t layer);

/// A pane seen as a model attachment: its matrix is the pane's world matrix.
class CPaneAttachment final : public IModelAttachment {
public:
    explicit CPaneAttachment(CPane* pane) : m_pane(pane) {}
    void GetMatrix(uint32_t objectId, S_FLOAT_MATRIX44* out) override;
    /// The inverse of the pane's matrix (the matrix itself when it cannot be inverted).
    void GetInverseMatrix(uint32_t objectId, S_FLOAT_MATRIX44* out) override;
    /// m × the pane's matrix.
    void GetTransformedMatrix(uint32_t objectId, S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m) override;
    /// The translation row of the pane's matrix.
    void GetPosition(float out[4]) const;
    CPane* Pane() const { return m_pane; }

private:
    CPane* m_pane;
};

/// What a user of a layout keeps per pane beside the pane itself.
struct SPaneControlRecord {
    float scale[2] = {1.0f, 1.0f};
    uint32_t flags = 0;
};

/// One control record per pane of a layout (pane list order), prepared once against it.
class CPaneControlBlock {
public:
    CPaneControlBlock() = default;
    ~CPaneControlBlock() { Reset(); }
    CPaneControlBlock(const CPaneControlBlock&) = delete;
    CPaneControlBlock& operator=(const CPaneControlBlock&) = delete;

    /// Fresh records for every pane of `layout`; false when already prepared, without a
    /// layout or out of memory (then still unprepared).
    bool Prepare(CLayout* layout);
    /// Frees the records; the block can be prepared again.
    void Reset();
    bool IsPrepared() const { return m_prepared; }
    uint32_t Count() const { return m_count; }
    /// Record `index`, or null past the panes.
    SPaneControlRecord* Record(uint32_t index) { return index < m_count ? &m_records[index] : nullptr; }

private:
    SPaneControlRecord* m_records = nullptr;
    uint32_t m_count = 0;
    bool m_prepared = false;
};

} // namespace jxgl::scl
