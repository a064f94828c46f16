// Composition structs: layouts, descriptions, and checked reading of script variables of
// the array structs through a host function.

#include "engine/script/host/script_struct.h"

#include "tests/engine/script/script_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace script_struct_test {

namespace {

const quon::ScriptStructDeclaration& Struct(const char* shortName) {
    const quon::ScriptStructDeclaration* s = quon::FindScriptStruct(std::string("quon::math::composition::") + shortName);
    EXPECT_NE(s, nullptr) << shortName;
    static const quon::ScriptStructDeclaration kNone{"", "", nullptr, 0};
    return s != nullptr ? *s : kNone;
}

TEST(ScriptStruct, LayoutsFollowTheDeclaredFields) {
    std::size_t count = 0;
    quon::GetScriptStructs(&count);
    EXPECT_EQ(count, 5u);
    struct Body {
        const char* name;
        std::size_t fields;
        uint32_t slots;
    };
    for (const Body& b : {Body{"IntegerArray", 2, 34}, Body{"BooleanArray", 2, 34}, Body{"DecimalArray", 2, 34},
                          Body{"FCurveKeyStandardData", 8, 8}, Body{"FCurveStandard", 23, 6 + 17 + 16 * 9}}) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(Struct(b.name).count, b.fields);
        EXPECT_EQ(quon::ScriptStructBodySlotCount(Struct(b.name)), b.slots);
    }
    struct Field {
        const char* structName;
        const char* field;
        uint32_t offset, arrayCount, width;
        bool isStruct;
    };
    const Field fields[] = {
        {"IntegerArray", "Size", 0, 0, 1, false},     {"IntegerArray", "Data", 1, 32, 33, false},
        {"FCurveStandard", "FirstSegmentKind", 5, 0, 1, false},
        {"FCurveStandard", "KeyTimeData", 6, 16, 17, false},
        {"FCurveStandard", "Key01", 23, 0, 9, true}, {"FCurveStandard", "Key16", 23 + 15 * 9, 0, 9, true},
        {"FCurveKeyStandardData", "LeftValue", 7, 0, 1, false},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(testing::Message() << f.structName << "." << f.field);
        quon::ScriptStructFieldLayout layout;
        ASSERT_TRUE(quon::FindScriptStructField(Struct(f.structName), f.field, &layout));
        EXPECT_EQ(layout.offset, f.offset);
        EXPECT_EQ(layout.arrayCount, f.arrayCount);
        EXPECT_EQ(layout.width, f.width);
        EXPECT_EQ(layout.structType != nullptr, f.isStruct);
    }
    EXPECT_FALSE(quon::FindScriptStructField(Struct("IntegerArray"), "Data[32]", nullptr));
    EXPECT_FALSE(quon::FindScriptStructField(Struct("IntegerArray"), "Missing", nullptr));
}

TEST(ScriptStruct, DescriptionsListTheFieldsWithTheirTypes) {
    EXPECT_EQ(quon::BuildScriptStructDescription(Struct("IntegerArray")),
              "<Struct><Element Name=\"Size\" Type=\"integer\" Description=\"ArraySize of Data\" ></Element>"
              "<Element Name=\"Data[32]\" Type=\"integer\" Description=\"Data\" ></Element></Struct>");
    const std::string curve = quon::BuildScriptStructDescription(Struct("FCurveStandard"));
    EXPECT_NE(curve.find("<Element Name=\"Key16\" Type=\"quon::math::composition::FCurveKeyStandardData\" "
                         "Description=\"key16\" ></Element></Struct>"),
              std::string::npos);
    EXPECT_NE(curve.find("Name=\"KeyTimeData[16]\" Type=\"decimal\""), std::string::npos);
}

// Globals of an array struct: the header, Size, the Data array header and 32 elements.
std::string ArrayStructGlobals(const char* name, int size, const char* elementSlot, int bodyCount = 34) {
    std::string out = std::string(".global ") + name + " struct:" + std::to_string(bodyCount) + "\n";
    out += ".global - int:" + std::to_string(size) + "\n.global - array:32\n";
    for (int i = 0; i < 32; ++i) out += std::string(".global - ") + elementSlot + std::to_string(i + 1) + "\n";
    return out;
}

// "r_i": the sum of an IntegerArray's Size elements, or -1 when the array is refused.
uint16_t SumIntegerArray(zor::CHostCallContext* ctx) {
    zor::Value v;
    zor::VariableHandle ref;
    if (ctx->GetArgumentCount() != 1 || !ctx->GetArguments(&v) || !v.GetVariable(ctx, &ref)) return 0xFFFF;
    int32_t values[32] = {};
    uint32_t count = 0;
    int32_t sum = -1;
    if (quon::ReadCompositionArray(ref, zor::KIND_Integer, values, 32, &count)) {
        sum = 0;
        for (uint32_t i = 0; i < count; ++i) sum += values[i];
    }
    ctx->PushInteger(sum);
    return 1;
}

TEST(ScriptStruct, ArrayStructsAreReadOnlyWithinTheirDeclaredSize) {
    struct Case {
        const char* what;
        int size;
        const char* elementSlot;
        int bodyCount;
        int32_t expected;
    };
    const Case cases[] = {
        {"three elements", 3, "int:", 34, 1 + 2 + 3},
        {"empty", 0, "int:", 34, 0},
        {"all 32", 32, "int:", 34, 32 * 33 / 2},
        {"Size past Data", 33, "int:", 34, -1},
        {"negative Size", -1, "int:", 34, -1},
        {"decimal elements", 2, "dec:", 34, -1},
        {"another struct", 2, "int:", 33, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScriptRig rig;
        std::string listing = ".global host native:0\n.export host 2\n" +
                              ArrayStructGlobals("ia", c.size, c.elementSlot, c.bodyCount);
        if (c.bodyCount != 34) listing += ".global - int:0\n";  // keep the globals' count
        listing += "Mark\nPushVarRef ia\nCall host\n";
        ASSERT_TRUE(rig.Load(listing));
        ASSERT_TRUE(rig.Bind("host", &SumIntegerArray));
        ASSERT_TRUE(rig.Run());
        EXPECT_EQ(rig.TopInt(), c.expected);
    }
}

TEST(ScriptStruct, FieldHandlesRefuseVariablesOfAnotherShape) {
    test::ScriptRig rig;
    ASSERT_TRUE(rig.Load(ArrayStructGlobals("ia", 2, "int:") + ".global n int:5\nPushOne\n"));
    const auto handle = [&](const char* global) {
        return zor::VariableHandle{zor::VariableAddress::Make(0, rig.assembler.GlobalIndex(global)).raw, rig.evaluator};
    };
    zor::VariableHandle field;
    ASSERT_TRUE(quon::FindScriptStructFieldHandle(handle("ia"), Struct("IntegerArray"), "Data", &field));
    EXPECT_EQ(field.GetKind(), zor::KIND_Array);
    EXPECT_FALSE(quon::FindScriptStructFieldHandle(handle("ia"), Struct("FCurveKeyStandardData"), "RightValue", &field));
    EXPECT_FALSE(quon::FindScriptStructFieldHandle(handle("n"), Struct("IntegerArray"), "Size", &field));
    EXPECT_FALSE(quon::FindScriptStructFieldHandle(zor::VariableHandle{}, Struct("IntegerArray"), "Size", &field));
    int32_t two[2] = {};
    uint32_t count = 99;
    EXPECT_TRUE(quon::ReadCompositionArray(handle("ia"), zor::KIND_Integer, two, 2, &count));
    EXPECT_EQ(count, 2u);
    EXPECT_FALSE(quon::ReadCompositionArray(handle("ia"), zor::KIND_Integer, two, 1, &count))
        << "Size above the caller's room";
    EXPECT_FALSE(quon::ReadCompositionArray(handle("ia"), zor::KIND_Decimal, two, 2, &count));
    EXPECT_FALSE(quon::ReadCompositionArray(handle("ia"), zor::KIND_String, two, 2, &count));
}

}  // namespace

}  // namespace script_struct_test
