#pragma once
// The engine camera: eye, target and up, the projection parameters and the matrices the
// renderer and the screen-layout drawing read. Matrices are row-major 4x4 floats used with
// row vectors (translation in the fourth row).
//
//   jxgl::CCamera camera;
//   camera.SetOrthographic(true);   // marks the projection dirty

#include <cstdint>

namespace jxgl {

/// A view into the scene: position, orientation, projection and their matrices.
class CCamera {
public:
    /// Mode flag bits.
    enum : uint32_t {
        kOrthographic = 1u,     ///< orthographic projection instead of perspective
        kSwapNearFar = 2u,      ///< near and far exchange places in the depth range
    };

    /// Sets or clears the orthographic mode bit and marks the projection dirty.
    void SetOrthographic(bool on) {
        m_modeFlags = on ? (m_modeFlags | kOrthographic) : (m_modeFlags & ~kOrthographic);
        m_projectionDirty = true;
    }
    /// Whether the camera projects orthographically.
    bool IsOrthographic() const { return (m_modeFlags & kOrthographic) != 0; }

    float m_eye[4] = {0, 0, 0, 1};
    float m_target[4] = {0, 0, -1, 1};
    float m_up[4] = {0, 1, 0, 0};
    float m_view[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    float m_projection[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    float m_viewProjection[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    float m_near = 0.1f;
    float m_far = 1000.0f;
    float m_fieldOfView = 1.0471976f;  ///< vertical, radians
    float m_aspect = 1.0f;
    float m_roll = 0.0f;
    float m_zoom = 1.0f;
    uint32_t m_modeFlags = 0;          ///< see the enum
    bool m_viewDirty = true;
    bool m_projectionDirty = true;
    float m_eyeDepth = 0.0f;           ///< the eye's depth along the view axis
    float m_orthoDepthScale = 1.0f;    ///< depth-buffer units per unit of depth, orthographic
};

} // namespace jxgl
