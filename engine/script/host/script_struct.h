#pragma once
// Composition structs: the record types host functions read and write through struct
// references (signature letter r), declared to the script tools as type infos below the
// folder TypeInfo::Object::Script::Struct. A script variable of such a type is a struct
// variable whose fields are, in order, those declared; a field written "Data[32]" is an
// array of 32 elements. The description lists the fields:
//
//   <Struct><Element Name="Size" Type="integer" Description="ArraySize of Data" ></Element>...</Struct>
//
// Host functions reach the fields through the declaration's layout, which checks the
// script's variable against it before handing out a field:
//
//   zor::VariableHandle data;
//   if (quon::FindScriptStructFieldHandle(ref, *quon::FindScriptStruct("quon::math::composition::IntegerArray"),
//                                         "Data", &data)) { ... }
//
//   int32_t values[32]; uint32_t n = 0;
//   quon::ReadCompositionArray(ref, zor::KIND_Integer, values, 32, &n);   // Size checked against Data

#include "engine/script/host/host_function_registry.h"
#include "engine/script/host/script_type_step.h"
#include "engine/script/vm/script_value.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quon {

inline constexpr uint32_t kScriptStructFolderTypeHash = 0xC4E04527u;   ///< TypeInfo::Object::Script::Struct
inline constexpr char kScriptStructFolderPath[] = "TypeInfo::Object::Script::Struct";
static_assert(ConstTypePathHash(kScriptStructFolderPath) == kScriptStructFolderTypeHash);

/// Type path hash of the composition struct `fullName`.
constexpr uint32_t ScriptStructTypeHash(std::string_view fullName) {
    return ConstTypePath{}.Append(kScriptStructFolderPath).Append("::").Append(fullName).hash;
}

/// One field: its name as declared ("Data[32]" for an array), its type word ("integer",
/// "decimal", "boolean" or the full name of another composition struct), its description.
struct ScriptStructField {
    const char* name;
    const char* type;
    const char* description;
};

/// One composition struct.
struct ScriptStructDeclaration {
    const char* fullName;
    const char* className;
    const ScriptStructField* fields;
    std::size_t count;
};

/// Where a field lies in the struct's body.
struct ScriptStructFieldLayout {
    uint32_t offset = 0;       ///< body offset of the field's (header) slot
    uint32_t arrayCount = 0;   ///< elements of an array field; 0 for others
    uint32_t width = 0;        ///< slots the field occupies
    const ScriptStructDeclaration* structType = nullptr;   ///< for a struct field
};

/// The 5 composition structs in registration order.
const ScriptStructDeclaration* GetScriptStructs(std::size_t* count);
/// The composition struct named `fullName`, or null.
const ScriptStructDeclaration* FindScriptStruct(std::string_view fullName);
/// Body slots of a variable of the struct (the struct header's count).
uint32_t ScriptStructBodySlotCount(const ScriptStructDeclaration& declaration);
/// The layout of field `name` (without its bracket); false when there is none.
bool FindScriptStructField(const ScriptStructDeclaration& declaration, std::string_view name,
                           ScriptStructFieldLayout* out);
/// The description document of a composition struct.
std::string BuildScriptStructDescription(const ScriptStructDeclaration& declaration);

/// A handle of field `name` of the struct variable `ref`: false unless `ref` designates a
/// struct whose body count is the declaration's and the field's slot has the declared kind.
bool FindScriptStructFieldHandle(const zor::VariableHandle& ref, const ScriptStructDeclaration& declaration,
                                 std::string_view name, zor::VariableHandle* out);
/// Reads an IntegerArray (kind Integer, out int32_t[]), DecimalArray (Decimal, float[]) or
/// BooleanArray (Boolean, uint8_t[]) variable: its Size elements of Data into `out`. False,
/// writing nothing through `count`, when the variable is not that struct, Size is negative
/// or above the Data count or `capacity`, or an element is not of the kind.
bool ReadCompositionArray(const zor::VariableHandle& ref, zor::E_VariableKind kind, void* out, uint32_t capacity,
                          uint32_t* count);

/// The folder "Struct", then the 5 composition structs in order; stops at the first refusal.
bool RegisterScriptStructTypeInfos(CQuonSystem* system);
/// The folder "Struct" alone.
bool RegisterScriptStructFolderTypeInfo(CQuonSystem* system);
/// The catalogue steps of the 5 composition structs, in order (the folder is not among them).
std::span<const SScriptTypeStep> ScriptStructTypeSteps();

// The type-info classes of the composition structs.
namespace script::st_typeinfo::math {
using CIntegerArray = CNullTypeInfo<ScriptStructTypeHash("quon::math::composition::IntegerArray"), kScriptStructFolderTypeHash>;
using CBooleanArray = CNullTypeInfo<ScriptStructTypeHash("quon::math::composition::BooleanArray"), kScriptStructFolderTypeHash>;
using CDecimalArray = CNullTypeInfo<ScriptStructTypeHash("quon::math::composition::DecimalArray"), kScriptStructFolderTypeHash>;
using CFCurveKeyStandardData =
    CNullTypeInfo<ScriptStructTypeHash("quon::math::composition::FCurveKeyStandardData"), kScriptStructFolderTypeHash>;
using CFCurveStandard = CNullTypeInfo<ScriptStructTypeHash("quon::math::composition::FCurveStandard"), kScriptStructFolderTypeHash>;
}  // namespace script::st_typeinfo::math

}  // namespace quon
