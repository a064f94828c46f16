#pragma once
// The engine camera: a look-at camera (eye, target, up) with roll, a perspective or
// orthographic projection and the look-at, view, projection and view-projection matrices the
// renderers read. Setters only store and raise the view or projection dirty flag; Update
// rebuilds what is dirty. Matrices are row-major for row vectors (translation in the fourth
// row); camera space is right-handed and looks down -z.
//
//   jxgl::CCamera camera;
//   camera.Setup(eye, target, *jxgl::CCamera::GetWorldUp(), 0.0f, 1.0f, 64.0f, 80000.0f, 16.0f / 9.0f, 0.0f);
//   camera.SetEye(newEye);              // view dirty
//   camera.Update(false, false);        // rebuilds the view and the view-projection
//
// The camera is also a model attachment: anything that can follow a model node can follow it
// (GetMatrix gives the camera-to-world matrix).

#include "engine/core/base/float_vector4.h"
#include "engine/core/math/float_matrix44.h"
#include "engine/scene/placeable/model_attachment.h"

#include <cstdint>

namespace jxgl {

/// Clip-space depth convention of the whole engine: bit 1 selects the depth range 0..1.
inline constexpr std::uint32_t kProjectionConvention = 2u;

/// The camera's plain values, in stored order.
struct S_CAMERA {
    S_FLOAT_VECTOR4 m_eye{0.0f, 0.0f, 0.0f, 1.0f};
    S_FLOAT_VECTOR4 m_target{0.0f, 0.0f, -1.0f, 1.0f};
    S_FLOAT_VECTOR4 m_up{0.0f, 1.0f, 0.0f, 0.0f};
    S_FLOAT_MATRIX44 m_lookAt = IdentityMatrix44();          ///< view before roll
    S_FLOAT_MATRIX44 m_view = IdentityMatrix44();            ///< world to camera space, with roll
    S_FLOAT_MATRIX44 m_projection = IdentityMatrix44();      ///< camera to clip space
    S_FLOAT_MATRIX44 m_viewProjection = IdentityMatrix44();  ///< view × projection
    float m_near = 0.1f;
    float m_far = 1000.0f;
    float m_fieldOfView = 1.0471976f;  ///< vertical, radians
    float m_aspect = 1.0f;             ///< width / height
    float m_roll = 0.0f;               ///< about the viewing axis, radians
    float m_orthoW = 1.0f;             ///< divisor of the orthographic projection's w
    std::uint32_t m_modeFlags = 0;     ///< bit 0 orthographic, bit 1 reversed depth
    float m_aperture = 0.0f;           ///< carried for the lens; unused by the matrices
    bool m_viewDirty = false;
    bool m_projectionDirty = false;
};

/// A view into the scene: position, orientation, projection and their matrices.
class CCamera : public IModelAttachment, public S_CAMERA {
public:
    /// Mode flag bits.
    enum : std::uint32_t {
        kOrthographic = 1u,  ///< orthographic projection instead of perspective
        kSwapNearFar = 2u,   ///< reversed depth: near and far exchange places in the projection
    };

    /// Mode flags clear; the dirty flags are not raised.
    CCamera() = default;
    /// Copies every value of `record` and raises both dirty flags.
    explicit CCamera(const S_CAMERA& record);
    ~CCamera() override = default;

    /// Stores the nine values (orthographic w back to 1), then builds every matrix.
    void Setup(const S_FLOAT_VECTOR4& eye, const S_FLOAT_VECTOR4& target, const S_FLOAT_VECTOR4& up, float roll,
               float fieldOfView, float nearDistance, float farDistance, float aspect, float aperture);
    /// Stores the eight values and raises both dirty flags; builds nothing.
    void Set(const S_FLOAT_VECTOR4& eye, const S_FLOAT_VECTOR4& target, const S_FLOAT_VECTOR4& up, float roll,
             float fieldOfView, float nearDistance, float farDistance, float aspect);

    void SetEye(const S_FLOAT_VECTOR4& eye) {
        m_eye = eye;
        m_viewDirty = true;
    }
    void SetTarget(const S_FLOAT_VECTOR4& target) {
        m_target = target;
        m_viewDirty = true;
    }
    void SetRoll(float radians) {
        m_roll = radians;
        m_viewDirty = true;
    }
    void SetFieldOfView(float radians) {
        m_fieldOfView = radians;
        m_projectionDirty = true;
    }
    void SetNearFar(float nearDistance, float farDistance) {
        m_near = nearDistance;
        m_far = farDistance;
        m_projectionDirty = true;
    }
    /// Sets or clears the orthographic mode bit and marks the projection dirty.
    void SetOrthographic(bool on) {
        m_modeFlags = on ? (m_modeFlags | kOrthographic) : (m_modeFlags & ~kOrthographic);
        m_projectionDirty = true;
    }
    /// Whether the camera projects orthographically.
    bool IsOrthographic() const { return (m_modeFlags & kOrthographic) != 0; }

    /// Rebuilds the view when dirty or forced, the projection likewise, and the
    /// view-projection when either was rebuilt.
    void Update(bool forceView, bool forceProjection);

    /// Moves eye and target by dx along the camera's right axis and dy along its up axis.
    CCamera& Pan(float dx, float dy);
    /// Turns the eye about the target: pitch about the camera's right axis, yaw about the
    /// world vertical (`yawAboutWorldUp`) or the camera's own up axis.
    CCamera& Orbit(float pitch, float yaw, bool yawAboutWorldUp);
    /// Moves the eye along the viewing direction; a forward move at least as long as the
    /// eye-target distance carries the target along.
    CCamera& Dolly(float distance);

    /// The device depths of the near and far planes; answers the reversed-depth bit.
    bool GetDepthRange(float* nearDepth, float* farDepth) const;
    /// The depth pair of a convention word: 0 (-1, 1), 2 (0, 1), 4 (-1, 0), reversed swapped;
    /// any other word (0, 1) either way.
    static void DepthRangeOf(std::uint32_t convention, bool reversed, float* nearDepth, float* farDepth);
    /// The engine's projection convention word.
    static std::uint32_t GetProjectionFlags() { return kProjectionConvention; }
    /// The engine's world up vector (0, 1, 0, 0).
    static const S_FLOAT_VECTOR4* GetWorldUp();

    /// Camera to world: the view's upper 3x3 transposed, the eye as stored in the fourth row.
    void GetMatrix(std::uint32_t objectId, S_FLOAT_MATRIX44* out) override;
    /// The view matrix.
    void GetInverseMatrix(std::uint32_t objectId, S_FLOAT_MATRIX44* out) override;
    /// m × camera to world.
    void GetTransformedMatrix(std::uint32_t objectId, S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m) override;

    // Screen-layout drawing values (not part of the camera record).
    float m_eyeDepth = 0.0f;         ///< the eye's depth along the view axis
    float m_orthoDepthScale = 1.0f;  ///< depth-buffer units per unit of depth, orthographic

private:
    void RebuildView();
    void RebuildProjection();
};

} // namespace jxgl
