// The animation players' script call-ins (see animation_call_ins.h).

#include "engine/scene/anim/script/animation_call_ins.h"

#include "engine/scene/anim/animation_target.h"
#include "engine/scene/anim/model_local_pose.h"
#include "engine/scene/anim/player/simple_players.h"
#include "engine/scene/anim/player/util_objects.h"
#include "engine/script/code/script_call_in.h"
#include "engine/script/code/script_code.h"
#include "engine/script/vm/call_arena.h"

#include <cstdint>

namespace quon {

namespace {

// The value a motion graph's script receives beside its own record: the frame rate.
constexpr double kMotionGraphRate = 60.0;

// The pose's local SRTs as a vector array (three vectors a joint), or an empty argument
// (kind InInteger) when the pose has no joints to hand over.
ScriptCallArgument PoseVectors(ModelLocalPose* pose) {
    if (pose == nullptr || pose->local == nullptr || pose->skeleton == nullptr || pose->skeleton->JointCount() <= 0) {
        return ScriptCallArgument{};
    }
    const auto joints = static_cast<std::uint32_t>(pose->skeleton->JointCount());
    return ScriptCallArgument::Objects(pose->local, zor::MakeHandleTypeCode(zor::HANDLE_Vector4, 3u * joints));
}

} // namespace

bool RunScriptMotion(CTaskContext* context, CQuonSystem* system, CObjectRecord* code, CObjectRecord* self, double time,
                     ModelLocalPose* pose) {
    CCodeObject* program = code != nullptr ? GetCodeObject(code) : nullptr;
    const ScriptCallArgument vectors = PoseVectors(pose);
    if (program == nullptr || vectors.kind != ScriptCallArgument::InObjects) return false;
    CObjectRecord* objects[2] = {code, self};
    const ScriptCallArgument arguments[] = {
        ScriptCallArgument::Decimal(time),
        ScriptCallArgument::Objects(objects, zor::MakeHandleTypeCode(zor::HANDLE_Object, 2)), vectors};
    return CallScriptFunctionV(program, context, system, kCallInApplyMotionWithScript, arguments, 3);
}

bool RunPoseOperator(CTaskContext* context, CQuonSystem* system, CObjectRecord* displayset, CObjectRecord* script,
                     ModelLocalPose* pose) {
    CCodeObject* program = script != nullptr ? GetCodeObject(script) : nullptr;
    const ScriptCallArgument vectors = PoseVectors(pose);
    if (program == nullptr || vectors.kind != ScriptCallArgument::InObjects) return false;
    CObjectRecord* first[1] = {displayset};
    CObjectRecord* second[1] = {script};
    const ScriptCallArgument arguments[] = {
        ScriptCallArgument::Objects(first, zor::MakeHandleTypeCode(zor::HANDLE_Object, 1)),
        ScriptCallArgument::Objects(second, zor::MakeHandleTypeCode(zor::HANDLE_Object, 1)), vectors};
    return CallScriptFunctionV(program, context, system, kCallInUpdatePoseOperatorWithScript, arguments, 3);
}

bool RunMotionGraphScript(CTaskContext* context, CQuonSystem* system, CObjectRecord* code, CObjectRecord* self) {
    CCodeObject* program = code != nullptr ? GetCodeObject(code) : nullptr;
    if (program == nullptr) return false;
    CObjectRecord* objects[1] = {self};
    return program->Update(context, system, objects, 1, nullptr, 0, kMotionGraphRate);
}

void InstallAnimationScriptCallIns() {
    SetScriptMotionCallIn(&RunScriptMotion);
    SetMotionGraphCallIn(&RunMotionGraphScript);
    SetPoseOperatorCallIn(&RunPoseOperator);
}

} // namespace quon
