#pragma once
// Animation targets: the local pose an object (a model) keeps for animation, found through
// its type info. Type infos of objects that own a local pose implement
// IAnimationTargetTypeInfo, so players that play onto other objects (the blend and full-body
// IK players' ApplyPair) reach the pose without knowing the object's class.
//
//   class CMyModelTypeInfo : public quon::IObjectTypeInfo, public quon::IAnimationTargetTypeInfo {
//       quon::ModelLocalPose* GetAnimationTarget(quon::CObjectRecord* r) override { return &Model(r)->pose; }
//   };
//   quon::ModelLocalPose* pose = quon::FindAnimationTarget(record);   // null: not a target

namespace quon {

struct CObjectRecord;
class CQuonSystem;
class CTaskContext;
struct ModelLocalPose;

/// What a type info tells about its instances' animation targets.
class IAnimationTargetTypeInfo {
public:
    virtual ~IAnimationTargetTypeInfo() = default;
    /// The animation target of `record`'s instance, or null when it has none.
    virtual ModelLocalPose* GetAnimationTarget(CObjectRecord* record) = 0;
    /// Applies the model's realtime rig to its animation target (nothing by default).
    virtual void ApplyRealtimeRig(CTaskContext* /*context*/, CQuonSystem* /*system*/, CObjectRecord* /*record*/) {}
};

/// What runs a realtime rig script on a pose (installed by the script layer at start-up):
/// the system, the displayset record that names the rig, the rig's script code record and
/// the pose; answers whether the script ran.
using PoseOperatorCallIn = bool (*)(CTaskContext* context, CQuonSystem* system, CObjectRecord* displayset,
                                    CObjectRecord* script, ModelLocalPose* pose);
/// Installs the call-in (null: rig scripts run nothing).
void SetPoseOperatorCallIn(PoseOperatorCallIn callIn);
/// Runs a rig script through the installed call-in; false when none is installed or the
/// script did not run.
bool RunPoseOperatorScript(CTaskContext* context, CQuonSystem* system, CObjectRecord* displayset,
                           CObjectRecord* script, ModelLocalPose* pose);

/// The animation target of `record` (null without a record, an instance, or a type info
/// that implements IAnimationTargetTypeInfo).
ModelLocalPose* FindAnimationTarget(CObjectRecord* record);
/// Applies `record`'s realtime rig through its type info (nothing when it has none).
void ApplyRealtimeRigOf(CTaskContext* context, CQuonSystem* system, CObjectRecord* record);

} // namespace quon
