#pragma once
// CLayoutMaskItem: a counted draw item of sub-kind 2 that draws a rectangle into the stencil so
// that the content of a list or scroll view is clipped to its frame. This form holds the
// placement the views copy into it every frame.

#include "engine/core/math/float_matrix44.h"
#include "engine/scl/render/layout_owned_resource.h"

#include <cstdint>

namespace jxgl::scl {

/// The standalone stencil-mask item.
class CLayoutMaskItem final : public CLayoutOwnedResource {
public:
    /// Sub-kind of a stencil mask quad.
    static constexpr uint8_t kMaskSubKind = 2;

    CLayoutMaskItem() { m_world = IdentityMatrix44(); }

    uint8_t SubKind() const { return kMaskSubKind; }
    /// The world matrix and size of the masked area.
    void Place(const S_FLOAT_MATRIX44& world, float width, float height) {
        m_world = world;
        m_width = width;
        m_height = height;
    }
    const S_FLOAT_MATRIX44& World() const { return m_world; }
    float Width() const { return m_width; }
    float Height() const { return m_height; }

private:
    S_FLOAT_MATRIX44 m_world;
    float m_width = 0.0f;
    float m_height = 0.0f;
};

} // namespace jxgl::scl
