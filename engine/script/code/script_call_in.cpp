// The runner of script call-ins: one call of a code object's entry point from native code,
// inside its own call arena.

#include "engine/script/code/script_call_in.h"

#include "engine/core/system/quon_system.h"
#include "engine/script/vm/call_arena.h"
#include "engine/script/vm/evaluator.h"
#include "engine/script/host/host_function_registry.h"
#include "engine/script/vm/program.h"
#include "engine/script/code/script_code.h"

#include <cstring>

namespace quon {

namespace {

constexpr ScriptCallSignature CallIn(const char* name, const char* letters) {
    return {name, letters, zor::HashScriptName(name, std::char_traits<char>::length(name))};
}

// Outputs a call can read back (a call-in returns at most a few values).
constexpr std::uint32_t kMaxOutputs = 16;

bool Matches(char letter, ScriptCallArgument::EKind kind, bool output) {
    using K = ScriptCallArgument;
    switch (letter) {
    case 'i': return kind == (output ? K::OutInteger : K::InInteger);
    case 'd':
    case 'f': return kind == (output ? K::OutDecimal : K::InDecimal);
    case 'b': return kind == (output ? K::OutBoolean : K::InBoolean);
    case 'A': return !output && kind == K::InObjects;
    default: return false;   // strings, structs and variable tails cannot cross a call-in
    }
}

}  // namespace

const ScriptCallSignature kCallInUpdateTimelineList = CallIn("zor::from_quonhost::UpdateTimelineList", "iAbd_id");
const ScriptCallSignature kCallInUpdateBehaviorAd = CallIn("zor::from_quonhost::UpdateBehaviorAd", "Ad_");
const ScriptCallSignature kCallInUpdateBehaviorAAd = CallIn("zor::from_quonhost::UpdateBehaviorAAd", "AAd_");
const ScriptCallSignature kCallInEvaluateScript = CallIn("zor::from_quonhost::EvaluateScript", "AA_");
const ScriptCallSignature kCallInUpdateObjectWithScript = CallIn("zor::from_quonhost::UpdateObjectWithScript", "AA_");
const ScriptCallSignature kCallInUpdateWithScript = CallIn("zor::from_quonhost::UpdateWithScript", "A_");
const ScriptCallSignature kCallInRenderScript = CallIn("zor::from_quonhost::RenderScript", "Ai_i");
const ScriptCallSignature kCallInApplyMotionWithScript = CallIn("zor::from_quonhost::ApplyMotionWithScript", "dAA_");
const ScriptCallSignature kCallInUpdatePoseOperatorWithScript =
    CallIn("zor::from_quonhost::UpdatePoseOperatorWithScript", "AAA_");
const ScriptCallSignature* const kScriptCallIns[9] = {
    &kCallInUpdateTimelineList,     &kCallInUpdateBehaviorAd,      &kCallInUpdateBehaviorAAd,
    &kCallInEvaluateScript,         &kCallInUpdateObjectWithScript, &kCallInUpdateWithScript,
    &kCallInRenderScript,           &kCallInApplyMotionWithScript, &kCallInUpdatePoseOperatorWithScript};

bool CallScriptFunctionV(CCodeObject* code, CTaskContext* context, CQuonSystem* system,
                         const ScriptCallSignature& signature, const ScriptCallArgument* arguments,
                         std::uint32_t count) {
    if (code == nullptr || code->GetOwnEvaluator() == nullptr || signature.fullName == nullptr ||
        signature.letters == nullptr) {
        return false;
    }
    // The arguments must match the letters one for one before anything is built.
    SignatureShape shape;
    if (!GetSignatureShape(signature.letters, &shape, true) || shape.variableInputs || shape.variableOutputs ||
        shape.inputs + shape.outputs != count || shape.outputs > kMaxOutputs || (count != 0 && arguments == nullptr)) {
        return false;
    }
    std::uint32_t position = 0;
    for (const char* p = signature.letters; *p != '\0'; ++p) {
        if (*p == '_') continue;
        const bool output = position >= shape.inputs;
        if (!Matches(*p, arguments[position].kind, output)) return false;
        if (output && arguments[position].data == nullptr) return false;
        ++position;
    }
    zor::CProgram* program = code->GetProgram();
    zor::EntryPoint entry;
    const std::size_t nameLength = std::strlen(signature.fullName);
    if (!program->FindEntryPoint(signature.fullName, nameLength, signature.nameHash, &entry)) return false;

    const SCodeEvaluatorParameters params = code->GetParameters();
    zor::ScriptScratchBlock block;
    zor::ScriptRunRecord* run = block.Open(params.p[3], params.p[6], system,
                                           system != nullptr ? system->GetMainAllocator() : nullptr, params.p[0]);
    if (run == nullptr) return false;
    run->callerContext = context;
    zor::CEvaluator* evaluator =
        CreateCallEvaluator(run->arena, system, code->GetTemplateInstance(), params.p[0], params.p[1], params.p[2],
                            params.p[3], params.p[4], params.p[5], params.p[7], program, code->GetDebugInfo(), nullptr);
    if (evaluator == nullptr) return false;
    evaluator->SetUserData(run);

    bool ok = true;
    for (std::uint32_t i = 0; ok && i < shape.inputs; ++i) {
        const ScriptCallArgument& a = arguments[i];
        switch (a.kind) {
        case ScriptCallArgument::InInteger: ok = evaluator->PushInteger(a.integer); break;
        case ScriptCallArgument::InDecimal: ok = evaluator->PushDecimal(static_cast<float>(a.decimal)); break;
        case ScriptCallArgument::InBoolean: ok = evaluator->PushBoolean(a.boolean); break;
        case ScriptCallArgument::InObjects: {
            zor::ScriptHandleRecord* record = zor::CreateHandleArray(run, {a.data, a.typeCode}, false);
            ok = record != nullptr && evaluator->PushInteger(zor::HandleOf(run, record));
            break;
        }
        default: ok = false; break;
        }
    }
    ok = ok && evaluator->Start(entry, shape.inputs) && evaluator->Run() && !evaluator->IsFaulted() &&
         !evaluator->HasStatus() && evaluator->IsFinished() && evaluator->GetResultCount() == shape.outputs;
    zor::Value results[kMaxOutputs];
    ok = ok && (shape.outputs == 0 || evaluator->GetResults(results));
    // Every result must convert before any output is written.
    std::int32_t integers[kMaxOutputs] = {};
    float decimals[kMaxOutputs] = {};
    std::uint8_t booleans[kMaxOutputs] = {};
    for (std::uint32_t k = 0; ok && k < shape.outputs; ++k) {
        switch (arguments[shape.inputs + k].kind) {
        case ScriptCallArgument::OutInteger: ok = results[k].GetInteger(&integers[k]); break;
        case ScriptCallArgument::OutDecimal: ok = results[k].GetDecimal(&decimals[k]); break;
        case ScriptCallArgument::OutBoolean: ok = results[k].GetBoolean(&booleans[k]); break;
        default: ok = false; break;
        }
    }
    for (std::uint32_t k = 0; ok && k < shape.outputs; ++k) {
        const ScriptCallArgument& a = arguments[shape.inputs + k];
        switch (a.kind) {
        case ScriptCallArgument::OutInteger: *static_cast<std::int32_t*>(a.data) = integers[k]; break;
        case ScriptCallArgument::OutDecimal: *static_cast<float*>(a.data) = decimals[k]; break;
        case ScriptCallArgument::OutBoolean: *static_cast<std::uint8_t*>(a.data) = booleans[k]; break;
        default: break;
        }
    }
    evaluator->Destroy();
    run->callerContext = nullptr;
    block.Close();
    return ok;
}

}  // namespace quon
