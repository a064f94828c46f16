// Pane utilities: depth comparison, layout liveness, list walking, layer texture sizes and
// the pane's model-attachment adapter.

#include "engine/scl/model/pane/pane_utilities.h"

#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/matrix_math.h"
#include "engine/scl/model/layout/layout.h"

#include <cmath>
#include <new>

namespace jxgl::scl {

int32_t ComparePaneDepth(const CPane& a, const CPane& b) {
    if (std::fabs(a.depth - b.depth) <= kLayoutTolerance) return 0;
    return a.depth > b.depth ? 1 : 2;
}

bool IsPaneLayoutAlive(const CPane* pane) {
    return pane != nullptr && pane->Layout() != nullptr && pane->Layout()->PeekRefCount() > 0;
}

CPane* NextInLayoutList(const CPane* pane) {
    if (pane == nullptr || pane->Node() == nullptr || pane->Node()->next == nullptr) return nullptr;
    return pane->Node()->next->payload;  // the sentinel's payload is null
}

bool QueryLayerTextureSize(const SMaterialLayerSet& set, uint32_t layer, uint32_t* width, uint32_t* height) {
    *width = *height = 0;
    if (layer >= set.visibleCount || layer >= 3 || set.layers[layer] == nullptr || set.pane == nullptr) return false;
    const STextureHandle* handle = set.layers[layer]->textureBinding.handle;
    const CLayout* layout = set.pane->Layout();
    if (handle == nullptr || layout == nullptr) return false;
    layout->GetTextureSize(handle, width, height);
    return *width != 0 || *height != 0;
}

void CPaneAttachment::GetMatrix(uint32_t, S_FLOAT_MATRIX44* out) {
    *out = m_pane != nullptr && m_pane->WorldMatrix() != nullptr ? *m_pane->WorldMatrix() : IdentityMatrix44();
}

void CPaneAttachment::GetInverseMatrix(uint32_t objectId, S_FLOAT_MATRIX44* out) {
    S_FLOAT_MATRIX44 m;
    GetMatrix(objectId, &m);
    if (!InvertAffineMatrix(out, &m)) *out = m;
}

void CPaneAttachment::GetTransformedMatrix(uint32_t objectId, S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m) {
    S_FLOAT_MATRIX44 pane;
    GetMatrix(objectId, &pane);
    *out = m != nullptr ? MultiplyMatrix4x4(*m, pane) : pane;
}

void CPaneAttachment::GetPosition(float out[4]) const {
    const S_FLOAT_MATRIX44* m = m_pane != nullptr ? m_pane->WorldMatrix() : nullptr;
    for (int c = 0; c < 4; ++c) out[c] = m != nullptr ? m->at(3, c) : (c == 3 ? 1.0f : 0.0f);
}

namespace pane_utilities_detail {

// The pane's world matrix, brought up to date with its parents first.
const S_FLOAT_MATRIX44* CurrentWorld(CPane* pane) {
    pane->UpdateWorldTransform(nullptr, false);
    return pane->WorldMatrix();
}

void TransformPoint(const S_FLOAT_MATRIX44& m, float v[3]) {
    float out[3];
    for (int c = 0; c < 3; ++c) out[c] = v[0] * m.at(0, c) + v[1] * m.at(1, c) + v[2] * m.at(2, c) + m.at(3, c);
    for (int c = 0; c < 3; ++c) v[c] = out[c];
}

} // namespace pane_utilities_detail

bool TransformShapeVertices(ILayoutShapeVertices& shape, CPane* from, CPane* to, int32_t set, int32_t layer) {
    using namespace pane_utilities_detail;
    if (from == to) return true;
    S_FLOAT_MATRIX44 out = IdentityMatrix44();
    S_FLOAT_MATRIX44 in = IdentityMatrix44();
    if (from != nullptr && CurrentWorld(from) != nullptr) out = *CurrentWorld(from);
    if (to != nullptr && CurrentWorld(to) != nullptr && !InvertAffineMatrix(&in, CurrentWorld(to))) return false;
    const int32_t count = shape.ShapeVertexCount(set);
    for (int32_t i = 0; i < count; ++i) {
        float v[3];
        if (!shape.GetShapeVertex(set, layer, i, v)) continue;
        TransformPoint(out, v);
        TransformPoint(in, v);
        shape.SetShapeVertex(set, layer, i, v);
    }
    return true;
}

bool CPaneControlBlock::Prepare(CLayout* layout) {
    if (m_prepared || layout == nullptr) return false;
    const uint32_t count = layout->PaneCount();
    if (count != 0) {
        m_records = new (std::nothrow) SPaneControlRecord[count];
        if (m_records == nullptr) return false;
    }
    m_count = count;
    m_prepared = true;
    return true;
}

void CPaneControlBlock::Reset() {
    delete[] m_records;
    m_records = nullptr;
    m_count = 0;
    m_prepared = false;
}

} // namespace jxgl::scl
