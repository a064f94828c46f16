// Null type infos: the fifteen slots from constants, and the user-data type.

#include "engine/core/object/null_type_info.h"

#include "engine/core/base/debug_print.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

namespace null_type_info_test {

namespace {

constexpr std::uint32_t kPhysics = 0x4AAA9100u;    // TypeInfo::Object::Physics
constexpr std::uint32_t kPlaceable = 0x3390F7D7u;  // TypeInfo::Object::3D::Placeable
constexpr std::uint32_t kConstraint = 0x8A5F23E3u; // TypeInfo::Object::Physics::Constraint

TEST(NullTypeInfo, ParentsComeFromTheNonZeroArguments) {
    quon::CNullTypeInfo<quon::kRootTypeHash> root("TypeInfo", "");
    quon::CNullTypeInfo<0x286AD296u, quon::kRootTypeHash> resource("Resource", "");
    quon::CNullTypeInfo<kConstraint, kPhysics, kPlaceable> constraint("Constraint", "");
    struct Case {
        quon::ITypeInfo* type;
        std::uint32_t count;
        std::uint32_t parents[3];
    };
    const Case kCases[] = {
        {&root, 0, {0, 0, 0}},
        {&resource, 1, {quon::kRootTypeHash, 0, 0}},
        {&constraint, 2, {kPhysics, kPlaceable, 0}},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.type->GetParentCount(), c.count);
        for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(c.type->GetParentHash(i), c.parents[i]) << i;
        EXPECT_EQ(c.type->GetParentHash(0xFFFFFFFFu), 0u);
    }
    EXPECT_EQ(constraint.GetHash(), kConstraint);
}

TEST(NullTypeInfo, AnswersNamesAndNothingElse) {
    quon::CNullTypeInfo<0x4BE86013u, 0x059ADFF2u> folder("Enum", "");
    quon::CNullTypeInfo<0x1u, 0x4BE86013u> described("quon::math::enum::RoundTypeId", "<Constants></Constants>");
    quon::CNullTypeInfo<0x2u, 0x4BE86013u> nullText("NoText", nullptr);
    const char* text = nullptr;
    EXPECT_STREQ(*folder.GetName(&text), "Enum");
    EXPECT_STREQ(*folder.GetDescription(&text), "");
    EXPECT_STREQ(*described.GetName(&text), "quon::math::enum::RoundTypeId");
    EXPECT_STREQ(*described.GetDescription(&text), "<Constants></Constants>");
    ASSERT_NE(*nullText.GetDescription(&text), nullptr);  // never a null description

    quon::PropertyDescriptor out[4];
    for (std::uint32_t first : {0u, 1u, 100u}) EXPECT_EQ(folder.GetDescriptors(out, 4, first), 0u);
    quon::PropertyDescriptor found;
    EXPECT_FALSE(folder.FindDescriptor(quon::TypePathHash("Anything"), &found));
    EXPECT_TRUE(folder.IsNullType());
    EXPECT_TRUE(folder.Attach(nullptr));
    EXPECT_EQ(folder.GetInstanceAllocator2(nullptr), nullptr);
    EXPECT_EQ(folder.GetScratchAllocator2(nullptr), nullptr);
}

class FakeWriter final : public jxgl::IDebugLogWriter {
public:
    void Write(std::uint32_t, bool, const char*, int, const char*, const char*) override {}
};

TEST(NullTypeInfo, UserDataTypeKeepsTheWriterInstalledWhenItWasBuilt) {
    FakeWriter first;
    FakeWriter later;
    jxgl::IDebugLogWriter* previous = jxgl::SetDebugLogWriter(&first);
    test::QuonSystemFixture fixture;
    ASSERT_TRUE(fixture.system->BeginTypeRegistration(8));
    ASSERT_TRUE(quon::RegisterDebugLogWriterTypeInfo(fixture.system.get()));  // its parent is not registered
    jxgl::SetDebugLogWriter(&later);
    ASSERT_TRUE(fixture.system->CloseTypeRegistration());
    jxgl::SetDebugLogWriter(previous);

    auto* type = dynamic_cast<quon::CDebugLogWriterTypeInfo*>(fixture.system->GetTypeInfo(quon::kDebugLogWriterTypeHash));
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetUserData(), &first);
    const char* name = nullptr;
    EXPECT_STREQ(*type->GetName(&name), "IDebugLogWriter");
    EXPECT_EQ(type->GetParentCount(), 1u);
    EXPECT_EQ(type->GetParentHash(0), quon::kDebugLogWriterParentHash);
}

} // namespace

}  // namespace null_type_info_test
