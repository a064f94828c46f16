// The array-list container type: its descriptors, creation from named objects (capacity,
// chunks, unknown names), the set-up that waits for every element, and destruction giving
// every reference and byte back.

#include "engine/core/data/animation/array_list_type_info.h"

#include "engine/core/task/list_container.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace array_list_type_info_test {

namespace {

using quon::CArrayListContainerObject;
using quon::CObjectRecord;
using quon::PropertyValue;

class ArrayListTypeInfo : public testing::Test {
protected:
    void SetUp() override { fixture.Register({&fixture.root, &fixture.object, &fixture.thing, type}); }
    void TearDown() override {
        for (std::size_t i = 0; i < handles.size(); ++i) {
            quon::UnregisterObjectName(system(), nullptr, names[i], handles[i].get());
            handles[i]->target->Release(nullptr, system());
        }
    }
    quon::CQuonSystem* system() { return fixture.system.get(); }
    std::uint64_t Used() { return fixture.services.Allocator().GetUsedSize(); }

    // `count` things registered under the names 0x1000, 0x1001, ...
    void MakeNamedThings(std::uint32_t count) {
        for (std::uint32_t i = 0; i < count; ++i) {
            CObjectRecord* record = system()->CreateObject(nullptr, &fixture.thing, nullptr, 0);
            ASSERT_NE(record, nullptr);
            handles.push_back(std::make_unique<quon::CObjectHandle>());
            handles.back()->target = record;
            names.push_back(0x1000u + i);
            ASSERT_TRUE(quon::RegisterObjectName(system(), nullptr, names.back(), handles.back().get()));
        }
    }
    CObjectRecord* Create(std::vector<std::uint32_t> hashes, std::uint32_t maxLength = 0, std::uint32_t extend = 0) {
        std::vector<PropertyValue> values;
        const auto u32 = quon::MakeTypeCode(quon::E_PropertyUInt32, 1);
        if (maxLength != 0) values.push_back({u32, quon::TypePathHash("ArrayMaxLength"), nullptr, 1, &maxLength});
        if (extend != 0) values.push_back({u32, quon::TypePathHash("ArrayExtendLength"), nullptr, 1, &extend});
        values.push_back({quon::MakeTypeCode(quon::E_PropertyUInt32, static_cast<std::uint32_t>(hashes.size())),
                          quon::TypePathHash("NodeObjectNameHashArray"), nullptr, 1, hashes.data()});
        const quon::PropertyValueList list{static_cast<std::uint32_t>(values.size()), values.data()};
        return system()->CreateObject(nullptr, type, &list, 0);
    }
    static CArrayListContainerObject* Container(CObjectRecord* record) {
        return static_cast<CArrayListContainerObject*>(record->instance);
    }

    quon::CArrayListContainerObjectTypeInfo* type = quon::GetArrayListContainerObjectTypeInfo();
    test::QuonSystemFixture fixture;
    std::vector<std::unique_ptr<quon::CObjectHandle>> handles;
    std::vector<std::uint32_t> names;
};

TEST_F(ArrayListTypeInfo, AnswersItsNameParentAndDescriptors) {
    const char* text = nullptr;
    EXPECT_STREQ(*type->GetName(&text), "Array");
    EXPECT_STREQ(*type->GetDescription(&text), "");
    EXPECT_EQ(type->GetHash(), quon::TypePathHash("TypeInfo::Object::Container::List::Array"));
    EXPECT_EQ(type->GetParentCount(), 1u);
    EXPECT_EQ(type->GetParentHash(0), quon::TypePathHash("TypeInfo::Object::Container::List"));
    EXPECT_EQ(type->GetParentHash(1), 0u);
    EXPECT_FALSE(type->IsNullType());
    EXPECT_TRUE(type->RecordHook(nullptr, system()));
    EXPECT_EQ(type->GetLayoutDescriptors(nullptr, 4, 0), 0u);

    struct Expected {
        std::uint32_t typeCode;
        const char* name;
        const char* annotation;
    };
    const Expected expected[] = {
        {0x05000001u, "ArrayMaxLength",
         "<Comment>Max number of array.</Comment><DefaultValues>\"16\"</DefaultValues><UnitCount>1</UnitCount>"},
        {0x05000001u, "ArrayExtendLength",
         "<Comment>Extend number per one extend.</Comment><DefaultValues>\"16\"</DefaultValues><UnitCount>1</UnitCount>"},
        {0x05000000u, "NodeObjectNameHashArray",
         "<Comment>Array of node object name hash.</Comment><Type Optional=\"FALSE\" Shared=\"TRUE\" "
         "QueryCondition=\"\">TypeInfo::Object</Type><UnitCount>1</UnitCount>"},
    };
    quon::PropertyDescriptor out[5];
    ASSERT_EQ(type->GetDescriptors(out, 5, 0), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(out[i].typeCode, expected[i].typeCode);
        EXPECT_EQ(out[i].nameHash, quon::TypePathHash(expected[i].name));
        EXPECT_STREQ(out[i].name, expected[i].name);
        EXPECT_STREQ(reinterpret_cast<const char*>(out[i].annotation), expected[i].annotation);
    }
    EXPECT_EQ(type->GetDescriptors(out, 5, 1), 2u);
    EXPECT_STREQ(out[0].name, "ArrayExtendLength");
    EXPECT_EQ(type->GetDescriptors(out, 1, 0), 1u);
    EXPECT_EQ(type->GetDescriptors(out, 5, 3), 0u);
    EXPECT_TRUE(type->FindDescriptor(quon::TypePathHash("NodeObjectNameHashArray"), out));
    EXPECT_EQ(out[0].typeCode, 0x05000000u);
}

TEST_F(ArrayListTypeInfo, WithoutNamesTheListIsEmptyWithDefaultCapacityAndReadyAtOnce) {
    const std::uint64_t before = Used();
    const quon::PropertyValueList none{0, nullptr};
    CObjectRecord* record = system()->CreateObject(nullptr, type, &none, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Container(record)->Count(), 0u);
    EXPECT_EQ(Container(record)->Capacity(), 16u);
    EXPECT_EQ(Container(record)->ExtendStep(), 16u);
    EXPECT_FALSE(record->IsReady()) << "step 0 waits for the elements";
    EXPECT_TRUE(record->ProceedSetup(nullptr, system()));
    EXPECT_TRUE(record->IsReady());
    record->Release(nullptr, system());
    EXPECT_EQ(Used(), before);
}

TEST_F(ArrayListTypeInfo, NamedObjectsAreTakenInOrderAndUnknownNamesDropped) {
    MakeNamedThings(40);
    // 40 known names among 8 unknown ones: more than the 16 of ArrayMaxLength, in chunks of 16.
    std::vector<std::uint32_t> hashes;
    for (std::uint32_t i = 0; i < 48; ++i) hashes.push_back(i % 6 == 5 ? 0xDEAD0000u + i : 0x1000u + i - i / 6);
    const std::uint64_t before = Used();
    CObjectRecord* record = Create(hashes);
    ASSERT_NE(record, nullptr);
    CArrayListContainerObject* list = Container(record);
    EXPECT_EQ(list->Capacity(), 48u) << "the capacity covers every name given";
    ASSERT_EQ(list->Count(), 40u);
    for (std::uint32_t i = 0; i < 40; ++i) {
        EXPECT_EQ(list->AtLocked(i), handles[i]->target) << i;
        EXPECT_EQ(handles[i]->target->GetRefCount(), 2u) << "one reference of the list, no lookup kept";
        EXPECT_EQ(handles[i]->target->GetUserCount(), 1u);
    }
    record->Release(nullptr, system());
    for (const auto& handle : handles) EXPECT_EQ(handle->target->GetRefCount(), 1u);
    EXPECT_EQ(Used(), before) << "the list gave back its array and itself";
}

TEST_F(ArrayListTypeInfo, GivenLengthsSetCapacityAndGrowthStep) {
    MakeNamedThings(2);
    CObjectRecord* record = Create({0x1000u, 0x1001u}, 4, 8);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Container(record)->Capacity(), 4u);
    EXPECT_EQ(Container(record)->ExtendStep(), 8u);
    EXPECT_EQ(Container(record)->Count(), 2u);
    record->Release(nullptr, system());
}

TEST_F(ArrayListTypeInfo, SetUpWaitsForEveryElementAndPollsThemAll) {
    fixture.thing.setupStepsPerCall = 4;  // each thing needs two polls
    MakeNamedThings(3);
    CObjectRecord* record = Create({0x1000u, 0x1001u, 0x1002u});
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->ProceedSetup(nullptr, system()));
    EXPECT_EQ(fixture.thing.setupCalls.load(), 3) << "an element not ready does not stop the others";
    EXPECT_TRUE(record->ProceedSetup(nullptr, system()));
    EXPECT_TRUE(record->IsReady());
    for (const auto& handle : handles) EXPECT_TRUE(handle->target->IsReady());
    EXPECT_TRUE(record->ProceedSetup(nullptr, system())) << "stays ready";
    EXPECT_EQ(fixture.thing.setupCalls.load(), 6);
    record->Release(nullptr, system());
}

TEST_F(ArrayListTypeInfo, AMemoryKindWithoutAllocatorFailsCleanly) {
    MakeNamedThings(1);
    CObjectRecord record;
    record.typeInfo = type;
    record.memoryKind = 2;  // no type of this system answers an allocator for kind 2
    std::uint32_t hash = 0x1000u;
    const PropertyValue value{quon::MakeTypeCode(quon::E_PropertyUInt32, 1), quon::TypePathHash("NodeObjectNameHashArray"),
                              nullptr, 1, &hash};
    const quon::PropertyValueList list{1, &value};
    const std::uint64_t before = Used();
    EXPECT_FALSE(type->Create(nullptr, system(), &record, &list));
    EXPECT_EQ(record.instance, nullptr);
    EXPECT_EQ(Used(), before);
    EXPECT_EQ(handles[0]->target->GetRefCount(), 1u);
}

} // namespace

}  // namespace array_list_type_info_test
