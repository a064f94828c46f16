// The script intrinsics: their declarations, descriptions and registration, the typed value
// formatter and the native bodies of the debug intrinsics.

#include "engine/script/host/script_intrinsics.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/system/quon_system.h"
#include "engine/script/vm/evaluator.h"
#include "engine/script/vm/program.h"
#include "engine/script/host/script_enum.h"
#include "engine/script/host/script_struct.h"
#include "engine/script/host/script_type_table.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>

namespace quon {

namespace {

constexpr ScriptIntrinsicParameter kAssertIn[] = {{"bNotBreak", "boolean", "if false then assert break."}};
constexpr ScriptIntrinsicParameter kIntegerIn[] = {{"value", "integer", "value"}};
constexpr ScriptIntrinsicParameter kBooleanIn[] = {{"value", "boolean", "value"}};
constexpr ScriptIntrinsicParameter kDecimalIn[] = {{"value", "decimal", "value"}};
constexpr ScriptIntrinsicParameter kStringIn[] = {{"value", "string", "value"}};
constexpr ScriptIntrinsicParameter kUpdateObjectIn[] = {
    {"hInSelfObj", "integer", "handle of self objct header array, index 0 is self."},
    {"hInArgObjArray", "integer", "handle of argument objct header array."},
};
constexpr ScriptIntrinsicParameter kUpdateIn[] = {{"hInArgObjArray", "integer", "handle of argument objct header array."}};
constexpr ScriptIntrinsicParameter kEvaluateIn[] = {
    {"hInScriptCodeObj", "integer", "handle of script code objct header array, index 0 is self."},
    {"hInArgObjArray", "integer", "handle of argument objct header array."},
};
constexpr ScriptIntrinsicParameter kRenderIn[] = {
    {"hInArgObjArray", "integer", "handle of argument object header array."},
    {"hRenderID", "integer", "handle of renderID."},
};
constexpr ScriptIntrinsicParameter kRenderOut[] = {{"hdrawCount", "integer", "handle of return value(draw count)."}};

constexpr ScriptIntrinsicDeclaration kIntrinsics[] = {
    {"zor::debug::assert", "quon::script::in_typeinfo::CAssert", kAssertIn, 1, nullptr, 0},
    {"zor::debug::dump_callstack", "quon::script::in_typeinfo::CDumpCallstack", nullptr, 0, nullptr, 0},
    {"zor::debug::print_integer", "quon::script::in_typeinfo::CPrintInteger", kIntegerIn, 1, nullptr, 0},
    {"zor::debug::print_boolean", "quon::script::in_typeinfo::CPrintBoolean", kBooleanIn, 1, nullptr, 0},
    {"zor::debug::print_decimal", "quon::script::in_typeinfo::CPrintDecimal", kDecimalIn, 1, nullptr, 0},
    {"zor::debug::print_string", "quon::script::in_typeinfo::CPrintString", kStringIn, 1, nullptr, 0},
    {"zor::from_quonhost::UpdateObjectWithScript", "quon::impl_jxgl::script::in_typeinfo::CUpdateObjectWithScript",
     kUpdateObjectIn, 2, nullptr, 0},
    {"zor::from_quonhost::UpdateWithScript", "quon::impl_jxgl::script::in_typeinfo::CUpdateWithScript", kUpdateIn, 1,
     nullptr, 0},
    {"zor::from_quonhost::EvaluateScript", "quon::impl_jxgl::script::in_typeinfo::CEvaluateScript", kEvaluateIn, 2,
     nullptr, 0},
    {"zor::from_quonhost::Render2DScript", "quon::impl_jxgl::script::in_typeinfo::C2DRenderScript", kRenderIn, 2,
     kRenderOut, 1},
};

void AppendSide(std::string* out, const char* wrapper, const ScriptIntrinsicParameter* params, std::size_t count) {
    if (count == 0) return;
    *out += '<';
    *out += wrapper;
    *out += '>';
    for (std::size_t i = 0; i < count; ++i) AppendDocumentElement(out, params[i].name, params[i].type, params[i].description);
    *out += "</";
    *out += wrapper;
    *out += '>';
}

// Reads the one argument of a debug intrinsic; false when there is not exactly one of `tag`.
bool ReadOne(zor::CHostCallContext* context, uint32_t tag, zor::Value* out) {
    if (context->GetArgumentCount() != 1 || !context->GetArguments(out)) return false;
    return out->tag == tag;
}

uint16_t PrintOne(zor::CHostCallContext* context, uint32_t tag) {
    zor::Value value;
    if (!ReadOne(context, tag, &value)) return 0xFFFF;
    char text[1024];
    FormatScriptValue(value, text, sizeof(text));
    jxgl::DebugPrintf("%s\n", text);
    return 0;
}

}  // namespace

static_assert(std::is_same_v<impl_jxgl::script::in_typeinfo::C2DRenderScript,
                             CNullTypeInfo<ScriptIntrinsicTypeHash(kIntrinsics[9].fullName), kScriptIntrinsicFolderTypeHash>>);
static_assert(std::size(kIntrinsics) == 10);

const ScriptIntrinsicDeclaration* GetScriptIntrinsics(std::size_t* count) {
    if (count != nullptr) *count = std::size(kIntrinsics);
    return kIntrinsics;
}

const ScriptIntrinsicDeclaration* FindScriptIntrinsic(std::string_view fullName) {
    return FindScriptTypeTableEntry(kIntrinsics, fullName);
}

std::string BuildScriptIntrinsicDescription(const ScriptIntrinsicDeclaration& declaration) {
    std::string out;
    AppendSide(&out, "Inputs", declaration.inputs, declaration.inputCount);
    AppendSide(&out, "Outputs", declaration.outputs, declaration.outputCount);
    return out;
}

bool RegisterScriptIntrinsicFolderTypeInfo(CQuonSystem* system) {
    static CNullTypeInfo<kScriptIntrinsicFolderTypeHash, kScriptFolderTypeHash> s_folder("Intrinsic", "");
    return RegisterTypeInfo(system, s_folder.GetHash(), &s_folder);
}

std::span<const SScriptTypeStep> ScriptIntrinsicTypeSteps() {
    static constexpr auto kSteps = ScriptTypeTableSteps<kIntrinsics, &ScriptIntrinsicTypeHash,
                                                        kScriptIntrinsicFolderTypeHash, &BuildScriptIntrinsicDescription>();
    return kSteps;
}

bool RegisterScriptIntrinsicTypeInfos(CQuonSystem* system) {
    return RegisterScriptIntrinsicFolderTypeInfo(system) &&
           RegisterScriptTypeTable<kIntrinsics, &ScriptIntrinsicTypeHash, kScriptIntrinsicFolderTypeHash,
                                   &BuildScriptIntrinsicDescription>(system);
}

bool RegisterTimelineFolderTypeInfo(CQuonSystem* system) {
    static CNullTypeInfo<kTimelineFolderTypeHash, kObjectTypeHash> s_folder("Timeline", "");
    return RegisterTypeInfo(system, s_folder.GetHash(), &s_folder);
}

bool RegisterScriptDeclarationTypeInfos(CQuonSystem* system) {
    return RegisterScriptEnumTypeInfos(system) && RegisterScriptStructTypeInfos(system) &&
           RegisterScriptIntrinsicTypeInfos(system);
}

// ---------------------------------------------------------------------------------------------
// Formatting and the debug intrinsics

std::size_t FormatScriptValue(const zor::Value& value, char* out, std::size_t size) {
    if (out == nullptr || size == 0) return 0;
    int written = 0;
    switch (value.tag) {
    case zor::VALUE_Integer:
        written = std::snprintf(out, size, "%" PRId32, value.payload.i);
        break;
    case zor::VALUE_Decimal:
        written = std::snprintf(out, size, "%.9g", static_cast<double>(value.payload.f));
        break;
    case zor::VALUE_Boolean:
        written = std::snprintf(out, size, "%s", value.payload.b != 0 ? "true" : "false");
        break;
    case zor::VALUE_String: {
        const char* text = nullptr;
        // The text is data, never a format.
        written = std::snprintf(out, size, "%s", value.GetString(&text) && text != nullptr ? text : "");
        break;
    }
    case zor::VALUE_Reference: {
        const zor::VariableAddress a{value.payload.address};
        written = std::snprintf(out, size, "reference %u:%u", unsigned{a.Space()}, unsigned{a.Index()});
        break;
    }
    default:
        written = std::snprintf(out, size, "(no value)");
        break;
    }
    if (written < 0) {
        out[0] = '\0';
        return 0;
    }
    return static_cast<std::size_t>(written) < size ? static_cast<std::size_t>(written) : size - 1;
}

uint16_t IntrinsicPrintInteger(zor::CHostCallContext* context) { return PrintOne(context, zor::VALUE_Integer); }
uint16_t IntrinsicPrintBoolean(zor::CHostCallContext* context) { return PrintOne(context, zor::VALUE_Boolean); }
uint16_t IntrinsicPrintDecimal(zor::CHostCallContext* context) { return PrintOne(context, zor::VALUE_Decimal); }
uint16_t IntrinsicPrintString(zor::CHostCallContext* context) { return PrintOne(context, zor::VALUE_String); }

uint16_t IntrinsicAssert(zor::CHostCallContext* context) {
    zor::Value value;
    if (!ReadOne(context, zor::VALUE_Boolean, &value)) return 0xFFFF;
    if (value.payload.b == 0) {
        jxgl::DebugPrintf("script assertion failed\n");
        context->GetEvaluator()->RequestStop(zor::EVAL_StatusCheckFailed);
    }
    return 0;
}

uint16_t IntrinsicDumpCallstack(zor::CHostCallContext* context) {
    if (!context->DiscardArguments()) return 0xFFFF;
    const zor::CEvaluator* evaluator = context->GetEvaluator();
    jxgl::DebugPrintf("script call stack: %u frames, code offset %u\n", evaluator->GetFrameDepth(),
                      evaluator->GetProgramCounter());
    return 0;
}

}  // namespace quon
