// The "Frame", "Parallel" and timeline "Script" parameter objects and the UpdateTimelineList
// call-in.

#include "engine/script/code/script_parameter.h"

#include "tests/engine/script/script_code_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace script_parameter_test {

namespace {

using quon::CObjectRecord;
using quon::PropertyDescriptor;
using quon::PropertyValue;
using quon::PropertyValueList;
using test::CodeFixture;
using test::MakeValue;

TEST(ParameterTypes, IdentitiesAndPropertyTables) {
    struct Case {
        quon::IObjectTypeInfo* type;
        const char* name;
        uint32_t hash;
        uint32_t parent;
        std::vector<std::pair<const char*, uint32_t>> properties;
    };
    const Case cases[] = {
        {quon::GetFrameObjectTypeInfo(), "Frame", 0x821EE447u, 0x0A0F16BAu, {{"FramePerSecond", 0x05000001u}}},
        {quon::GetParallelObjectTypeInfo(), "Parallel", 0xEDDA84F3u, 0x0A0F16BAu,
         {{"ParallelUnitNum", 0x05000001u}, {"ParallelType", 0x04000001u}}},
        {quon::GetTimelineScriptObjectTypeInfo(), "Script", 0x0E3EFB53u, 0x39B33628u,
         {{"ScriptCodeObjectNameHash", 0x05000001u}}},
        {quon::GetMap2DObjectTypeInfo(), "2D", 0x13696D79u, 0xDCA937CBu,
         {{"CellNum", 0x05000002u}, {"CellUnitSize", 0x05000002u}, {"LeftTop", 0x08000002u},
          {"JXGL2DMapResourceHash", 0x05000001u}, {"XPoints", 0x08000000u}, {"ZPoints", 0x08000000u}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* name = nullptr;
        EXPECT_STREQ(*c.type->GetName(&name), c.name);
        EXPECT_EQ(c.type->GetHash(), c.hash);
        EXPECT_EQ(c.type->GetParentCount(), 1u);
        EXPECT_EQ(c.type->GetParentHash(0), c.parent);
        EXPECT_EQ(c.type->GetParentHash(1), 0u);
        EXPECT_FALSE(c.type->IsNullType());
        PropertyDescriptor out[8];
        ASSERT_EQ(c.type->GetDescriptors(out, 8, 0), c.properties.size());
        for (std::size_t i = 0; i < c.properties.size(); ++i) {
            EXPECT_STREQ(out[i].name, c.properties[i].first);
            EXPECT_EQ(out[i].typeCode, c.properties[i].second);
            EXPECT_EQ(out[i].nameHash, quon::TypePathHash(c.properties[i].first));
        }
        EXPECT_EQ(c.type->GetDescriptors(out, 8, static_cast<uint32_t>(c.properties.size())), 0u);
    }
}

TEST(ParameterTypes, FrameAndParallelDescribeTheirFixedMemberLayout) {
    struct Member {
        const char* name;
        uint32_t typeCode;
        uintptr_t offset;
    };
    const Member frame[] = {{"FramePerSecond", 0x85000001u, 48},
                            {"ClockCount", 0x87000003u, 0},
                            {"DeltaTime", 0x88000003u, 24},
                            {"DeltaTimeReal", 0x88000003u, 36}};
    const Member parallel[] = {{"ParallelUnitNum", 0x85000001u, 0}, {"ParallelType", 0x84000001u, 4}};
    PropertyDescriptor out[6];
    ASSERT_EQ(quon::GetFrameObjectTypeInfo()->GetLayoutDescriptors(out, 6, 0), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(out[i].name, frame[i].name);
        EXPECT_EQ(out[i].typeCode, frame[i].typeCode);
        EXPECT_EQ(out[i].annotation, frame[i].offset);
    }
    EXPECT_EQ(quon::GetFrameObjectTypeInfo()->GetLayoutDescriptors(out, 6, 3), 1u);
    EXPECT_STREQ(out[0].name, "DeltaTimeReal");
    ASSERT_EQ(quon::GetParallelObjectTypeInfo()->GetLayoutDescriptors(out, 6, 0), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_STREQ(out[i].name, parallel[i].name);
        EXPECT_EQ(out[i].typeCode, parallel[i].typeCode);
        EXPECT_EQ(out[i].annotation, parallel[i].offset);
    }
    EXPECT_EQ(quon::GetTimelineScriptObjectTypeInfo()->GetLayoutDescriptors(out, 6, 0), 0u);
    EXPECT_EQ(quon::GetMap2DObjectTypeInfo()->GetLayoutDescriptors(out, 6, 0), 0u);
}

TEST(ParameterTypes, FrameAndParallelTakeTheirValuesAndExportThem) {
    CodeFixture fx;
    const uint32_t fps = 30;
    const uint32_t units = 6;
    const int32_t kind = -2;
    const float wrongType = 1.0f;
    CObjectRecord* frame = fx.Create(quon::GetFrameObjectTypeInfo(), {MakeValue(quon::E_PropertyUInt32, 1, "FramePerSecond", &fps)});
    CObjectRecord* empty = fx.Create(quon::GetFrameObjectTypeInfo(), {});
    CObjectRecord* parallel = fx.Create(quon::GetParallelObjectTypeInfo(),
                                        {MakeValue(quon::E_PropertyInt32, 1, "ParallelType", &kind),
                                         MakeValue(quon::E_PropertyUInt32, 1, "ParallelUnitNum", &units)});
    CObjectRecord* mistyped = fx.Create(quon::GetParallelObjectTypeInfo(),
                                        {MakeValue(quon::E_PropertyFloat, 1, "ParallelUnitNum", &wrongType)});
    for (CObjectRecord* r : {frame, empty, parallel, mistyped}) {
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->IsReady());
    }
    const auto* f = static_cast<const quon::FrameParam*>(frame->instance);
    EXPECT_EQ(f->FramePerSecond, 30u);
    const auto* e = static_cast<const quon::FrameParam*>(empty->instance);
    const quon::FrameParam zero{};
    EXPECT_EQ(std::memcmp(e, &zero, sizeof(zero)), 0) << "no values: everything 0";
    const auto* p = static_cast<const quon::ParallelParam*>(parallel->instance);
    EXPECT_EQ(p->ParallelUnitNum, 6u);
    EXPECT_EQ(p->ParallelType, -2);
    EXPECT_EQ(static_cast<const quon::ParallelParam*>(mistyped->instance)->ParallelUnitNum, 0u);

    // Export: engine code changed the members; the values list gets their current state.
    static_cast<quon::FrameParam*>(frame->instance)->FramePerSecond = 60;
    static_cast<quon::ParallelParam*>(parallel->instance)->ParallelType = 9;
    uint32_t fpsOut = 0;
    int32_t typeOut = 0;
    float floatOut = 0;
    std::vector<PropertyValue> exports = {MakeValue(quon::E_PropertyFloat, 1, "FramePerSecond", &floatOut),
                                          MakeValue(quon::E_PropertyUInt32, 1, "FramePerSecond", &fpsOut),
                                          MakeValue(quon::E_PropertyInt32, 1, "ParallelType", &typeOut)};
    PropertyValueList list{static_cast<uint32_t>(exports.size()), exports.data()};
    EXPECT_TRUE(quon::GetFrameObjectTypeInfo()->ReadPropertyValue(frame, quon::TypePathHash("FramePerSecond"), &list));
    EXPECT_EQ(fpsOut, 60u);
    EXPECT_EQ(floatOut, 0.0f) << "only the value of the member's element type";
    EXPECT_FALSE(quon::GetFrameObjectTypeInfo()->ReadPropertyValue(frame, quon::TypePathHash("ClockCount"), &list));
    EXPECT_TRUE(quon::GetParallelObjectTypeInfo()->ReadPropertyValue(parallel, quon::TypePathHash("ParallelType"), &list));
    EXPECT_EQ(typeOut, 9);
    EXPECT_FALSE(quon::GetParallelObjectTypeInfo()->ReadPropertyValue(parallel, quon::TypePathHash("ParallelUnitNum"),
                                                                      &list))
        << "the list has no u32 ParallelUnitNum";
}

// "iAbd_id": records (handle, frame, flag, value), answers frame + 10 and value + value.
constexpr const char* kTimeline = R"(
    .global zor::from_quonhost::UpdateTimelineList func:u
    .export zor::from_quonhost::UpdateTimelineList
    .global quon::test::Record native:0
    .export quon::test::Record 2
    .global f int:0
    .global h int:0
    .global b bool:0
    .global d dec:0
    Jump end
u:
    PushVarRef f
    PushVarRef h
    PushVarRef b
    PushVarRef d
    AssignMany 4
    Mark
    PushVar h
    PushVar f
    PushVar b
    PushVar d
    Call quon::test::Record
    PushVar f
    PushIntConstant 10
    Add
    PushVar d
    PushVar d
    Add
    Return
end:
)";

class TimelineScriptTest : public ::testing::Test {
protected:
    CObjectRecord* Script(uint32_t codeName) {
        return fx.Create(quon::GetTimelineScriptObjectTypeInfo(),
                         {MakeValue(quon::E_PropertyUInt32, 1, "ScriptCodeObjectNameHash", &Keep(codeName))});
    }
    uint32_t& Keep(uint32_t v) { return words.emplace_back(v); }

    CodeFixture fx;
    std::deque<uint32_t> words;
};

TEST_F(TimelineScriptTest, HoldsItsCodeObjectOnlyWhenItIsAReadyCodeObject) {
    test::CodeSpec spec;
    spec.listing = kTimeline;
    spec.hostFunctions = {test::kRecordHash};
    CObjectRecord* code = fx.CreateCode(0xC0DE, spec);
    CObjectRecord* thing = fx.Create(&fx.fx.thing, {}, 0x7);
    ASSERT_NE(code, nullptr);
    ASSERT_NE(thing, nullptr);
    const uint32_t codeUsers = code->GetUserCount();
    const uint32_t thingUsers = thing->GetUserCount();
    const uint64_t before = fx.Used();
    EXPECT_EQ(Script(0xDEAD), nullptr) << "no object of that name";
    EXPECT_EQ(Script(0x7), nullptr) << "not a code object";
    EXPECT_EQ(thing->GetUserCount(), thingUsers);
    EXPECT_EQ(fx.Used(), before);

    CObjectRecord* script = Script(0xC0DE);
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(script->IsReady());
    EXPECT_EQ(static_cast<quon::TimelineScript*>(script->instance)->code, code);
    EXPECT_EQ(code->GetUserCount(), codeUsers + 1);
    fx.records.pop_back();
    script->Release(nullptr, fx.System());
    EXPECT_EQ(code->GetUserCount(), codeUsers);
}

TEST_F(TimelineScriptTest, UpdateTimelineListAnswersTheScriptsResultsOrTheFrame) {
    test::CodeSpec spec;
    spec.listing = kTimeline;
    spec.hostFunctions = {test::kRecordHash};
    ASSERT_NE(fx.CreateCode(0xC0DE, spec), nullptr);
    spec.listing = ".global x int:0\n";   // defines no UpdateTimelineList
    ASSERT_NE(fx.CreateCode(0xC0DF, spec), nullptr);
    CObjectRecord* script = Script(0xC0DE);
    CObjectRecord* silent = Script(0xC0DF);
    ASSERT_NE(script, nullptr);
    ASSERT_NE(silent, nullptr);
    auto* instance = static_cast<const quon::TimelineScript*>(script->instance);
    CObjectRecord* objects[2] = {script, silent};

    float decimal = -1;
    EXPECT_EQ(quon::CallUpdateTimelineList(instance, nullptr, fx.System(), 5, objects, 2, 0x101, &decimal, 1.25f), 15);
    EXPECT_EQ(decimal, 2.5f);
    ASSERT_EQ(test::g_recorded.calls, 1);
    EXPECT_EQ(test::g_recorded.firstObject, script);
    EXPECT_EQ(test::g_recorded.handleCount, 2u);
    uint8_t flag = 0;
    ASSERT_TRUE(test::g_recorded.arguments[2].GetBoolean(&flag));
    EXPECT_EQ(flag, 1u) << "the flag's low byte";

    decimal = -1;
    EXPECT_EQ(quon::CallUpdateTimelineList(instance, nullptr, fx.System(), -1, objects, 2, 0, &decimal, 1), -1);
    EXPECT_EQ(test::g_recorded.calls, 1) << "a negative frame calls nothing";
    const quon::TimelineScript none{nullptr};
    EXPECT_EQ(quon::CallUpdateTimelineList(&none, nullptr, fx.System(), 3, objects, 2, 0, &decimal, 1), 3);
    EXPECT_EQ(quon::CallUpdateTimelineList(static_cast<const quon::TimelineScript*>(silent->instance), nullptr,
                                           fx.System(), 4, objects, 2, 0, &decimal, 1),
              4);
    EXPECT_EQ(decimal, -1.0f) << "a failed call writes nothing";
}

}  // namespace

}  // namespace script_parameter_test
