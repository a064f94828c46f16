// Type-info base behaviour, the element type table, value lookups and copies, type path
// hashes through the registry and the derivation tests.

#include "engine/core/object/type_info.h"

#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace type_info_test {

namespace {

using quon::MakeTypeCode;
using quon::PropertyValue;
using quon::PropertyValueList;

TEST(PropertyElementTypes, TableOfSizesAlignmentsComponentsAndScriptKinds) {
    struct Row {
        std::uint32_t size, alignment, components, scriptKind;
    };
    const Row rows[15] = {{1, 1, 1, 2},  {1, 1, 1, 2},  {2, 2, 1, 2},   {2, 2, 1, 2},  {4, 4, 1, 2},
                          {4, 4, 1, 0},  {8, 8, 1, 0},  {8, 8, 1, 0},   {4, 4, 1, 3},  {8, 8, 1, 0},
                          {16, 16, 4, 0}, {64, 16, 16, 0}, {8, 4, 2, 0}, {12, 4, 3, 0}, {0, 0, 0, 0}};
    for (std::uint32_t type = 0; type < 15; ++type) {
        // Bits outside 24..27 must not disturb the lookups.
        const std::uint32_t code = MakeTypeCode(type, 3) | quon::kTypeCodeCopied | quon::kTypeCodeInRecord;
        EXPECT_EQ(quon::GetPropertyElementSize(code), rows[type].size) << type;
        EXPECT_EQ(quon::GetPropertyElementAlignment(code), rows[type].alignment) << type;
        EXPECT_EQ(quon::GetPropertyComponentCount(code), rows[type].components) << type;
        EXPECT_EQ(quon::GetPropertyScriptKind(code), rows[type].scriptKind) << type;
        EXPECT_EQ(quon::GetPropertyValueSize(code), 3 * rows[type].size) << type;
    }
    EXPECT_EQ(quon::GetPropertyValueSize(quon::kTypeCodeUnset), 0u);
}

TEST(FindPropertyValue, MatchesNameAndElementTypeOnly) {
    const std::uint32_t a = 1, b = 2, c = 3;
    const PropertyValue values[] = {
        {MakeTypeCode(5, 1), 100, nullptr, 0, &a},
        {MakeTypeCode(4, 1), 200, nullptr, 0, &b},
        {MakeTypeCode(4, 7) | quon::kTypeCodeCopied, 200, nullptr, 0, &c},  // same name and type, later
    };
    const PropertyValueList list{3, values};
    EXPECT_EQ(quon::FindPropertyValue(&list, 200, 4), &values[1]);  // the first of two
    EXPECT_EQ(quon::FindPropertyValue(&list, 100, 5), &values[0]);
    EXPECT_EQ(quon::FindPropertyValue(&list, 100, 4), nullptr);     // wrong element type
    const PropertyValueList empty{0, nullptr};
    EXPECT_EQ(quon::FindPropertyValue(&empty, 100, 5), nullptr);
    EXPECT_EQ(quon::FindPropertyValue(nullptr, 100, 5), nullptr);
    // A count that differs from a descriptor's still matches here.
    EXPECT_EQ(quon::FindPropertyValue(&list, 200, 4)->typeCode, MakeTypeCode(4, 1));
}

class CopyPropertyValuesTest : public ::testing::Test {
protected:
    test::TestType type{"T", 1, {quon::kRootTypeHash}};
};

TEST_F(CopyPropertyValuesTest, CopiesWholeTypeCodeMatchesOnly) {
    type.descriptors = {test::Declared(MakeTypeCode(4, 1), "Speed"), test::Declared(MakeTypeCode(8, 2), "Scale"),
                        test::Declared(MakeTypeCode(5, 0), "List")};
    const std::int32_t speed = 7;
    const float scale[3] = {1.5f, 2.5f, 3.5f};
    const std::uint32_t list[2] = {9, 9};
    const PropertyValue values[] = {
        {MakeTypeCode(4, 1), quon::TypePathHash("Speed"), nullptr, 0, &speed},
        {MakeTypeCode(8, 3), quon::TypePathHash("Scale"), nullptr, 0, scale},  // count differs: not copied
        {MakeTypeCode(5, 0), quon::TypePathHash("List"), nullptr, 0, list},    // count 0: never copied
    };
    const PropertyValueList valueList{3, values};
    std::int32_t speedOut = 0;
    float scaleOut[2] = {0, 0};
    std::uint32_t listOut = 0;
    void* destinations[] = {&speedOut, scaleOut, &listOut};
    const std::uint32_t sizes[] = {4, 8, 4};
    EXPECT_EQ(type.CopyPropertyValues(destinations, sizes, 3, &valueList), 1u);
    EXPECT_EQ(speedOut, 7);
    EXPECT_EQ(scaleOut[0], 0.0f);
    EXPECT_EQ(listOut, 0u);
}

TEST_F(CopyPropertyValuesTest, SkipsMissingDestinationsAndStopsAtTheFirstMissingDescriptor) {
    type.descriptors = {test::Declared(MakeTypeCode(4, 1), "A"), test::Declared(MakeTypeCode(4, 1), "B")};
    const std::int32_t a = 1, b = 2;
    const PropertyValue values[] = {{MakeTypeCode(4, 1), quon::TypePathHash("A"), nullptr, 0, &a},
                                    {MakeTypeCode(4, 1), quon::TypePathHash("B"), nullptr, 0, &b}};
    const PropertyValueList valueList{2, values};
    std::int32_t outA = 0, outB = 0, outC = 0;
    void* destinations[] = {nullptr, &outB, &outC};
    const std::uint32_t sizes[] = {4, 0, 4};
    EXPECT_EQ(type.CopyPropertyValues(destinations, sizes, 3, &valueList), 0u);  // null, size 0, no descriptor
    void* both[] = {&outA, &outB};
    const std::uint32_t fourBytes[] = {4, 4};
    EXPECT_EQ(type.CopyPropertyValues(both, fourBytes, 2, &valueList), 2u);
    EXPECT_EQ(outA, 1);
    EXPECT_EQ(outB, 2);
    const PropertyValueList empty{0, nullptr};
    outA = 0;
    EXPECT_EQ(type.CopyPropertyValues(both, fourBytes, 2, &empty), 0u);
    EXPECT_EQ(outA, 0);
}

TEST_F(CopyPropertyValuesTest, UnfilledDescriptorCopiesNothing) {
    type.descriptors = {quon::PropertyDescriptor{}};  // type code 0x0E000000
    const std::uint32_t value = 5;
    const PropertyValue values[] = {{quon::kTypeCodeUnset, 0, nullptr, 0, &value}};
    const PropertyValueList valueList{1, values};
    std::uint32_t out = 0;
    void* destinations[] = {&out};
    const std::uint32_t sizes[] = {4};
    EXPECT_EQ(type.CopyPropertyValues(destinations, sizes, 1, &valueList), 0u);
}

TEST(TypeInfoBase, DefaultAnswersOfTheBaseClasses) {
    test::QuonSystemFixture fixture;
    test::TestType& type = fixture.thing;
    const char* text = nullptr;
    EXPECT_EQ(type.GetDescription(&text), &text);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(type.GetInstanceAllocator(fixture.system.get()), fixture.system->GetMainAllocator());
    EXPECT_EQ(type.GetScratchAllocator(fixture.system.get()), fixture.system->GetSecondAllocator());
    EXPECT_EQ(type.GetInstanceAllocator2(fixture.system.get()), nullptr);
    EXPECT_EQ(type.GetScratchAllocator2(fixture.system.get()), nullptr);
    EXPECT_EQ(type.CloneObject(nullptr, fixture.system.get(), nullptr), nullptr);

    type.descriptors = {test::Declared(MakeTypeCode(4, 1), "A"), test::Declared(MakeTypeCode(5, 1), "B")};
    quon::PropertyDescriptor found;
    EXPECT_TRUE(type.FindDescriptor(quon::TypePathHash("B"), &found));
    EXPECT_EQ(found.typeCode, MakeTypeCode(5, 1));
    EXPECT_FALSE(type.FindDescriptor(quon::TypePathHash("C"), &found));
}

TEST(TypePathHashOfType, ComputedThroughTheFirstParentChain) {
    // Types outlive the fixture, whose teardown detaches them.
    test::TestType system{"System", quon::TypePathHash("TypeInfo::Object::System"), {quon::kObjectTypeHash}};
    test::TestType taskGraph{"TaskGraph", quon::kTaskGraphTypeHash, {system.GetHash(), quon::kRootTypeHash}};
    // Registered under a hash that is not its path: the computation does not notice.
    test::TestType stray{"Stray", 0x12345678, {quon::kObjectTypeHash}};
    test::TestType orphan{"Orphan", 0x0BADF00D, {0x0DEADBEE}};
    test::QuonSystemFixture fixture;
    fixture.Register({&fixture.root, &fixture.object, &system, &taskGraph, &stray, &orphan});
    quon::CQuonSystem* s = fixture.system.get();

    EXPECT_EQ(quon::ComputeTypePathHash(&fixture.root, s), 0xEAA73D68u);
    EXPECT_EQ(quon::ComputeTypePathHash(&fixture.object, s), 0x6EDDB107u);
    EXPECT_EQ(quon::ComputeTypePathHash(&taskGraph, s), 0xAF57014Du);
    EXPECT_EQ(quon::ComputeTypePathHash(&stray, s), quon::TypePathHash("TypeInfo::Object::Stray"));
    EXPECT_EQ(quon::ComputeTypePathHash(&orphan, s), 0u);  // parent not registered
}

TEST(DerivationTests, SearchEveryParentButNotTheTypeItself) {
    test::TestType model{"WorldPQ", quon::kModelWorldPQTypeHash, {quon::kObjectTypeHash}};
    test::TestType effect{"WorldPQ", quon::kEffectWorldPQTypeHash, {quon::kObjectTypeHash}};
    test::TestType resource{"Resource", quon::TypePathHash("TypeInfo::Resource"), {quon::kRootTypeHash}};
    // Derives from the effect type through its second parent only.
    test::TestType mixed{"Mixed", 0x1000, {resource.GetHash(), effect.GetHash()}};
    test::TestType child{"Child", 0x2000, {model.GetHash()}};
    test::QuonSystemFixture fixture;
    fixture.Register({&fixture.root, &fixture.object, &model, &effect, &resource, &mixed, &child});
    quon::CQuonSystem* s = fixture.system.get();

    EXPECT_FALSE(quon::IsDerivedFromObjectType(&fixture.object, s));  // own hash not compared
    EXPECT_TRUE(quon::IsDerivedFromObjectType(&model, s));
    EXPECT_FALSE(quon::IsDerivedFromObjectType(&resource, s));
    EXPECT_TRUE(quon::IsDerivedFromObjectType(&mixed, s));
    EXPECT_TRUE(quon::IsDerivedFromTypeHashE736B039(&mixed, s));
    EXPECT_FALSE(quon::IsDerivedFromTypeHashC4B9B28D(&mixed, s));
    EXPECT_TRUE(quon::IsDerivedFromTypeHashC4B9B28D(&child, s));
    EXPECT_FALSE(quon::IsDerivedFromTypeHashC4B9B28D(&model, s));
}

TEST(DerivationTests, AnUnregisteredParentEndsOnlyItsOwnBranch) {
    constexpr std::uint32_t kNobody = 0x0DEADBEEu;
    test::TestType model{"WorldPQ", quon::kModelWorldPQTypeHash, {quon::kObjectTypeHash}};
    // Its first parent was never registered; its second leads to the model type.
    test::TestType late{"Late", 0x3000, {kNobody, model.GetHash()}};
    test::TestType orphan{"Orphan", 0x3001, {kNobody}};
    // Parents that point at each other: the walk gives up instead of recursing for ever.
    test::TestType loopA{"LoopA", 0x3002, {0x3003}};
    test::TestType loopB{"LoopB", 0x3003, {0x3002}};
    test::QuonSystemFixture fixture;
    fixture.Register({&fixture.root, &fixture.object, &model, &late, &orphan, &loopA, &loopB});
    quon::CQuonSystem* s = fixture.system.get();

    EXPECT_TRUE(quon::IsDerivedFromObjectType(&late, s));
    EXPECT_TRUE(quon::IsDerivedFromTypeHashC4B9B28D(&late, s));
    EXPECT_TRUE(quon::IsDerivedFromType(&late, s, kNobody)) << "the missing parent's own hash still counts";
    EXPECT_FALSE(quon::IsDerivedFromObjectType(&orphan, s));
    EXPECT_FALSE(quon::IsDerivedFromObjectType(&loopA, s));
    EXPECT_TRUE(quon::IsDerivedFromType(&loopA, s, 0x3003u));
}

TEST(DescriptorIndex, AnswersEveryDescriptorByNameHash) {
    test::QuonSystemFixture fixture;
    test::TestType& type = fixture.thing;
    for (int i = 0; i < 40; ++i) {
        static std::string names[40];
        names[i] = "Property" + std::to_string(i);
        type.descriptors.push_back(test::Declared(MakeTypeCode(i % 14, 1), names[i].c_str()));
    }
    quon::CDescriptorIndex index;
    ASSERT_TRUE(quon::BuildDescriptorIndex(&type, index, fixture.system.get()));
    for (int i = 0; i < 40; ++i) {
        quon::PropertyDescriptor out;
        ASSERT_TRUE(quon::FindDescriptorByHash(&type, index, type.descriptors[i].nameHash, &out));
        EXPECT_EQ(out.nameHash, type.descriptors[i].nameHash);
        EXPECT_EQ(out.typeCode, type.descriptors[i].typeCode);
    }
    quon::PropertyDescriptor out;
    EXPECT_FALSE(quon::FindDescriptorByHash(&type, index, quon::TypePathHash("Missing"), &out));
    quon::FreeDescriptorIndex(index, fixture.system.get());
    EXPECT_EQ(index.memory, nullptr);
}

TEST(DescriptorIndex, TypeWithoutDescriptorsBuildsAnEmptyIndex) {
    test::QuonSystemFixture fixture;
    quon::CDescriptorIndex index;
    ASSERT_TRUE(quon::BuildDescriptorIndex(&fixture.thing, index, fixture.system.get()));
    EXPECT_EQ(index.index.count, 0u);
    quon::PropertyDescriptor out;
    EXPECT_FALSE(quon::FindDescriptorByHash(&fixture.thing, index, 0, &out));
    EXPECT_FALSE(quon::FindDescriptorByHash(&fixture.thing, index, 123, &out));
    quon::FreeDescriptorIndex(index, fixture.system.get());
}

} // namespace

}  // namespace type_info_test
