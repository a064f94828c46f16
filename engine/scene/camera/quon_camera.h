#pragma once
// quon::impl_jxgl::CQUONCamera: the object system's camera, an engine camera followed by the
// camera parameter block (lens, exposure, tone map, bloom, star, lens flare, depth of field,
// motion blur). Renderer, view and frame code copy whole cameras by value: a copy carries
// every value and both rebuild flags unchanged (nothing is recomputed), so a copy of a camera
// marked for rebuilding is rebuilt at its next update.
//
//   quon::impl_jxgl::CQUONCamera snapshot(camera);       // the camera a frame renders with
//   jxgl::LoadEmbeddedCamera(owner.camera, record);      // rebuilt from the record next update

#include "engine/scene/camera/camera.h"

#include <cstdint>

namespace quon::impl_jxgl {

/// The camera parameter block. Owners that embed a camera apply the defaults of their type
/// after construction; construction itself clears the values.
struct SCameraParameterBlock {
    float lens[8] = {};          ///< focal length, sensor, aperture and their companions
    float exposure[4] = {};
    uint32_t control[15] = {};   ///< the fifteen control words
    float toneMap[8] = {};
    float bloom[8] = {};
    float star[6] = {};
    float lensFlare[6] = {};
    float depthOfField[8] = {};
    float motionBlur[4] = {};
};

/// An engine camera with its parameter block.
class CQUONCamera : public jxgl::CCamera {
public:
    /// Engine camera defaults, the parameter block cleared.
    CQUONCamera() = default;
    /// Member-wise copy: every camera value, both rebuild flags and the whole block.
    CQUONCamera(const CQUONCamera& other) = default;
    /// Overwrites every member with the source's.
    CQUONCamera& operator=(const CQUONCamera& other) = default;
    ~CQUONCamera() override = default;

    SCameraParameterBlock m_parameters;
};

} // namespace quon::impl_jxgl

namespace jxgl {

/// Builds a camera from `record` (rebuild flags raised) and copies its plain values and flags
/// into `owner`'s camera, which is therefore rebuilt from the record at its next update.
void LoadEmbeddedCamera(CCamera& owner, const S_CAMERA& record);

} // namespace jxgl
