// The composition structs: their field tables, layouts, descriptions and registration.

#include "engine/script/host/script_struct.h"

#include "engine/core/system/quon_system.h"
#include "engine/script/vm/evaluator.h"
#include "engine/script/host/script_type_table.h"

#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>

namespace quon {

namespace {

constexpr ScriptStructField kIntegerArrayFields[] = {
    {"Size", "integer", "ArraySize of Data"},
    {"Data[32]", "integer", "Data"},
};
constexpr ScriptStructField kBooleanArrayFields[] = {
    {"Size", "integer", "ArraySize of Data"},
    {"Data[32]", "boolean", "Data"},
};
constexpr ScriptStructField kDecimalArrayFields[] = {
    {"Size", "integer", "ArraySize of Data"},
    {"Data[32]", "decimal", "Data"},
};
constexpr ScriptStructField kFCurveKeyStandardDataFields[] = {
    {"eTemplateId", "integer", "quon::math::enum::FCurveTemplateId"},
    {"RightSegmentKind", "integer", "quon::math::enum::FCurveExtrapolation"},
    {"RightSlopeTimeOffset", "decimal", "right slope time offset from right time"},
    {"RightSlopeValueOffset", "decimal", "right slope value offset from right value"},
    {"LeftSlopeTimeOffset", "decimal", "left slope time offset from right time"},
    {"LeftSlopeValueOffset", "decimal", "left slope value offset from right value"},
    {"RightValue", "decimal", "value of this key"},
    {"LeftValue", "decimal", "if eTemplateId is DISCONTINUOUS then values of left key else dummy"},
};
constexpr ScriptStructField kFCurveStandardFields[] = {
    {"Size", "integer", "Number of keys"},
    {"Extrapolation", "integer", "quon::math::enum::FCurveExtrapolation"},
    {"ValueWhenNoKeys", "decimal", "Value when no keys"},
    {"ValueMinClamp", "decimal", "Min clamping value"},
    {"ValueMaxClamp", "decimal", "Max clamping value"},
    {"FirstSegmentKind", "integer", "quon::math::enum::FCurveSegmentKindId"},
    {"KeyTimeData[16]", "decimal", "time of keys"},
    {"Key01", "quon::math::composition::FCurveKeyStandardData", "key1"},
    {"Key02", "quon::math::composition::FCurveKeyStandardData", "key2"},
    {"Key03", "quon::math::composition::FCurveKeyStandardData", "key3"},
    {"Key04", "quon::math::composition::FCurveKeyStandardData", "key4"},
    {"Key05", "quon::math::composition::FCurveKeyStandardData", "key5"},
    {"Key06", "quon::math::composition::FCurveKeyStandardData", "key6"},
    {"Key07", "quon::math::composition::FCurveKeyStandardData", "key7"},
    {"Key08", "quon::math::composition::FCurveKeyStandardData", "key8"},
    {"Key09", "quon::math::composition::FCurveKeyStandardData", "key9"},
    {"Key10", "quon::math::composition::FCurveKeyStandardData", "key10"},
    {"Key11", "quon::math::composition::FCurveKeyStandardData", "key11"},
    {"Key12", "quon::math::composition::FCurveKeyStandardData", "key12"},
    {"Key13", "quon::math::composition::FCurveKeyStandardData", "key13"},
    {"Key14", "quon::math::composition::FCurveKeyStandardData", "key14"},
    {"Key15", "quon::math::composition::FCurveKeyStandardData", "key15"},
    {"Key16", "quon::math::composition::FCurveKeyStandardData", "key16"},
};

constexpr ScriptStructDeclaration kStructs[] = {
    {"quon::math::composition::IntegerArray", "quon::script::st_typeinfo::math::CIntegerArray", kIntegerArrayFields,
     std::size(kIntegerArrayFields)},
    {"quon::math::composition::BooleanArray", "quon::script::st_typeinfo::math::CBooleanArray", kBooleanArrayFields,
     std::size(kBooleanArrayFields)},
    {"quon::math::composition::DecimalArray", "quon::script::st_typeinfo::math::CDecimalArray", kDecimalArrayFields,
     std::size(kDecimalArrayFields)},
    {"quon::math::composition::FCurveKeyStandardData", "quon::script::st_typeinfo::math::CFCurveKeyStandardData",
     kFCurveKeyStandardDataFields, std::size(kFCurveKeyStandardDataFields)},
    {"quon::math::composition::FCurveStandard", "quon::script::st_typeinfo::math::CFCurveStandard",
     kFCurveStandardFields, std::size(kFCurveStandardFields)},
};
static_assert(std::size(kFCurveStandardFields) == 23);

// The field name without its bracket, and the bracketed count (0 without one).
std::string_view BaseName(const char* declared, uint32_t* arrayCount) {
    std::string_view name(declared);
    *arrayCount = 0;
    const std::size_t open = name.find('[');
    if (open == std::string_view::npos) return name;
    for (char c : name.substr(open + 1)) {
        if (c >= '0' && c <= '9') *arrayCount = *arrayCount * 10 + static_cast<uint32_t>(c - '0');
    }
    return name.substr(0, open);
}

// Slots of one field; `structType` is set for a struct field.
uint32_t FieldWidth(const ScriptStructField& field, const ScriptStructDeclaration** structType) {
    uint32_t arrayCount = 0;
    BaseName(field.name, &arrayCount);
    *structType = FindScriptStruct(field.type);
    if (*structType != nullptr) return 1 + ScriptStructBodySlotCount(**structType);
    return arrayCount != 0 ? 1 + arrayCount : 1;
}

zor::E_VariableKind ScalarKind(std::string_view type) {
    if (type == "integer") return zor::KIND_Integer;
    if (type == "decimal") return zor::KIND_Decimal;
    if (type == "boolean") return zor::KIND_Boolean;
    return zor::KIND_None;
}

}  // namespace

static_assert(std::is_same_v<script::st_typeinfo::math::CFCurveStandard,
                             CNullTypeInfo<ScriptStructTypeHash(kStructs[4].fullName), kScriptStructFolderTypeHash>>);

const ScriptStructDeclaration* GetScriptStructs(std::size_t* count) {
    if (count != nullptr) *count = std::size(kStructs);
    return kStructs;
}

const ScriptStructDeclaration* FindScriptStruct(std::string_view fullName) {
    return FindScriptTypeTableEntry(kStructs, fullName);
}

uint32_t ScriptStructBodySlotCount(const ScriptStructDeclaration& declaration) {
    uint32_t body = 0;
    for (std::size_t i = 0; i < declaration.count; ++i) {
        const ScriptStructDeclaration* structType = nullptr;
        body += FieldWidth(declaration.fields[i], &structType);
    }
    return body;
}

bool FindScriptStructField(const ScriptStructDeclaration& declaration, std::string_view name,
                           ScriptStructFieldLayout* out) {
    uint32_t offset = 0;
    for (std::size_t i = 0; i < declaration.count; ++i) {
        uint32_t arrayCount = 0;
        const std::string_view base = BaseName(declaration.fields[i].name, &arrayCount);
        const ScriptStructDeclaration* structType = nullptr;
        const uint32_t width = FieldWidth(declaration.fields[i], &structType);
        if (base == name) {
            if (out != nullptr) *out = ScriptStructFieldLayout{offset, arrayCount, width, structType};
            return true;
        }
        offset += width;
    }
    return false;
}

std::string BuildScriptStructDescription(const ScriptStructDeclaration& declaration) {
    std::string out = "<Struct>";
    for (std::size_t i = 0; i < declaration.count; ++i) {
        const ScriptStructField& f = declaration.fields[i];
        AppendDocumentElement(&out, f.name, f.type, f.description);
    }
    out += "</Struct>";
    return out;
}

bool FindScriptStructFieldHandle(const zor::VariableHandle& ref, const ScriptStructDeclaration& declaration,
                                 std::string_view name, zor::VariableHandle* out) {
    if (ref.evaluator == nullptr || ref.GetKind() != zor::KIND_Struct) return false;
    const zor::VariableAddress address{ref.address};
    const zor::Slot* header = ref.evaluator->SlotAt(address);
    if (header == nullptr || (header->payload & 0xFFFFu) != ScriptStructBodySlotCount(declaration)) return false;
    ScriptStructFieldLayout layout;
    if (!FindScriptStructField(declaration, name, &layout)) return false;
    const uint32_t index = uint32_t{address.Index()} + 1 + layout.offset;
    if (index + layout.width > 0xFFFFu) return false;
    const zor::VariableHandle field{zor::VariableAddress::Make(address.Space(), index).raw, ref.evaluator};
    const zor::Slot* slot = ref.evaluator->SlotAt(zor::VariableAddress{field.address});
    if (slot == nullptr) return false;
    const zor::E_VariableKind kind = field.GetKind();
    if (layout.structType != nullptr) {
        if (kind != zor::KIND_Struct || (slot->payload & 0xFFFFu) != layout.width - 1) return false;
    } else if (layout.arrayCount != 0) {
        if (kind != zor::KIND_Array || (slot->payload & 0xFFFFu) != layout.arrayCount) return false;
    } else {
        uint32_t arrayCount = 0;
        for (std::size_t i = 0; i < declaration.count; ++i) {
            if (BaseName(declaration.fields[i].name, &arrayCount) == name) {
                if (kind != ScalarKind(declaration.fields[i].type)) return false;
                break;
            }
        }
    }
    *out = field;
    return true;
}

bool ReadCompositionArray(const zor::VariableHandle& ref, zor::E_VariableKind kind, void* out, uint32_t capacity,
                          uint32_t* count) {
    const char* name = kind == zor::KIND_Integer   ? "quon::math::composition::IntegerArray"
                       : kind == zor::KIND_Decimal ? "quon::math::composition::DecimalArray"
                       : kind == zor::KIND_Boolean ? "quon::math::composition::BooleanArray"
                                                   : nullptr;
    const ScriptStructDeclaration* declaration = name != nullptr ? FindScriptStruct(name) : nullptr;
    if (declaration == nullptr || out == nullptr) return false;
    zor::VariableHandle sizeField;
    zor::VariableHandle data;
    int32_t size = 0;
    if (!FindScriptStructFieldHandle(ref, *declaration, "Size", &sizeField) ||
        !FindScriptStructFieldHandle(ref, *declaration, "Data", &data) || !sizeField.ReadInteger(&size)) {
        return false;
    }
    ScriptStructFieldLayout layout;
    FindScriptStructField(*declaration, "Data", &layout);
    // Size comes from the script: it must stay within Data and the caller's room.
    if (size < 0 || static_cast<uint32_t>(size) > layout.arrayCount || static_cast<uint32_t>(size) > capacity) {
        return false;
    }
    for (uint32_t i = 0; i < static_cast<uint32_t>(size); ++i) {
        zor::VariableHandle element;
        if (!data.GetElement(&element, i)) return false;
        bool ok = false;
        if (kind == zor::KIND_Integer) ok = element.ReadInteger(static_cast<int32_t*>(out) + i);
        else if (kind == zor::KIND_Decimal) ok = element.ReadDecimal(static_cast<float*>(out) + i);
        else ok = element.ReadBoolean(static_cast<uint8_t*>(out) + i);
        if (!ok) return false;
    }
    if (count != nullptr) *count = static_cast<uint32_t>(size);
    return true;
}

bool RegisterScriptStructFolderTypeInfo(CQuonSystem* system) {
    static CNullTypeInfo<kScriptStructFolderTypeHash, kScriptFolderTypeHash> s_folder("Struct", "");
    return RegisterTypeInfo(system, s_folder.GetHash(), &s_folder);
}

std::span<const SScriptTypeStep> ScriptStructTypeSteps() {
    static constexpr auto kSteps = ScriptTypeTableSteps<kStructs, &ScriptStructTypeHash, kScriptStructFolderTypeHash,
                                                        &BuildScriptStructDescription>();
    return kSteps;
}

bool RegisterScriptStructTypeInfos(CQuonSystem* system) {
    return RegisterScriptStructFolderTypeInfo(system) &&
           RegisterScriptTypeTable<kStructs, &ScriptStructTypeHash, kScriptStructFolderTypeHash,
                                   &BuildScriptStructDescription>(system);
}

}  // namespace quon
