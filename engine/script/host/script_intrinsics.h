#pragma once
// Script intrinsics: functions the virtual machine or the host provides without a
// host-function callback, declared to the script tools as type infos below the folder
// TypeInfo::Object::Script::Intrinsic: the debug functions of the language (zor::debug) and
// the entry points scripts define for the engine to call (zor::from_quonhost). Their
// descriptions document the parameters as host functions do; nothing binds a callback to
// them by name.
//
// This file also holds the typed value formatter and the native bodies a compiled program
// may bind to the printing intrinsics. A script never supplies a format: its values are
// formatted by their tag, and a string constant is printed as text.
//
//   char text[64];
//   quon::FormatScriptValue(zor::Value::Decimal(0.5f), text, sizeof(text));   // "0.5"

#include "engine/script/host/host_function_registry.h"
#include "engine/script/host/script_type_step.h"
#include "engine/script/vm/script_value.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quon {

inline constexpr uint32_t kScriptIntrinsicFolderTypeHash = 0xFE2742EDu;  ///< TypeInfo::Object::Script::Intrinsic
inline constexpr uint32_t kTimelineFolderTypeHash = 0x39B33628u;         ///< TypeInfo::Object::Timeline
inline constexpr char kScriptIntrinsicFolderPath[] = "TypeInfo::Object::Script::Intrinsic";
static_assert(ConstTypePathHash(kScriptIntrinsicFolderPath) == kScriptIntrinsicFolderTypeHash);
static_assert(ConstTypePathHash("TypeInfo::Object::Timeline") == kTimelineFolderTypeHash);

/// Type path hash of the intrinsic `fullName`.
constexpr uint32_t ScriptIntrinsicTypeHash(std::string_view fullName) {
    return ConstTypePath{}.Append(kScriptIntrinsicFolderPath).Append("::").Append(fullName).hash;
}

/// One parameter: name, type word, description.
struct ScriptIntrinsicParameter {
    const char* name;
    const char* type;
    const char* description;
};

/// One intrinsic.
struct ScriptIntrinsicDeclaration {
    const char* fullName;
    const char* className;
    const ScriptIntrinsicParameter* inputs;
    std::size_t inputCount;
    const ScriptIntrinsicParameter* outputs;
    std::size_t outputCount;
};

/// The 10 intrinsics in registration order.
const ScriptIntrinsicDeclaration* GetScriptIntrinsics(std::size_t* count);
/// The intrinsic named `fullName`, or null.
const ScriptIntrinsicDeclaration* FindScriptIntrinsic(std::string_view fullName);
/// The description document: "<Inputs>...</Inputs>" and "<Outputs>...</Outputs>" for the
/// sides that have parameters; the empty text without any.
std::string BuildScriptIntrinsicDescription(const ScriptIntrinsicDeclaration& declaration);

/// The folder "Intrinsic", then the 10 intrinsics in order; stops at the first refusal.
bool RegisterScriptIntrinsicTypeInfos(CQuonSystem* system);
/// The folder "Intrinsic" alone.
bool RegisterScriptIntrinsicFolderTypeInfo(CQuonSystem* system);
/// The catalogue steps of the 10 intrinsics, in order (the folder is not among them).
std::span<const SScriptTypeStep> ScriptIntrinsicTypeSteps();
/// The folder "Timeline" (TypeInfo::Object::Timeline).
bool RegisterTimelineFolderTypeInfo(CQuonSystem* system);
/// Enumerations, composition structs and intrinsics with their folders, in that order.
bool RegisterScriptDeclarationTypeInfos(CQuonSystem* system);

/// Writes `value` as text by its tag into `out` (always NUL-terminated when size > 0):
/// integers in decimal, decimals with up to 9 significant digits, booleans as true or
/// false, string constants verbatim, references as "reference <space>:<index>". Answers
/// the length written.
std::size_t FormatScriptValue(const zor::Value& value, char* out, std::size_t size);

/// Native bodies for the debug intrinsics. Each reads one argument of its kind (anything
/// else answers 0xFFFF, which faults the call), writes one line to the debug output and
/// pushes nothing.
uint16_t IntrinsicPrintInteger(zor::CHostCallContext* context);
uint16_t IntrinsicPrintBoolean(zor::CHostCallContext* context);
uint16_t IntrinsicPrintDecimal(zor::CHostCallContext* context);
uint16_t IntrinsicPrintString(zor::CHostCallContext* context);
/// One Boolean: false writes a line and stops the evaluation with the check-failed status.
uint16_t IntrinsicAssert(zor::CHostCallContext* context);
/// No arguments: writes the evaluator's frame depth and program counter.
uint16_t IntrinsicDumpCallstack(zor::CHostCallContext* context);

// The type-info classes of the intrinsics.
namespace script::in_typeinfo {
using CAssert = CNullTypeInfo<ScriptIntrinsicTypeHash("zor::debug::assert"), kScriptIntrinsicFolderTypeHash>;
using CDumpCallstack = CNullTypeInfo<ScriptIntrinsicTypeHash("zor::debug::dump_callstack"), kScriptIntrinsicFolderTypeHash>;
using CPrintInteger = CNullTypeInfo<ScriptIntrinsicTypeHash("zor::debug::print_integer"), kScriptIntrinsicFolderTypeHash>;
using CPrintBoolean = CNullTypeInfo<ScriptIntrinsicTypeHash("zor::debug::print_boolean"), kScriptIntrinsicFolderTypeHash>;
using CPrintDecimal = CNullTypeInfo<ScriptIntrinsicTypeHash("zor::debug::print_decimal"), kScriptIntrinsicFolderTypeHash>;
using CPrintString = CNullTypeInfo<ScriptIntrinsicTypeHash("zor::debug::print_string"), kScriptIntrinsicFolderTypeHash>;
}  // namespace script::in_typeinfo
namespace impl_jxgl::script::in_typeinfo {
using CUpdateObjectWithScript =
    CNullTypeInfo<ScriptIntrinsicTypeHash("zor::from_quonhost::UpdateObjectWithScript"), kScriptIntrinsicFolderTypeHash>;
using CUpdateWithScript =
    CNullTypeInfo<ScriptIntrinsicTypeHash("zor::from_quonhost::UpdateWithScript"), kScriptIntrinsicFolderTypeHash>;
using CEvaluateScript =
    CNullTypeInfo<ScriptIntrinsicTypeHash("zor::from_quonhost::EvaluateScript"), kScriptIntrinsicFolderTypeHash>;
using C2DRenderScript =
    CNullTypeInfo<ScriptIntrinsicTypeHash("zor::from_quonhost::Render2DScript"), kScriptIntrinsicFolderTypeHash>;
}  // namespace impl_jxgl::script::in_typeinfo

}  // namespace quon
