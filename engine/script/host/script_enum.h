#pragma once
// Script enumerations: named integer constants that scripts use and host functions read,
// declared to the script tools as type infos below the folder TypeInfo::Object::Script::Enum.
// Each enumeration is one static type info whose name is its full name and whose
// description lists its members:
//
//   <Constants><Element Name="CEIL" Type="literal integer" Description="ceil(n)" >0</Element>...</Constants>
//
// The values are part of the interface between scripts and host functions and never change.
//
//   const quon::ScriptEnumDeclaration* round = quon::FindScriptEnum("quon::math::enum::RoundTypeId");
//   uint32_t floor = 0;
//   quon::FindScriptEnumValue(*round, "FLOOR", &floor);         // 1

#include "engine/script/host/host_function_registry.h"
#include "engine/script/host/script_type_step.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quon {

inline constexpr uint32_t kScriptEnumFolderTypeHash = 0x4BE86013u;   ///< TypeInfo::Object::Script::Enum
inline constexpr char kScriptEnumFolderPath[] = "TypeInfo::Object::Script::Enum";
static_assert(ConstTypePathHash(kScriptEnumFolderPath) == kScriptEnumFolderTypeHash);

/// Type path hash of the enumeration `fullName`.
constexpr uint32_t ScriptEnumTypeHash(std::string_view fullName) {
    return ConstTypePath{}.Append(kScriptEnumFolderPath).Append("::").Append(fullName).hash;
}

/// One member: its name, its value as the declaration writes it (decimal, or "0x" and hex
/// digits) and its description.
struct ScriptEnumMember {
    const char* name;
    const char* valueText;
    const char* description;
};

/// One enumeration.
struct ScriptEnumDeclaration {
    const char* fullName;
    const char* className;   ///< the name of its type-info class
    const ScriptEnumMember* members;
    std::size_t count;
};

/// Parses a value text (decimal, or 0x with hex digits, at most 32 bits); false otherwise.
constexpr bool ParseScriptEnumValue(std::string_view text, uint32_t* out) {
    uint64_t v = 0;
    if (text.empty()) return false;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        for (char c : text.substr(2)) {
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) return false;
            v = v * 16 + static_cast<uint64_t>(d);
            if (v > 0xFFFFFFFFu) return false;
        }
    } else {
        for (char c : text) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + static_cast<uint64_t>(c - '0');
            if (v > 0xFFFFFFFFu) return false;
        }
    }
    *out = static_cast<uint32_t>(v);
    return true;
}

/// The 19 enumerations in registration order.
const ScriptEnumDeclaration* GetScriptEnums(std::size_t* count);
/// The enumeration named `fullName`, or null.
const ScriptEnumDeclaration* FindScriptEnum(std::string_view fullName);
/// The value of `member`; false when the enumeration has no such member.
bool FindScriptEnumValue(const ScriptEnumDeclaration& declaration, std::string_view member, uint32_t* out);
/// The description document of an enumeration.
std::string BuildScriptEnumDescription(const ScriptEnumDeclaration& declaration);

/// The folder "Enum", then the 19 enumerations in order; stops at the first refusal.
bool RegisterScriptEnumTypeInfos(CQuonSystem* system);
/// The folder "Enum" alone.
bool RegisterScriptEnumFolderTypeInfo(CQuonSystem* system);
/// The catalogue steps of the 19 enumerations, in order (the folder is not among them).
std::span<const SScriptTypeStep> ScriptEnumTypeSteps();

// The type-info classes of the enumerations.
namespace script::en_typeinfo::dbg {
using CTraceId = CNullTypeInfo<ScriptEnumTypeHash("quon::dbg::enum::TraceId"), kScriptEnumFolderTypeHash>;
}
namespace script::en_typeinfo::base {
using CParameterType = CNullTypeInfo<ScriptEnumTypeHash("quon::base::enum::ParameterTypeId"), kScriptEnumFolderTypeHash>;
}
namespace script::en_typeinfo::base {
using CScriptParameterType = CNullTypeInfo<ScriptEnumTypeHash("quon::base::enum::ScriptParameterTypeId"), kScriptEnumFolderTypeHash>;
}
namespace script::en_typeinfo::base {
using CHandleType = CNullTypeInfo<ScriptEnumTypeHash("quon::base::enum::HandleTypeId"), kScriptEnumFolderTypeHash>;
}
namespace script::en_typeinfo::math {
using CRoundType = CNullTypeInfo<ScriptEnumTypeHash("quon::math::enum::RoundTypeId"), kScriptEnumFolderTypeHash>;
}
namespace script::en_typeinfo::math {
using CTrigonometryType = CNullTypeInfo<ScriptEnumTypeHash("quon::math::enum::TrigonometryTypeId"), kScriptEnumFolderTypeHash>;
}
namespace script::en_typeinfo::math {
using CDotType = CNullTypeInfo<ScriptEnumTypeHash("quon::math::enum::DotTypeId"), kScriptEnumFolderTypeHash>;
}
namespace script::en_typeinfo::math {
using CScalarBasicOperationType = CNullTypeInfo<ScriptEnumTypeHash("quon::math::enum::ScalarBasicOperationTypeId"), kScriptEnumFolderTypeHash>;
}
namespace script::en_typeinfo::math {
using CBasicOperationType = CNullTypeInfo<ScriptEnumTypeHash("quon::math::enum::BasicOperationTypeId"), kScriptEnumFolderTypeHash>;
}
namespace script::en_typeinfo::math {
using CScaleOperationType = CNullTypeInfo<ScriptEnumTypeHash("quon::math::enum::ScaleOperationTypeId"), kScriptEnumFolderTypeHash>;
}
namespace script::en_typeinfo::math {
using CFCurveExtrapolation = CNullTypeInfo<ScriptEnumTypeHash("quon::math::enum::FCurveExtrapolationId"), kScriptEnumFolderTypeHash>;
}
namespace script::en_typeinfo::math {
using CFCurveSegmentKind = CNullTypeInfo<ScriptEnumTypeHash("quon::math::enum::FCurveSegmentKindId"), kScriptEnumFolderTypeHash>;
}
namespace script::en_typeinfo::math {
using CFCurveTemplate = CNullTypeInfo<ScriptEnumTypeHash("quon::math::enum::FCurveTemplateId"), kScriptEnumFolderTypeHash>;
}
namespace impl_jxgl::script::en_typeinfo::ui {
using CIsPushPadKey = CNullTypeInfo<ScriptEnumTypeHash("quon::ui::enum::IsPushPadKey"), kScriptEnumFolderTypeHash>;
}
namespace impl_jxgl::script::en_typeinfo::ui {
using CIsPushPadKeyOneShot = CNullTypeInfo<ScriptEnumTypeHash("quon::ui::enum::IsPushPadKeyOneShot"), kScriptEnumFolderTypeHash>;
}
namespace impl_jxgl::script::en_typeinfo::ui {
using CKeyboardKeyType = CNullTypeInfo<ScriptEnumTypeHash("quon::ui::enum::KeyboardKeyType"), kScriptEnumFolderTypeHash>;
}
namespace impl_jxgl::script::en_typeinfo::shader {
using CTextureUsage = CNullTypeInfo<ScriptEnumTypeHash("quon::shader::enum::TextureUsage"), kScriptEnumFolderTypeHash>;
}
namespace impl_jxgl::script::en_typeinfo::placeable {
using CEffectAttachmentId = CNullTypeInfo<ScriptEnumTypeHash("quon::placeable::enum::EffectAttachmentId"), kScriptEnumFolderTypeHash>;
}
namespace impl_jxgl::script::en_typeinfo::placeable {
using CAnimationTextureCycle = CNullTypeInfo<ScriptEnumTypeHash("quon::placeable::enum::AnimationTextureCycle"), kScriptEnumFolderTypeHash>;
}

}  // namespace quon
