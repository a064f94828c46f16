// Binding realtime-rig native function references by type hash and calling through them.

#include "engine/core/data/rig/rig_native_function.h"

#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

namespace rig_native_function_test {

namespace {

int g_calls = 0;
void* g_lastArgument = nullptr;

void Body(void* a, void*, void*) {
    ++g_calls;
    g_lastArgument = a;
}

// A per-rig function type: its own hash, derived from NativeFunction.
class RigFunctionType final : public quon::CRealtimeRigNativeFunctionTypeInfoBase {
public:
    RigFunctionType() : CRealtimeRigNativeFunctionTypeInfoBase(&Body, "ArmTwist", 0xABCD, 0) {}
    std::uint32_t GetHash() override { return 0x7777; }
};

TEST(RigNativeFunctionTest, BindsOnlyMatchingNativeFunctionTypes) {
    test::TestType folder{"NativeFunction", quon::kRigNativeFunctionTypeHash, {quon::kObjectTypeHash}};
    RigFunctionType derived;
    quon::CRealtimeRigNativeFunctionDefinitionTypeInfo definition(&Body, "Definition", 0x1234, 0x5678);
    test::QuonSystemFixture fixture;
    fixture.Register({&fixture.root, &fixture.object, &fixture.thing, &folder, &derived});
    quon::CQuonSystem* system = fixture.system.get();

    struct Case {
        const char* what;
        std::uint32_t typeHash;
        std::uint32_t hashWord;
        bool answer;
        bool bound;
    };
    const Case cases[] = {
        {"unknown type", 0x9999, 0xABCD, true, false},
        {"not a native function type", fixture.thing.GetHash(), 0xABCD, true, false},
        {"the folder itself is no function", quon::kRigNativeFunctionTypeHash, 0xABCD, true, false},
        {"hash word differs", 0x7777, 0xABCE, false, false},
        {"match", 0x7777, 0xABCD, true, true},
    };
    for (const Case& c : cases) {
        quon::SRigNativeFunctionReference reference{c.typeHash, c.hashWord};
        EXPECT_EQ(quon::BindRigNativeFunction(&reference, system), c.answer) << c.what;
        EXPECT_EQ(quon::HasNativeCallback(&reference), c.bound) << c.what;
        g_calls = 0;
        int argument = 0;
        quon::CallNativeCallback(&reference, &argument, nullptr, nullptr);
        EXPECT_EQ(g_calls, c.bound ? 1 : 0) << c.what;
        if (c.bound) {
            EXPECT_EQ(g_lastArgument, &argument);
        }
    }

    EXPECT_TRUE(quon::IsRigNativeFunctionType(&definition, system)) << "its own hash is the type's";
    EXPECT_TRUE(quon::IsRigNativeFunctionType(&derived, system));
    EXPECT_FALSE(quon::IsRigNativeFunctionType(&fixture.thing, system));
    const char* name = nullptr;
    EXPECT_STREQ(*definition.GetName(&name), "Definition");
    EXPECT_EQ(definition.GetParentHash(0), quon::kRigNativeFunctionTypeHash);
    EXPECT_EQ(definition.GetSecondHashWord(), 0x5678u);
}

} // namespace

}  // namespace rig_native_function_test
