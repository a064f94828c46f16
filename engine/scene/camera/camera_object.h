#pragma once
// Camera objects as the rest of the object system sees them: the camera type hashes, the
// derivation tests that tell whether an object is a camera (or camera animation data), the
// camera operations other subsystems call, and the camera transform of a camera record.
//
// A camera object's instance is a placeable (IPlaceable) that also implements ICameraObject;
// GetCameraObject finds that interface on a record whose type is a camera. The placement
// (world position and rotation) goes through the placeable operations; CommitChanges turns it
// into what the renderer reads. A "Reference" camera answers the camera it stands for through
// GetReferencedCamera.
//
//   if (quon::ICameraObject* camera = quon::GetCameraObject(record, system)) camera->SetActiveFlag(true);
//   quon::VectorSRT srt;
//   if (quon::GetCameraRecordTransform(system, record, &srt)) ...   // Ortho or Perspective only

#include "engine/scene/placeable/vector_srt.h"

#include <cstdint>

namespace quon {

class CQuonSystem;
class ITypeInfo;
struct CObjectRecord;

namespace impl_jxgl {
class CG1ACameraAnimationDataObject;
}

/// Type path hashes of the camera types.
inline constexpr std::uint32_t kCameraTypeHash = 0xCF25C2B2u;             ///< ...::Placeable::Camera
inline constexpr std::uint32_t kOrthoCameraTypeHash = 0x3E35E50Au;        ///< ...::Camera::Ortho
inline constexpr std::uint32_t kPerspectiveCameraTypeHash = 0x23E7C64Eu;  ///< ...::Camera::Perspective
inline constexpr std::uint32_t kReferenceCameraTypeHash = 0x7BC602DDu;    ///< ...::Camera::Reference
/// TypeInfo::Object::Animation::Data::Camera, the folder of camera animation data.
inline constexpr std::uint32_t kCameraAnimationDataTypeHash = 0xEA9062B4u;

/// The camera operations beside the placeable ones.
class ICameraObject {
public:
    virtual ~ICameraObject() = default;
    /// Turns the placement and the live parameters into the committed camera.
    virtual void CommitChanges(CQuonSystem* system) = 0;
    /// Takes the placement and lens values of `data` (camera animation data).
    virtual void ApplyCameraData(CQuonSystem* system, impl_jxgl::CG1ACameraAnimationDataObject* data) = 0;
    /// Switches the camera's active flag.
    virtual void SetActiveFlag(bool on) = 0;
    /// The camera record a Reference camera stands for; none for any other camera.
    virtual CObjectRecord* GetReferencedCamera() { return nullptr; }
};

/// Whether some base of `type` (walked through the registry) is "Camera".
bool DerivesFromCamera(ITypeInfo* type, CQuonSystem* system);
/// DerivesFromCamera, or `type` is "Camera" itself.
bool IsCamera(ITypeInfo* type, CQuonSystem* system);
/// Whether `type` is, or derives from, the camera animation data folder.
bool IsCameraData(ITypeInfo* type, CQuonSystem* system);

/// `record`'s instance as a camera object: none when the record, its instance or its camera
/// type is missing, or the instance does not implement the camera operations.
ICameraObject* GetCameraObject(CObjectRecord* record, CQuonSystem* system);

/// The world transform (scale, rotation, position) of the camera `record` designates: a
/// Reference is followed to the camera it stands for (at most 8 steps); only an "Ortho" or
/// "Perspective" camera with an instance gives a transform. False leaves `out` unchanged.
bool GetCameraRecordTransform(CQuonSystem* system, CObjectRecord* record, VectorSRT* out);

} // namespace quon
