// Sorted hash index lookups against std::lower_bound, property floats in the record and in
// the instance with the element count enforced, and the type derivation tests.

#include "engine/core/object_ops/property_ops.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

namespace property_ops_test {

TEST(FindSortedHashEntry, AgreesWithLowerBoundForEveryCountAndKey) {
    std::mt19937 random(7);
    for (std::uint32_t count = 0; count <= 40; ++count) {
        std::vector<std::uint32_t> keys;
        while (keys.size() < count) {
            // Keys on both sides of the sign bit: they compare unsigned.
            const std::uint32_t key = random() | ((keys.size() & 1) ? 0x80000000u : 0u);
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
        }
        std::sort(keys.begin(), keys.end());
        std::vector<int> entries(count);
        for (std::uint32_t i = 0; i < count; ++i) entries[i] = static_cast<int>(i);
        for (std::uint32_t i = 0; i < count; ++i) {
            int* found = quon::FindSortedHashEntry(entries.data(), keys.data(), count, keys[i]);
            ASSERT_NE(found, nullptr) << count << " " << i;
            EXPECT_EQ(*found, static_cast<int>(i));
            const std::uint32_t absent = keys[i] + 1;
            if (!std::binary_search(keys.begin(), keys.end(), absent)) {
                EXPECT_EQ(quon::FindSortedHashEntry(entries.data(), keys.data(), count, absent), nullptr);
            }
        }
        EXPECT_EQ(quon::FindSortedHashIndex(keys.data(), count, 0), std::binary_search(keys.begin(), keys.end(), 0u)
                                                                         ? 0 : -1);
    }
    EXPECT_EQ(quon::FindSortedHashIndex(nullptr, 3, 1), -1);
}

TEST(PropertyFloat, FloatsAndWordsInRecordAndInstanceWithTheElementCountEnforced) {
    float instance[4] = {1, 2, 3, 4};
    quon::CObjectRecord record;
    record.instance = instance;
    // In the instance: three floats from byte 4. In the record: two floats over `reserved`.
    quon::PropertyDescriptor inInstance;
    inInstance.typeCode = 3;
    inInstance.nameHash = 0x10;
    inInstance.annotation = 4;
    quon::PropertyDescriptor inRecord;
    inRecord.typeCode = quon::kTypeCodeInRecord | 2;
    inRecord.nameHash = 0x20;
    inRecord.annotation = offsetof(quon::CObjectRecord, reserved);
    const quon::PropertyDescriptor* descriptors[2] = {&inInstance, &inRecord};
    std::uint32_t keys[2] = {0x10, 0x20};
    quon::SRecordPropertyIndex index{descriptors, keys, 2};
    record.propertyIndex = &index;

    const quon::PropertyDescriptor* a = quon::FindPropertyEntry(&record, 0x10);
    const quon::PropertyDescriptor* b = quon::FindPropertyEntry(&record, 0x20);
    ASSERT_EQ(a, &inInstance);
    ASSERT_EQ(b, &inRecord);
    EXPECT_EQ(quon::FindPropertyEntry(&record, 0x30), nullptr);

    EXPECT_FLOAT_EQ(quon::GetPropertyFloat(&record, a, 2), 4.0f);
    EXPECT_TRUE(quon::SetPropertyFloat(&record, a, 0, 9.5f));
    EXPECT_FLOAT_EQ(instance[1], 9.5f);
    EXPECT_FALSE(quon::SetPropertyFloat(&record, a, 3, 1.0f)) << "past the element count";
    EXPECT_FLOAT_EQ(quon::GetPropertyFloat(&record, a, 3), 0.0f);

    EXPECT_TRUE(quon::SetPropertyFloat(&record, b, 1, 2.5f));
    EXPECT_FLOAT_EQ(quon::GetPropertyFloat(&record, b, 1), 2.5f);
    EXPECT_FALSE(quon::SetPropertyFloat(&record, b, 2, 1.0f));
    // The word forms share the place and the bound.
    EXPECT_TRUE(quon::SetPropertyWord(&record, b, 0, 0xC0FFEEu));
    EXPECT_EQ(quon::GetPropertyWord(&record, b, 0), 0xC0FFEEu);
    EXPECT_EQ(quon::GetPropertyWord(&record, a, 1), 0x40400000u) << "the bits of 3.0f";
    EXPECT_FALSE(quon::SetPropertyWord(&record, b, 2, 7u));
    EXPECT_EQ(quon::GetPropertyWord(&record, b, 2), 0u);
    EXPECT_EQ(record.typeInfo, nullptr) << "nothing past the property was written";

    record.instance = nullptr;
    EXPECT_FALSE(quon::SetPropertyFloat(&record, a, 0, 1.0f)) << "no instance";
    EXPECT_FALSE(quon::SetPropertyFloat(nullptr, a, 0, 1.0f));
    record.propertyIndex = nullptr;
    EXPECT_EQ(quon::FindPropertyEntry(&record, 0x10), nullptr);
}

TEST(TypeDerivation, SoundActiveHandlesAndParallelLight) {
    // The types outlive the system that lists them.
    test::TestType handles("ActiveHandles", quon::kSoundActiveHandlesTypeHash, {quon::kObjectTypeHash});
    test::TestType below("Below", 0x1234u, {quon::kSoundActiveHandlesTypeHash});
    test::TestType further("Further", 0x5678u, {0x1234u});
    test::TestType light("Parallel", quon::kParallelLightTypeHash, {quon::kObjectTypeHash});
    test::TestType sun("Sun", 0x9ABCu, {quon::kObjectTypeHash, quon::kParallelLightTypeHash});
    test::TestType loop("Loop", 0x4242u, {0x4242u});  // registered with itself as its parent
    test::QuonSystemFixture fixture;
    fixture.Register({&fixture.root, &fixture.object, &handles, &below, &further, &light, &sun, &loop});
    quon::CQuonSystem* system = fixture.system.get();

    EXPECT_TRUE(quon::IsSoundActiveHandlesType(&handles, system));
    EXPECT_FALSE(quon::IsDerivedFromSoundActiveHandles(&handles, system));
    EXPECT_TRUE(quon::IsDerivedFromSoundActiveHandles(&below, system));
    EXPECT_TRUE(quon::IsSoundActiveHandlesType(&further, system));
    EXPECT_FALSE(quon::IsSoundActiveHandlesType(&fixture.object, system));
    EXPECT_TRUE(quon::IsDerivedFromParallelLight(&sun, system));
    EXPECT_FALSE(quon::IsDerivedFromParallelLight(&light, system));
    EXPECT_FALSE(quon::IsSoundActiveHandlesType(nullptr, system));

    // A type whose parent names itself ends the search instead of recursing without end.
    EXPECT_FALSE(quon::IsDerivedFromParallelLight(&loop, system));
}

} // namespace property_ops_test
