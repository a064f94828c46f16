// Host-function argument access: the cursor, (handle, index) pair readers with their steps,
// object handles, object member elements, and a host function reading a script's pairs.

#include "engine/script/host/host_function_args.h"

#include "engine/core/base/float_vector4.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"
#include "tests/engine/script/script_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host_function_args_test {

namespace {

using zor::Value;

// A run with a vector array (4), a float array (3) and an object array (2).
struct PairRig {
    PairRig() : arena(nullptr, bytes.data(), sizeof(jxgl::S_FLOAT_VECTOR4) * bytes.size(), &run, 16) {
        vectors = zor::HandleOf(&run, zor::CreateHandleArray(&run, {nullptr, zor::MakeHandleTypeCode(3, 4)}, true));
        floats = zor::HandleOf(&run, zor::CreateHandleArray(&run, {nullptr, zor::MakeHandleTypeCode(4, 3)}, true));
        objects = zor::HandleOf(&run, zor::CreateHandleArray(&run, {objectPointers, 0x01000002u}, true));
    }
    uint8_t* VectorAt(int i) { return static_cast<uint8_t*>(zor::FindHandleRecord(&run, vectors)->data) + 16 * i; }
    uint8_t* FloatAt(int i) { return static_cast<uint8_t*>(zor::FindHandleRecord(&run, floats)->data) + 4 * i; }
    // Sets the cursor over `args`.
    void Attach(std::vector<Value> args) {
        values = std::move(args);
        zor::AttachArgumentCursor(&cursor, &run, values.data(), static_cast<uint32_t>(values.size()));
    }

    std::vector<jxgl::S_FLOAT_VECTOR4> bytes = std::vector<jxgl::S_FLOAT_VECTOR4>(64);
    zor::ScriptRunRecord run;
    zor::CScriptCallArena arena;
    quon::CObjectRecord objectRecords[2];
    void* objectPointers[2] = {&objectRecords[0], &objectRecords[1]};
    int32_t vectors = 0, floats = 0, objects = 0;
    std::vector<Value> values;
    zor::ScriptArgumentCursor cursor;
};

Value I(int32_t v) { return Value::Integer(v); }

TEST(HostFunctionArgs, CursorTakesTheExecuteCountAndReadsPairsInOrder) {
    PairRig rig;
    rig.Attach({I(5), I(rig.vectors), I(2), I(rig.floats), I(1)});
    EXPECT_EQ(rig.cursor.executeCount, 5);
    EXPECT_EQ(rig.run.cursor, &rig.cursor);
    EXPECT_EQ(zor::ReadHandleElement(&rig.run, 0), rig.VectorAt(2));
    EXPECT_EQ(zor::ReadHandleElement(&rig.run, 5), rig.FloatAt(1));
    EXPECT_EQ(rig.cursor.nextValue, 5);
    EXPECT_EQ(rig.cursor.pairOrdinal, 3);
    EXPECT_EQ(zor::ReadHandleElement(&rig.run, 0), nullptr) << "no arguments left";
    zor::EndArgumentCursor(&rig.run);
    EXPECT_EQ(rig.run.cursor, nullptr);
    EXPECT_EQ(zor::ReadHandleElement(&rig.run, 0), nullptr) << "no cursor";
}

TEST(HostFunctionArgs, BadPairsYieldNullAndStillConsumeThePair) {
    PairRig rig;
    struct Case {
        const char* what;
        Value handle, index;
        uint32_t kind;
    };
    const Case cases[] = {
        {"handle 0", I(0), I(0), 0},
        {"handle at the used size", I(static_cast<int32_t>(rig.run.used)), I(0), 0},
        {"handle inside a record", I(rig.vectors + 8), I(0), 0},
        {"negative handle", I(-16), I(0), 0},
        {"index at the count", I(rig.vectors), I(4), 0},
        {"negative index", I(rig.vectors), I(-1), 3},
        {"float index at the count", I(rig.floats), I(3), 2},
        {"16-byte element in three floats", I(rig.floats), I(0), 1},
        {"decimal handle", Value::Decimal(1.0f), I(0), 0},
        {"boolean index", I(rig.vectors), Value::Boolean(1), 0},
        {"kind above 8", I(rig.vectors), I(0), 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig.Attach({I(1), c.handle, c.index, I(rig.vectors), I(1)});
        EXPECT_EQ(zor::ReadHandleElement(&rig.run, c.kind), nullptr);
        EXPECT_EQ(zor::ReadHandleElement(&rig.run, 0), rig.VectorAt(1)) << "the next pair stays in step";
    }
}

TEST(HostFunctionArgs, StepsComeFromTheArgumentAtTheStepDistance) {
    PairRig rig;
    struct Case {
        int32_t distance;
        uint32_t kind;
        int32_t expectedStep;
    };
    // Arguments: count, pair 1 (positions 1, 2), then 30 at 3, 40 at 4, 50 at 5.
    const Case cases[] = {
        {0, 0, 1},   // no steps: the step stays as it was
        {3, 0, 40},  // ordinal 1 + 3: position 4
        {2, 2, 30},
        {9, 0, 1},   // beyond the arguments: 1
        {-4, 0, 1},  // a negative distance is ignored for kinds 0..2
        {-4, 3, 50}, // and honoured from kind 3 on, at ordinal - distance
        {-4, 8, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "distance " << c.distance << " kind " << c.kind);
        rig.Attach({I(1), I(rig.vectors), I(0), I(30), I(40), I(50)});
        rig.cursor.stepDistance = c.distance;
        EXPECT_NE(zor::ReadHandleElement(&rig.run, c.kind), nullptr);
        EXPECT_EQ(rig.cursor.steps[1], c.expectedStep);
    }
    rig.Attach({I(1), I(rig.floats), I(0), Value::Decimal(2.0f)});
    rig.cursor.stepDistance = 2;
    rig.cursor.steps[1] = 7;
    zor::ReadHandleElement(&rig.run, 2);
    EXPECT_EQ(rig.cursor.steps[1], 1) << "a step argument that is not an Integer leaves the step at 1";
}

TEST(HostFunctionArgs, MultiPairReadsMixKindsAndDirectSizes) {
    PairRig rig;
    rig.Attach({I(1), I(rig.vectors), I(0), I(rig.vectors), I(3), I(rig.floats), I(2), I(rig.vectors), I(9)});
    void* out[4] = {};
    EXPECT_FALSE(zor::ReadHandleElements(&rig.run, {zor::kPairR1, zor::kPair16, zor::kPair4, zor::kPairR0}, out));
    EXPECT_EQ(out[0], rig.VectorAt(0));
    EXPECT_EQ(out[1], rig.VectorAt(3));
    EXPECT_EQ(out[2], rig.FloatAt(2));
    EXPECT_EQ(out[3], nullptr) << "index 9 of four vectors";
    EXPECT_EQ(rig.cursor.pairOrdinal, 5);

    rig.Attach({I(1), I(rig.floats), I(0), I(rig.vectors), I(1), I(6), I(7)});
    rig.cursor.stepDistance = -5;
    EXPECT_TRUE(zor::ReadHandleElements(&rig.run, {zor::kPairR2, zor::kPair16}, out));
    EXPECT_EQ(rig.cursor.steps[1], 1) << "kind 2 ignores a negative distance";
    EXPECT_EQ(rig.cursor.steps[2], 1) << "ordinal 2 - (-5) = 7 is past the last argument";
    rig.Attach({I(1), I(rig.vectors), I(1), I(9), I(8), I(7)});
    rig.cursor.stepDistance = -2;
    EXPECT_TRUE(zor::ReadHandleElements(&rig.run, {zor::kPair16}, out));
    EXPECT_EQ(rig.cursor.steps[1], 9) << "a direct position honours a negative distance";
}

TEST(HostFunctionArgs, ObjectHandlesResolveOnlyObjectArrays) {
    PairRig rig;
    EXPECT_EQ(zor::ResolveObjectHandle(&rig.run, rig.objects, 1), &rig.objectRecords[1]);
    EXPECT_EQ(zor::ResolveObjectHandle(&rig.run, rig.objects, 2), nullptr);
    EXPECT_EQ(zor::ResolveObjectHandle(&rig.run, rig.vectors, 0), nullptr);
    EXPECT_EQ(zor::ResolveObjectHandle(&rig.run, 0, 0), nullptr);
}

TEST(HostFunctionArgs, MemberElementsAreCheckedAgainstTheMemberCountAndSize) {
    alignas(16) float instance[64] = {};
    quon::CObjectRecord record;
    record.instance = instance;
    const quon::PropertyDescriptor vectorMember{quon::MakeTypeCode(quon::E_PropertyVector4, 2), 0, "v", 16};
    const quon::PropertyDescriptor matrixMember{quon::MakeTypeCode(quon::E_PropertyMatrix44, 1), 0, "m", 64};
    const quon::PropertyDescriptor wordMember{quon::MakeTypeCode(quon::E_PropertyUInt64, 3), 0, "w", 128};
    const auto reservedOffset = static_cast<std::uintptr_t>(reinterpret_cast<uint8_t*>(&record.reserved) -
                                                            reinterpret_cast<uint8_t*>(&record));
    const quon::PropertyDescriptor inRecord{quon::MakeTypeCode(quon::E_PropertyUInt64, 1) | quon::kTypeCodeInRecord, 0,
                                            "r", reservedOffset};

    EXPECT_EQ(zor::ObjectMemberVectorAddress(&record, vectorMember, 1), instance + 8);
    EXPECT_EQ(zor::ObjectMemberVectorAddress(&record, vectorMember, 2), nullptr);
    EXPECT_EQ(zor::ObjectMemberVectorAddress(&record, vectorMember, -1), nullptr);
    EXPECT_EQ(zor::ObjectMemberMatrixAddress(&record, vectorMember, 0), nullptr) << "a vector member is no matrix";
    EXPECT_EQ(zor::ObjectMemberMatrixAddress(&record, matrixMember, 0), instance + 16);

    const float m[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_TRUE(zor::WriteObjectMemberMatrix(&record, matrixMember, 0, m));
    EXPECT_EQ(instance[31], 16.0f);
    EXPECT_FALSE(zor::WriteObjectMemberMatrix(&record, matrixMember, 1, m));
    const float v[4] = {7, 8, 9, 10};
    EXPECT_TRUE(zor::WriteObjectMemberVector(&record, vectorMember, 0, v));
    EXPECT_EQ(instance[4 + 3], 10.0f);
    EXPECT_FALSE(zor::WriteObjectMemberVector(&record, wordMember, 0, v));

    uint64_t word = 0;
    EXPECT_TRUE(zor::WriteObjectMember8(&record, wordMember, 2, 0x1122334455667788ull));
    EXPECT_TRUE(zor::ReadObjectMember8(&record, wordMember, 2, &word));
    EXPECT_EQ(word, 0x1122334455667788ull);
    EXPECT_FALSE(zor::ReadObjectMember8(&record, wordMember, 3, &word));
    EXPECT_TRUE(zor::WriteObjectMember8(&record, inRecord, 0, 42));
    EXPECT_EQ(record.reserved, 42u) << "bit 30: the member lives in the record";

    record.instance = nullptr;
    EXPECT_EQ(zor::ObjectMemberVectorAddress(&record, vectorMember, 0), nullptr);
    EXPECT_EQ(zor::ObjectMemberVectorAddress(nullptr, vectorMember, 0), nullptr);
}

// A host function "count, handle, index": writes the count into x of the element and
// answers whether the pair resolved.
uint16_t StoreCount(zor::CHostCallContext* ctx) {
    auto* run = static_cast<zor::ScriptRunRecord*>(ctx->GetUserData());
    zor::ScriptArgumentCursor cursor;
    if (!zor::BeginArgumentCursor(&cursor, run, ctx)) return 0xFFFF;
    auto* at = static_cast<float*>(zor::ReadHandleElement(run, 0));
    zor::EndArgumentCursor(run);
    if (at != nullptr) at[0] = static_cast<float>(cursor.executeCount);
    ctx->PushBoolean(at != nullptr ? 1 : 0);
    return 1;
}

TEST(HostFunctionArgs, AHostFunctionReadsTheScriptsPairsThroughTheRun) {
    PairRig pairs;
    for (int index : {2, 4}) {
        SCOPED_TRACE(index);
        test::ScriptRig rig;
        ASSERT_TRUE(rig.Load(".global host native:0\n.export host 2\nMark\nPushIntConstant 9\nPushIntConstant " +
                             std::to_string(pairs.vectors) + "\nPushIntConstant " + std::to_string(index) +
                             "\nCall host\n"));
        ASSERT_TRUE(rig.Bind("host", &StoreCount));
        rig.evaluator->SetUserData(&pairs.run);
        ASSERT_TRUE(rig.Run());
        EXPECT_EQ(rig.Top().type, zor::ST_Boolean);
        EXPECT_EQ(rig.Top().payload & 0xFF, index < 4 ? 1u : 0u);
        EXPECT_EQ(pairs.run.cursor, nullptr);
        EXPECT_EQ(pairs.run.hostContext, nullptr);
    }
    float x = 0;
    std::memcpy(&x, pairs.VectorAt(2), 4);
    EXPECT_EQ(x, 9.0f);
}

TEST(HostFunctionArgs, BeginRefusesWhenTheRunHasNoRoomForTheArguments) {
    zor::ScriptRunRecord run;  // no argument buffer
    test::ScriptRig rig;
    ASSERT_TRUE(rig.Load(".global host native:0\n.export host 2\nMark\nPushOne\nPushOne\nCall host\n"));
    ASSERT_TRUE(rig.Bind("host", &StoreCount));
    rig.evaluator->SetUserData(&run);
    EXPECT_FALSE(rig.Run()) << "the host function answers 0xFFFF, which faults";
}

// "...": the sum of its integer arguments, read into a buffer taken through a scope; -1 when
// the arena has no room for them.
uint16_t SumInScope(zor::CHostCallContext* ctx) {
    auto* run = static_cast<zor::ScriptRunRecord*>(ctx->GetUserData());
    zor::ScriptArenaScope scope(run);
    const uint16_t count = ctx->GetArgumentCount();
    zor::Value* values = zor::ReadArgumentsIntoScope(&scope, ctx, 64);
    int32_t sum = -1;
    if (values != nullptr) {
        sum = 0;
        for (uint16_t i = 0; i < count; ++i) sum += values[i].payload.i;
    } else if (!ctx->DiscardArguments()) {
        return 0xFFFF;
    }
    scope.Release();
    ctx->PushInteger(sum);
    return 1;
}

TEST(HostFunctionArgs, ScopedArgumentBuffersGoBackToTheArena) {
    for (uint64_t capacity : {uint64_t{1024}, uint64_t{96}}) {
        SCOPED_TRACE(capacity);
        std::vector<jxgl::S_FLOAT_VECTOR4> bytes(capacity / 16);
        zor::ScriptRunRecord run;
        zor::CScriptCallArena arena(nullptr, bytes.data(), capacity, &run, 0);
        const uint64_t used = run.used;
        test::ScriptRig rig;
        ASSERT_TRUE(rig.Load(".global host native:0\n.export host 2\nMark\nPushIntConstant 4\n"
                             "PushIntConstant 5\nPushIntConstant 6\nCall host\n"));
        ASSERT_TRUE(rig.Bind("host", &SumInScope));
        rig.evaluator->SetUserData(&run);
        ASSERT_TRUE(rig.Run());
        EXPECT_EQ(rig.TopInt(), capacity == 1024 ? 15 : -1) << "3 values and 64 bytes need 112 bytes";
        EXPECT_EQ(run.used, used);
        EXPECT_EQ(rig.evaluator->GetValueDepth(), 1u);
    }
}

}  // namespace

}  // namespace host_function_args_test
