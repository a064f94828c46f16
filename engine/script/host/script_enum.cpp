// The script enumerations: their member tables, descriptions and registration.

#include "engine/script/host/script_enum.h"

#include "engine/core/system/quon_system.h"
#include "engine/script/host/script_type_table.h"

#include <iterator>
#include <type_traits>
#include <utility>

namespace quon {

namespace {

constexpr ScriptEnumMember kDbgTraceIdMembers[] = {
    {"Log", "7", "[en]information that a create or delete succeeded[/en]"},
    {"InfoR", "8", "[en]rare processing: notify the content of a value[/en]"},
    {"War1R", "9", "[en]rare processing: notice that the usage will change in the future[/en]"},
    {"War2R", "10", "[en]rare processing: wrong usage, the value was corrected internally[/en]"},
    {"War3R", "11", "[en]rare processing: an abnormality was detected internally but may be passed[/en]"},
    {"Err1R", "12", "[en]rare processing: fatal error, processing stopped and returns[/en]"},
    {"Err2R", "13", "[en]rare processing: fatal error, processing stopped and must break on the spot[/en]"},
    {"InfoF", "14", "[en]frequent processing: notify the content of a value[/en]"},
    {"War1F", "15", "[en]frequent processing: notice that the usage will change in the future[/en]"},
    {"War2F", "16", "[en]frequent processing: wrong usage, the value was corrected internally[/en]"},
    {"War3F", "17", "[en]frequent processing: an abnormality was detected internally but may be passed[/en]"},
    {"Err1F", "18", "[en]frequent processing: fatal error, processing stopped and returns[/en]"},
    {"Err2F", "19", "[en]frequent processing: fatal error, processing stopped and must break on the spot[/en]"},
};

constexpr ScriptEnumMember kBaseParameterTypeIdMembers[] = {
    {"BYTE", "0", "QUON_PARAMETER_TYPE_BYTE"},
    {"UBYTE", "1", "QUON_PARAMETER_TYPE_UBYTE"},
    {"SHORT", "2", "QUON_PARAMETER_TYPE_SHORT"},
    {"USHORT", "3", "QUON_PARAMETER_TYPE_USHORT"},
    {"INT", "4", "QUON_PARAMETER_TYPE_INT"},
    {"UINT", "5", "QUON_PARAMETER_TYPE_UINT"},
    {"LONG", "6", "QUON_PARAMETER_TYPE_LONG"},
    {"ULONG", "7", "QUON_PARAMETER_TYPE_ULONG"},
    {"FLOAT", "8", "QUON_PARAMETER_TYPE_FLOAT"},
    {"DOUBLE", "9", "QUON_PARAMETER_TYPE_DOUBLE"},
    {"FVECTOR4", "10", "QUON_PARAMETER_TYPE_FVECTOR4"},
    {"FMATRIX44", "11", "QUON_PARAMETER_TYPE_FMATRIX44"},
};

constexpr ScriptEnumMember kBaseScriptParameterTypeIdMembers[] = {
    {"Boolean", "0", "boolean type"},
    {"Integer", "1", "integer type"},
    {"Decimal", "2", "decimal type"},
};

constexpr ScriptEnumMember kBaseHandleTypeIdMembers[] = {
    {"OBJECT_HEADER", "0x01000000", "quon::CObjectHeader* type"},
    {"RESOURCE_HEADER", "0x02000000", "quon::CResourceHeader* type"},
    {"FVECTOR4", "0x03000000", "jxgl::S_FLOAT_VECTOR4 type"},
    {"FLOAT", "0x04000000", "quon::float32 type"},
};

constexpr ScriptEnumMember kMathRoundTypeIdMembers[] = {
    {"CEIL", "0", "ceil(n)"},
    {"FLOOR", "1", "floor(n)"},
    {"ROUND", "2", "round(n)"},
};

constexpr ScriptEnumMember kMathTrigonometryTypeIdMembers[] = {
    {"SIN", "0", "sin(n)"},
    {"COS", "1", "cos(n)"},
    {"TAN", "2", "tan(n)"},
    {"ARCSIN", "3", "arcsin(n)"},
    {"ARCCOS", "4", "arccos(n)"},
    {"ARCTAN", "5", "arctan(n)"},
};

constexpr ScriptEnumMember kMathDotTypeIdMembers[] = {
    {"Vector3Dot", "0", "jxgl::CMatl::Vector3Dot"},
    {"Vector4Dot", "1", "jxgl::CMatl::Vector4Dot"},
};

constexpr ScriptEnumMember kMathScalarBasicOperationTypeIdMembers[] = {
    {"ADD", "0", "add"},
    {"SUBTRACT", "1", "subtract"},
    {"MULTIPLY", "2", "multiply"},
    {"DIVIDE", "3", "divide"},
    {"RSUBTRACT", "4", "reverse subtract"},
    {"RDIVIDE", "5", "reverse divide"},
};

constexpr ScriptEnumMember kMathBasicOperationTypeIdMembers[] = {
    {"ADD", "0", "add"},
    {"SUBTRACT", "1", "subtract"},
    {"MULTIPLY", "2", "multiply"},
    {"DIVIDE", "3", "divide"},
    {"ADD_XYZ", "4", "vector4 only...add xyz"},
    {"SUBTRACT_XYZ", "5", "vector4 only...subtract xyz"},
    {"MULTIPLY_XYZ", "6", "vector4 only...multiply xyz"},
    {"DIVIDE_XYZ", "7", "vector4 only...divide xyz"},
};

constexpr ScriptEnumMember kMathScaleOperationTypeIdMembers[] = {
    {"SCALE_XYZW", "0", "scale xyzw"},
    {"SCALE_XYZ", "1", "scale xyz"},
    {"SCALE_W", "2", "scale w"},
    {"SCALE_MATRIX44", "3", "scale as matrix"},
    {"DIVIDE_XYZW", "4", "divide xyzw"},
    {"DIVIDE_XYZ", "5", "divide xyz"},
    {"DIVIDE_W", "6", "divide w"},
    {"DIVIDE_MATRIX44", "7", "divide as matrix"},
};

constexpr ScriptEnumMember kMathFCurveExtrapolationIdMembers[] = {
    {"CONSTANT", "1", "Constant extrapolation (horizontal lines at the values of the first and last keys)"},
    {"LINEAR", "2", "Linear extrapolation (based on the first and last keys tangents)"},
    {"CYCLIC", "3", "Cyclic extrapolation: the animation between the first and last key is cycled infinitely"},
    {"CONTINUOUS_CYCLIC", "4", "Continuous cyclic extrapolation: same as above but the repetitions are offset to ensure the curve continuity"},
};

constexpr ScriptEnumMember kMathFCurveSegmentKindIdMembers[] = {
    {"DEFAULT", "0", "Default interpolation; that is, interpolation of the previous key"},
    {"CONSTANT", "1", "Constant interpolation: staircase curve"},
    {"LINEAR", "2", "Linear interpolation"},
    {"BEZIER", "3", "Bezier (spline) interpolation"},
};

constexpr ScriptEnumMember kMathFCurveTemplateIdMembers[] = {
    {"CONTINUOUS", "0", "The key is continuous (ONE value) and has a tangent (ONE tangent) it's a continuous standard key"},
    {"DISCONTINUOUS", "2", "The key is discontinous (TWO values) and has a tangent (ONE tangent) it's a discontinuous standard key"},
};

constexpr ScriptEnumMember kUiIsPushPadKeyMembers[] = {
    {"Select", "0x00000001", "true value means push select"},
    {"Start", "0x00000002", "true value means push start"},
    {"L_Up", "0x00000004", "true value means push left-up"},
    {"L_Right", "0x00000008", "true value means push left-right"},
    {"L_Down", "0x00000010", "true value means push left-down"},
    {"L_Left", "0x00000020", "true value means push left-left"},
    {"L2", "0x00000040", "true value means push l2"},
    {"R2", "0x00000080", "true value means push r2"},
    {"L1", "0x00000100", "true value means push l1"},
    {"R1", "0x00000200", "true value means push r1"},
    {"R_Up", "0x00000400", "true value means push right-up"},
    {"R_Right", "0x00000800", "true value means push right-right"},
    {"R_Down", "0x00001000", "true value means push right-down"},
    {"R_Left", "0x00002000", "true value means push right-left"},
    {"L3", "0x00004000", "true value means push l3"},
    {"R3", "0x00008000", "true value means push r3"},
};

constexpr ScriptEnumMember kUiIsPushPadKeyOneShotMembers[] = {
    {"Select", "0x00010000", "true value means push select one shot"},
    {"Start", "0x00020000", "true value means push start one shot"},
    {"L_Up", "0x00040000", "true value means push left-up one shot"},
    {"L_Right", "0x00080000", "true value means push left-right one shot"},
    {"L_Down", "0x00100000", "true value means push left-down one shot"},
    {"L_Left", "0x00200000", "true value means push left-left one shot"},
    {"L2", "0x00400000", "true value means push l2 one shot"},
    {"R2", "0x00800000", "true value means push r2 one shot"},
    {"L1", "0x01000000", "true value means push l1 one shot"},
    {"R1", "0x02000000", "true value means push r1 one shot"},
    {"R_Up", "0x04000000", "true value means push right-up one shot"},
    {"R_Right", "0x08000000", "true value means push right-right one shot"},
    {"R_Down", "0x10000000", "true value means push right-down one shot"},
    {"R_Left", "0x20000000", "true value means push right-left one shot"},
    {"L3", "0x40000000", "true value means push l3 one shot"},
    {"R3", "0x80000000", "true value means push r3 one shot"},
};

constexpr ScriptEnumMember kUiKeyboardKeyTypeMembers[] = {
    {"CAPS_LOCK", "0x39", "caps lock key"},
    {"F1", "0x3a", "f1 key"},
    {"F2", "0x3b", "f2 key"},
    {"F3", "0x3c", "f3 key"},
    {"F4", "0x3d", "f4 key"},
    {"F5", "0x3e", "f5 key"},
    {"F6", "0x3f", "f6 key"},
    {"F7", "0x40", "f7 key"},
    {"F8", "0x41", "f8 key"},
    {"F9", "0x42", "f9 key"},
    {"F10", "0x43", "f10 key"},
    {"F11", "0x44", "f11 key"},
    {"F12", "0x45", "f12 key"},
    {"PRINTSCREEN", "0x46", "printscreen key"},
    {"SCROLL_LOCK", "0x47", "scroll lock key"},
    {"PAUSE", "0x48", "pause key"},
    {"INSERT", "0x49", "insert key"},
    {"HOME", "0x4a", "home key"},
    {"PAGE_UP", "0x4b", "page up key"},
    {"DELETE", "0x4c", "delete key"},
    {"END", "0x4d", "end key"},
    {"PAGE_DOWN", "0x4e", "page down key"},
    {"RIGHT_ARROW", "0x4f", "right arrow key"},
    {"LEFT_ARROW", "0x50", "left arrow key"},
    {"DOWN_ARROW", "0x51", "down arrow key"},
    {"UP_ARROW", "0x52", "up arrow key"},
    {"NUM_LOCK", "0x53", "num lock key"},
    {"APPLICATION", "0x65", "application key"},
    {"KANA", "0x88", "kana key"},
    {"HENKAN", "0x8a", "henkan key"},
    {"MUHENKAN", "0x8b", "muhenkan key"},
    {"A", "0x04", "a key"},
    {"B", "0x05", "b key"},
    {"C", "0x06", "c key"},
    {"D", "0x07", "d key"},
    {"E", "0x08", "e key"},
    {"F", "0x09", "f key"},
    {"G", "0x0A", "g key"},
    {"H", "0x0B", "h key"},
    {"I", "0x0C", "i key"},
    {"J", "0x0D", "j key"},
    {"K", "0x0E", "k key"},
    {"L", "0x0F", "l key"},
    {"M", "0x10", "m key"},
    {"N", "0x11", "n key"},
    {"O", "0x12", "o key"},
    {"P", "0x13", "p key"},
    {"Q", "0x14", "q key"},
    {"R", "0x15", "r key"},
    {"S", "0x16", "s key"},
    {"T", "0x17", "t key"},
    {"U", "0x18", "u key"},
    {"V", "0x19", "v key"},
    {"W", "0x1A", "w key"},
    {"X", "0x1B", "x key"},
    {"Y", "0x1C", "y key"},
    {"Z", "0x1D", "z key"},
    {"NUM_1", "0x1E", "num 1 key"},
    {"NUM_2", "0x1F", "num 2 key"},
    {"NUM_3", "0x20", "num 3 key"},
    {"NUM_4", "0x21", "num 4 key"},
    {"NUM_5", "0x22", "num 5 key"},
    {"NUM_6", "0x23", "num 6 key"},
    {"NUM_7", "0x24", "num 7 key"},
    {"NUM_8", "0x25", "num 8 key"},
    {"NUM_9", "0x26", "num 9 key"},
    {"NUM_0", "0x27", "num 0 key"},
    {"ENTER", "0x28", "enter key"},
    {"ESC", "0x29", "esc key"},
    {"BS", "0x2A", "bs key"},
    {"TAB", "0x2B", "tab key"},
    {"SPACE", "0x2C", "space key"},
    {"MINUS", "0x2D", "minus key"},
    {"EQUAL_101_ACCENT_CIRCONFLEX_106", "0x2E", "equal (101-key layout), accent circonflex (106-key layout)"},
    {"LEFT_BRACKET_101_ATMARK_106", "0x2F", "left bracket (101-key layout), atmark (106-key layout)"},
    {"RIGHT_BRACKET_101_LEFT_BRACKET_106", "0x30", "right bracket (101-key layout), left bracket (106-key layout)"},
    {"BACKSLASH_101", "0x31", "backslash (101-key layout)"},
    {"RIGHT_BRACKET_106", "0x32", "right bracket (106-key layout)"},
    {"SEMICOLON", "0x33", "semicolon key"},
    {"QUOTATION_101_COLON_106", "0x34", "quotation (101-key layout), colon (106-key layout)"},
    {"ACCENT_101_KANJI_106", "0x35", "accent (101-key layout), kanji (106-key layout)"},
    {"COMMA", "0x36", "comma key"},
    {"PERIOD", "0x37", "period key"},
    {"SLASH", "0x38", "slash key"},
    {"KPAD_SLASH", "0x54", "kpad slash key"},
    {"KPAD_ASTERISK", "0x55", "kpad asterisk key"},
    {"KPAD_MINUS", "0x56", "kpad minus key"},
    {"KPAD_PLUS", "0x57", "kpad plus key"},
    {"KPAD_ENTER", "0x58", "kpad enter key"},
    {"KPAD_1", "0x59", "kpad 1 key"},
    {"KPAD_2", "0x5A", "kpad 2 key"},
    {"KPAD_3", "0x5B", "kpad 3 key"},
    {"KPAD_4", "0x5C", "kpad 4 key"},
    {"KPAD_5", "0x5D", "kpad 5 key"},
    {"KPAD_6", "0x5E", "kpad 6 key"},
    {"KPAD_7", "0x5F", "kpad 7 key"},
    {"KPAD_8", "0x60", "kpad 8 key"},
    {"KPAD_9", "0x61", "kpad 9 key"},
    {"KPAD_0", "0x62", "kpad 0 key"},
    {"KPAD_PERIOD", "0x63", "kpad period key"},
    {"BACKSLASH_106", "0x87", "backslash (106-key layout)"},
    {"YEN_106", "0x89", "yen (106-key layout)"},
};

constexpr ScriptEnumMember kShaderTextureUsageMembers[] = {
    {"None", "0x00000000", "this value means texture never used"},
    {"Albedo", "0x00000001", "this value means texture used as albedo map"},
    {"SpecularMap", "0x00000002", "this value means texture used as specular map"},
    {"NormalMap", "0x00000003", "this value means texture used as normal map"},
    {"AlphaSpecularMap", "0x00000004", "this value means texture used as alpha specular map"},
    {"OcclusionMap", "0x00000005", "this value means texture used as occlusion map"},
    {"EnvMap", "0x00000006", "this value means texture used as environment map"},
    {"PatternMap", "0x00000007", "this value means texture used as pattern map"},
    {"HeightMap", "0x00000008", "this value means texture used as height map"},
    {"EnvMaskMap", "0x00000009", "this value means texture used as environment map mask"},
    {"WaterdropNormalMap", "0x0000000A", "this value means texture used as waterdrop normal map"},
    {"ASOMap", "0x0000000B", "this value means texture used as alpha specular occlusion map"},
    {"SpecularDecay", "0x0000000C", "this value means texture used as specular decay"},
    {"ToneMap", "0x0000000D", "this value means texture used as tone map"},
    {"InverseToneMap", "0x0000000E", "this value means texture used as inverse tone map"},
    {"Exposure", "0x0000000F", "this value means texture used as exposure"},
    {"RampMap", "0x00000010", "this value means texture used as ramp lookuptable"},
    {"LightMap", "0x00000011", "this value means texture used as light map"},
    {"DitherMatrix", "0x00000012", "this value means texture used as dither matrix"},
    {"Shader0", "0x00000080", "this value means texture used as shader peculiar texture 0"},
    {"Shader1", "0x00000081", "this value means texture used as shader peculiar texture 1"},
    {"Shader2", "0x00000082", "this value means texture used as shader peculiar texture 2"},
    {"Shader3", "0x00000083", "this value means texture used as shader peculiar texture 3"},
    {"Shader4", "0x00000084", "this value means texture used as shader peculiar texture 4"},
    {"Shader5", "0x00000085", "this value means texture used as shader peculiar texture 5"},
    {"Shader6", "0x00000086", "this value means texture used as shader peculiar texture 6"},
    {"Shader7", "0x00000087", "this value means texture used as shader peculiar texture 7"},
};

constexpr ScriptEnumMember kPlaceableEffectAttachmentIdMembers[] = {
    {"Container", "0", "container"},
    {"Camera", "1", "camera"},
    {"Object0", "2", "object0"},
    {"Object1", "3", "object1"},
    {"Object2", "4", "object2"},
    {"Object3", "5", "object3"},
    {"Object4", "6", "object4"},
    {"Object5", "7", "object5"},
    {"Object6", "8", "object6"},
    {"Object7", "9", "object7"},
};

constexpr ScriptEnumMember kPlaceableAnimationTextureCycleMembers[] = {
    {"Wrap", "0", "Final frame to start frame"},
    {"Mirror", "1", "Final frame to final frame as reverse"},
};

constexpr ScriptEnumDeclaration kEnums[] = {
    {"quon::dbg::enum::TraceId", "quon::script::en_typeinfo::dbg::CTraceId", kDbgTraceIdMembers, std::size(kDbgTraceIdMembers)},
    {"quon::base::enum::ParameterTypeId", "quon::script::en_typeinfo::base::CParameterType", kBaseParameterTypeIdMembers, std::size(kBaseParameterTypeIdMembers)},
    {"quon::base::enum::ScriptParameterTypeId", "quon::script::en_typeinfo::base::CScriptParameterType", kBaseScriptParameterTypeIdMembers, std::size(kBaseScriptParameterTypeIdMembers)},
    {"quon::base::enum::HandleTypeId", "quon::script::en_typeinfo::base::CHandleType", kBaseHandleTypeIdMembers, std::size(kBaseHandleTypeIdMembers)},
    {"quon::math::enum::RoundTypeId", "quon::script::en_typeinfo::math::CRoundType", kMathRoundTypeIdMembers, std::size(kMathRoundTypeIdMembers)},
    {"quon::math::enum::TrigonometryTypeId", "quon::script::en_typeinfo::math::CTrigonometryType", kMathTrigonometryTypeIdMembers, std::size(kMathTrigonometryTypeIdMembers)},
    {"quon::math::enum::DotTypeId", "quon::script::en_typeinfo::math::CDotType", kMathDotTypeIdMembers, std::size(kMathDotTypeIdMembers)},
    {"quon::math::enum::ScalarBasicOperationTypeId", "quon::script::en_typeinfo::math::CScalarBasicOperationType", kMathScalarBasicOperationTypeIdMembers, std::size(kMathScalarBasicOperationTypeIdMembers)},
    {"quon::math::enum::BasicOperationTypeId", "quon::script::en_typeinfo::math::CBasicOperationType", kMathBasicOperationTypeIdMembers, std::size(kMathBasicOperationTypeIdMembers)},
    {"quon::math::enum::ScaleOperationTypeId", "quon::script::en_typeinfo::math::CScaleOperationType", kMathScaleOperationTypeIdMembers, std::size(kMathScaleOperationTypeIdMembers)},
    {"quon::math::enum::FCurveExtrapolationId", "quon::script::en_typeinfo::math::CFCurveExtrapolation", kMathFCurveExtrapolationIdMembers, std::size(kMathFCurveExtrapolationIdMembers)},
    {"quon::math::enum::FCurveSegmentKindId", "quon::script::en_typeinfo::math::CFCurveSegmentKind", kMathFCurveSegmentKindIdMembers, std::size(kMathFCurveSegmentKindIdMembers)},
    {"quon::math::enum::FCurveTemplateId", "quon::script::en_typeinfo::math::CFCurveTemplate", kMathFCurveTemplateIdMembers, std::size(kMathFCurveTemplateIdMembers)},
    {"quon::ui::enum::IsPushPadKey", "quon::impl_jxgl::script::en_typeinfo::ui::CIsPushPadKey", kUiIsPushPadKeyMembers, std::size(kUiIsPushPadKeyMembers)},
    {"quon::ui::enum::IsPushPadKeyOneShot", "quon::impl_jxgl::script::en_typeinfo::ui::CIsPushPadKeyOneShot", kUiIsPushPadKeyOneShotMembers, std::size(kUiIsPushPadKeyOneShotMembers)},
    {"quon::ui::enum::KeyboardKeyType", "quon::impl_jxgl::script::en_typeinfo::ui::CKeyboardKeyType", kUiKeyboardKeyTypeMembers, std::size(kUiKeyboardKeyTypeMembers)},
    {"quon::shader::enum::TextureUsage", "quon::impl_jxgl::script::en_typeinfo::shader::CTextureUsage", kShaderTextureUsageMembers, std::size(kShaderTextureUsageMembers)},
    {"quon::placeable::enum::EffectAttachmentId", "quon::impl_jxgl::script::en_typeinfo::placeable::CEffectAttachmentId", kPlaceableEffectAttachmentIdMembers, std::size(kPlaceableEffectAttachmentIdMembers)},
    {"quon::placeable::enum::AnimationTextureCycle", "quon::impl_jxgl::script::en_typeinfo::placeable::CAnimationTextureCycle", kPlaceableAnimationTextureCycleMembers, std::size(kPlaceableAnimationTextureCycleMembers)},
};

constexpr bool AllValuesParse() {
    for (const ScriptEnumDeclaration& e : kEnums) {
        for (std::size_t i = 0; i < e.count; ++i) {
            uint32_t v = 0;
            if (!ParseScriptEnumValue(e.members[i].valueText, &v)) return false;
        }
    }
    return true;
}
static_assert(AllValuesParse(), "every member value is a decimal or hexadecimal 32-bit number");
static_assert(std::size(kEnums) == 19);

}  // namespace

// The classes named in the header are the ones registered.
static_assert(std::is_same_v<script::en_typeinfo::dbg::CTraceId,
                             CNullTypeInfo<ScriptEnumTypeHash(kEnums[0].fullName), kScriptEnumFolderTypeHash>>);

const ScriptEnumDeclaration* GetScriptEnums(std::size_t* count) {
    if (count != nullptr) *count = std::size(kEnums);
    return kEnums;
}

const ScriptEnumDeclaration* FindScriptEnum(std::string_view fullName) {
    return FindScriptTypeTableEntry(kEnums, fullName);
}

bool FindScriptEnumValue(const ScriptEnumDeclaration& declaration, std::string_view member, uint32_t* out) {
    for (std::size_t i = 0; i < declaration.count; ++i) {
        if (member == declaration.members[i].name) return ParseScriptEnumValue(declaration.members[i].valueText, out);
    }
    return false;
}

std::string BuildScriptEnumDescription(const ScriptEnumDeclaration& declaration) {
    std::string out = "<Constants>";
    for (std::size_t i = 0; i < declaration.count; ++i) {
        const ScriptEnumMember& m = declaration.members[i];
        AppendDocumentElement(&out, m.name, "literal integer", m.description);
        // The element is written empty; its content is the value text.
        out.insert(out.size() - (sizeof("</Element>") - 1), m.valueText);
    }
    out += "</Constants>";
    return out;
}

bool RegisterScriptEnumFolderTypeInfo(CQuonSystem* system) {
    static CNullTypeInfo<kScriptEnumFolderTypeHash, kScriptFolderTypeHash> s_folder("Enum", "");
    return RegisterTypeInfo(system, s_folder.GetHash(), &s_folder);
}

std::span<const SScriptTypeStep> ScriptEnumTypeSteps() {
    static constexpr auto kSteps =
        ScriptTypeTableSteps<kEnums, &ScriptEnumTypeHash, kScriptEnumFolderTypeHash, &BuildScriptEnumDescription>();
    return kSteps;
}

bool RegisterScriptEnumTypeInfos(CQuonSystem* system) {
    return RegisterScriptEnumFolderTypeInfo(system) &&
           RegisterScriptTypeTable<kEnums, &ScriptEnumTypeHash, kScriptEnumFolderTypeHash,
                                   &BuildScriptEnumDescription>(system);
}

}  // namespace quon
