// Script enumerations: member values as scripts and host functions rely on them, and their
// description documents.

#include "engine/script/host/script_enum.h"

#include "engine/script/vm/call_arena.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace script_enum_test {

namespace {

const quon::ScriptEnumDeclaration& Enum(const char* fullName) {
    const quon::ScriptEnumDeclaration* e = quon::FindScriptEnum(fullName);
    EXPECT_NE(e, nullptr) << fullName;
    static const quon::ScriptEnumDeclaration kNone{"", "", nullptr, 0};
    return e != nullptr ? *e : kNone;
}

TEST(ScriptEnum, EveryEnumerationHasItsMembersOnceWithDistinctValues) {
    struct Case {
        const char* name;
        std::size_t members;
    };
    const Case cases[] = {
        {"quon::dbg::enum::TraceId", 13},           {"quon::base::enum::ParameterTypeId", 12},
        {"quon::base::enum::ScriptParameterTypeId", 3}, {"quon::base::enum::HandleTypeId", 4},
        {"quon::math::enum::RoundTypeId", 3},       {"quon::math::enum::TrigonometryTypeId", 6},
        {"quon::math::enum::DotTypeId", 2},         {"quon::math::enum::ScalarBasicOperationTypeId", 6},
        {"quon::math::enum::BasicOperationTypeId", 8}, {"quon::math::enum::ScaleOperationTypeId", 8},
        {"quon::math::enum::FCurveExtrapolationId", 4}, {"quon::math::enum::FCurveSegmentKindId", 4},
        {"quon::math::enum::FCurveTemplateId", 2},  {"quon::ui::enum::IsPushPadKey", 16},
        {"quon::ui::enum::IsPushPadKeyOneShot", 16}, {"quon::ui::enum::KeyboardKeyType", 102},
        {"quon::shader::enum::TextureUsage", 27},   {"quon::placeable::enum::EffectAttachmentId", 10},
        {"quon::placeable::enum::AnimationTextureCycle", 2},
    };
    std::size_t count = 0;
    const quon::ScriptEnumDeclaration* all = quon::GetScriptEnums(&count);
    ASSERT_EQ(count, std::size(cases));
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_STREQ(all[i].fullName, cases[i].name) << "registration order";
        EXPECT_EQ(all[i].count, cases[i].members);
        std::set<std::string> names;
        std::set<uint32_t> values;
        for (std::size_t m = 0; m < all[i].count; ++m) {
            uint32_t v = 0;
            EXPECT_TRUE(quon::FindScriptEnumValue(all[i], all[i].members[m].name, &v));
            names.insert(all[i].members[m].name);
            values.insert(v);
            const std::string description = all[i].members[m].description;
            EXPECT_EQ(description.find_first_of("<>\""), std::string::npos) << "descriptions stay plain text";
        }
        EXPECT_EQ(names.size(), all[i].count);
        EXPECT_EQ(values.size(), all[i].count);
    }
}

TEST(ScriptEnum, MemberValuesAreTheInterfaceValues) {
    struct Case {
        const char* enumName;
        const char* member;
        uint32_t value;
    };
    const Case cases[] = {
        {"quon::dbg::enum::TraceId", "Log", 7},
        {"quon::dbg::enum::TraceId", "Err2F", 19},
        {"quon::base::enum::ParameterTypeId", "FMATRIX44", 11},
        {"quon::base::enum::ScriptParameterTypeId", "Decimal", 2},
        {"quon::base::enum::HandleTypeId", "FLOAT", 0x04000000},
        {"quon::math::enum::RoundTypeId", "FLOOR", 1},
        {"quon::math::enum::TrigonometryTypeId", "ARCTAN", 5},
        {"quon::math::enum::ScalarBasicOperationTypeId", "RDIVIDE", 5},
        {"quon::math::enum::BasicOperationTypeId", "DIVIDE_XYZ", 7},
        {"quon::math::enum::ScaleOperationTypeId", "DIVIDE_MATRIX44", 7},
        {"quon::math::enum::FCurveExtrapolationId", "CONSTANT", 1},
        {"quon::math::enum::FCurveExtrapolationId", "CONTINUOUS_CYCLIC", 4},
        {"quon::math::enum::FCurveSegmentKindId", "BEZIER", 3},
        {"quon::math::enum::FCurveTemplateId", "DISCONTINUOUS", 2},
        {"quon::ui::enum::IsPushPadKeyOneShot", "R3", 0x80000000u},
        {"quon::ui::enum::KeyboardKeyType", "A", 0x04},
        {"quon::ui::enum::KeyboardKeyType", "F1", 0x3A},
        {"quon::ui::enum::KeyboardKeyType", "NUM_0", 0x27},
        {"quon::ui::enum::KeyboardKeyType", "YEN_106", 0x89},
        {"quon::shader::enum::TextureUsage", "DitherMatrix", 0x12},
        {"quon::shader::enum::TextureUsage", "Shader7", 0x87},
        {"quon::placeable::enum::EffectAttachmentId", "Object7", 9},
        {"quon::placeable::enum::AnimationTextureCycle", "Mirror", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enumName << "::" << c.member);
        uint32_t v = 0xDEADBEEF;
        EXPECT_TRUE(quon::FindScriptEnumValue(Enum(c.enumName), c.member, &v));
        EXPECT_EQ(v, c.value);
    }
    uint32_t v = 0;
    EXPECT_FALSE(quon::FindScriptEnumValue(Enum("quon::math::enum::RoundTypeId"), "TRUNC", &v));
    EXPECT_FALSE(quon::FindScriptEnumValue(Enum("quon::math::enum::RoundTypeId"), "floor", &v)) << "case-sensitive";
    EXPECT_EQ(quon::FindScriptEnum("quon::math::enum::Missing"), nullptr);
}

TEST(ScriptEnum, ValuesThatShareAWordStayApart) {
    const quon::ScriptEnumDeclaration& curve = Enum("quon::math::enum::FCurveTemplateId");
    for (std::size_t m = 0; m < curve.count; ++m) {
        uint32_t v = 0;
        quon::FindScriptEnumValue(curve, curve.members[m].name, &v);
        EXPECT_NE(v, 1u) << "no f-curve template has the value 1";
    }
    uint32_t pad = 0;
    uint32_t oneShot = 0;
    for (const auto& [name, word] : {std::pair{"quon::ui::enum::IsPushPadKey", &pad},
                                     std::pair{"quon::ui::enum::IsPushPadKeyOneShot", &oneShot}}) {
        const quon::ScriptEnumDeclaration& e = Enum(name);
        for (std::size_t m = 0; m < e.count; ++m) {
            uint32_t v = 0;
            quon::FindScriptEnumValue(e, e.members[m].name, &v);
            EXPECT_EQ(v & (v - 1), 0u) << e.members[m].name << " is one bit";
            EXPECT_EQ(*word & v, 0u) << e.members[m].name << " is used once";
            *word |= v;
        }
    }
    EXPECT_EQ(pad, 0x0000FFFFu);
    EXPECT_EQ(oneShot, 0xFFFF0000u);
    // Handle types are the call arena's, in the top byte.
    const quon::ScriptEnumDeclaration& handles = Enum("quon::base::enum::HandleTypeId");
    const char* names[] = {"OBJECT_HEADER", "RESOURCE_HEADER", "FVECTOR4", "FLOAT"};
    for (uint32_t type = 1; type <= 4; ++type) {
        uint32_t v = 0;
        ASSERT_TRUE(quon::FindScriptEnumValue(handles, names[type - 1], &v));
        EXPECT_EQ(v, zor::MakeHandleTypeCode(type, 0));
    }
}

TEST(ScriptEnum, ValueTextsParseAsDecimalOrHexadecimal) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
    };
    for (const Case& c : {Case{"0", true, 0}, Case{"19", true, 19}, Case{"0x3a", true, 0x3A}, Case{"0x0A", true, 10},
                          Case{"0xFFFFFFFF", true, 0xFFFFFFFFu}, Case{"4294967296", false, 0}, Case{"", false, 0},
                          Case{"0x", false, 0}, Case{"0x1G", false, 0}, Case{"-1", false, 0}, Case{"0x100000000", false, 0}}) {
        SCOPED_TRACE(c.text);
        uint32_t v = 0;
        EXPECT_EQ(quon::ParseScriptEnumValue(c.text, &v), c.ok);
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

TEST(ScriptEnum, DescriptionsListMembersWithTheirValueTextAsWritten) {
    EXPECT_EQ(quon::BuildScriptEnumDescription(Enum("quon::math::enum::RoundTypeId")),
              "<Constants><Element Name=\"CEIL\" Type=\"literal integer\" Description=\"ceil(n)\" >0</Element>"
              "<Element Name=\"FLOOR\" Type=\"literal integer\" Description=\"floor(n)\" >1</Element>"
              "<Element Name=\"ROUND\" Type=\"literal integer\" Description=\"round(n)\" >2</Element></Constants>");
    const std::string usage = quon::BuildScriptEnumDescription(Enum("quon::shader::enum::TextureUsage"));
    EXPECT_NE(usage.find("Name=\"WaterdropNormalMap\" Type=\"literal integer\""), std::string::npos);
    EXPECT_NE(usage.find(">0x0000000A</Element>"), std::string::npos);
    const std::string keys = quon::BuildScriptEnumDescription(Enum("quon::ui::enum::KeyboardKeyType"));
    EXPECT_NE(keys.find(">0x3a</Element>"), std::string::npos);
    EXPECT_NE(keys.find("(106-key layout)"), std::string::npos);
    const std::string trace = quon::BuildScriptEnumDescription(Enum("quon::dbg::enum::TraceId"));
    EXPECT_NE(trace.find("Description=\"[en]"), std::string::npos);
}

}  // namespace

}  // namespace script_enum_test
