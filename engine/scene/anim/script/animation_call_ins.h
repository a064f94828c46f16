#pragma once
// The script side of animation: the Script player's motion function, the MotionGraph's script
// and a model's realtime rig script, run through the script call-in runner. The start-up
// installs them; until then the players and rigs run nothing.
//
//   quon::InstallAnimationScriptCallIns();   // once, at start-up
//   // a Script player's Apply now runs "zor::from_quonhost::ApplyMotionWithScript" of its
//   // code object with {time, {code, player}, the pose's local SRTs as 3 x n vectors}

namespace quon {

class CQuonSystem;
class CTaskContext;
struct CObjectRecord;
struct ModelLocalPose;

/// Runs "zor::from_quonhost::ApplyMotionWithScript" ("dAA_") of `code` with the time, the
/// object array {code, self} and the pose's local SRT array (three vectors a joint, scale,
/// rotation, translation), which the script writes in place. False, writing nothing, without
/// a code object, a pose with joints, or when the call fails.
bool RunScriptMotion(CTaskContext* context, CQuonSystem* system, CObjectRecord* code, CObjectRecord* self, double time,
                     ModelLocalPose* pose);

/// Runs a motion graph's script: the code object's behaviour entry point with the player's
/// own record and the value 60. False without a code object or when the call fails.
bool RunMotionGraphScript(CTaskContext* context, CQuonSystem* system, CObjectRecord* code, CObjectRecord* self);

/// Runs "zor::from_quonhost::UpdatePoseOperatorWithScript" ("AAA_") of the rig script `script`
/// with the object arrays {displayset} and {script} and the pose's local SRT array, which the
/// script writes in place. False without a code object, a pose with joints, or when the call
/// fails.
bool RunPoseOperator(CTaskContext* context, CQuonSystem* system, CObjectRecord* displayset, CObjectRecord* script,
                     ModelLocalPose* pose);

/// Installs RunScriptMotion and RunMotionGraphScript into the Script and MotionGraph players,
/// and RunPoseOperator as the realtime rig script runner.
void InstallAnimationScriptCallIns();

} // namespace quon
