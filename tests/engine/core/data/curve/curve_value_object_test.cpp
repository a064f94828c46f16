// Curve value objects: the curves they hold, the exposed current value, and creation that
// fails without keeping a reference.

#include "engine/core/data/curve/curve_value_object.h"

#include "engine/core/data/curve/curve_object.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace curve_value_object_test {

namespace {

using quon::CObjectRecord;

std::vector<std::uint8_t> LinearCurve(double to) {
    std::vector<std::uint8_t> bytes;
    const auto cells = [&](std::initializer_list<std::string> list) {
        for (const std::string& cell : list) {
            bytes.insert(bytes.end(), cell.begin(), cell.end());
            bytes.push_back(0);
        }
    };
    cells({"h", "2", "x", "0", "0", "0", "100", "0", "x", "\n"});
    cells({"0", "0", "0", "0", "0", "0", "0", "x", "2", "\n"});
    cells({"0", "2", std::to_string(to), "0", "0", "0", "0", "x", "0", "\n"});
    return bytes;
}

class CurveValueObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.Register({&fixture.root, &fixture.object, &fixture.thing, &dataFolder, &utilFolder, &curveType,
                          &value1, &value2, &value3});
        for (int i = 0; i < 2; ++i) {
            const std::vector<std::uint8_t> bytes = LinearCurve(10.0 * (i + 1));
            const quon::PropertyValue value{quon::MakeTypeCode(quon::E_PropertyUInt8, std::uint32_t(bytes.size())),
                                            quon::kFCurveByteCodeHash, nullptr, 0, bytes.data()};
            const quon::PropertyValueList list{1, &value};
            curves[i] = system()->CreateObject(nullptr, &curveType, &list, 0);
            ASSERT_NE(curves[i], nullptr);
            Name(curves[i], 0xC000 + i, handles[i]);
        }
        thing = system()->CreateObject(nullptr, &fixture.thing, nullptr, 0);
        Name(thing, 0xD000, handles[2]);
    }
    void TearDown() override {
        for (CObjectRecord* r : {curves[0], curves[1], thing}) r->Release(nullptr, system());
    }
    void Name(CObjectRecord* record, std::uint32_t hash, quon::CObjectHandle& handle) {
        handle.target = record;
        ASSERT_TRUE(quon::RegisterObjectName(system(), nullptr, hash, &handle));
    }
    quon::CQuonSystem* system() { return fixture.system.get(); }
    CObjectRecord* CreateValue(quon::CFCurveValueTypeInfo& type, std::vector<std::uint32_t> hashes) {
        const quon::PropertyValue value{quon::MakeTypeCode(quon::E_PropertyUInt32, std::uint32_t(hashes.size())),
                                        quon::kCurveNameHashProperty, nullptr, 0, hashes.data()};
        const quon::PropertyValueList list{1, &value};
        return system()->CreateObject(nullptr, &type, &list, 0);
    }

    test::TestType dataFolder{"Data", quon::kAnimationDataTypeHash, {quon::kObjectTypeHash}};
    test::TestType utilFolder{"Util", quon::kAnimationUtilTypeHash, {quon::kObjectTypeHash}};
    quon::CFCurveTypeInfo curveType;
    quon::CFCurveValueTypeInfo value1{1}, value2{2}, value3{3};
    test::QuonSystemFixture fixture;
    CObjectRecord* curves[2] = {};
    CObjectRecord* thing = nullptr;
    quon::CObjectHandle handles[3];
};

TEST_F(CurveValueObjectTest, HoldsItsCurvesAndExposesItsCurrentValue) {
    CObjectRecord* record = CreateValue(value2, {0xC000, 0xC001});
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->IsReady());
    EXPECT_EQ(curves[0]->GetUserCount(), 2u);
    EXPECT_EQ(curves[1]->GetUserCount(), 2u);
    EXPECT_EQ(curves[0]->GetRefCount(), 2u) << "the lookup was given back";

    auto* instance = static_cast<quon::SFCurveValueObject*>(record->instance);
    EXPECT_EQ(instance->count, 2u);
    EXPECT_EQ(instance->curves[1], curves[1]);
    EXPECT_FLOAT_EQ(instance->current[0], 0.0f);
    quon::SetCurveValueCurrent(instance, quon::EvaluateCurveObject(system(), 1.0f, instance->curves[1], -1.0f));
    EXPECT_FLOAT_EQ(instance->current[0], 10.0f);

    quon::PropertyDescriptor layout;
    ASSERT_EQ(value2.GetLayoutDescriptors(&layout, 1, 0), 1u);
    EXPECT_EQ(layout.typeCode, 0x88000002u);
    EXPECT_EQ(layout.nameHash, quon::TypePathHash("CurrentValue"));
    EXPECT_EQ(reinterpret_cast<std::uint8_t*>(instance) + layout.annotation,
              reinterpret_cast<std::uint8_t*>(&instance->current[0]));

    record->Release(nullptr, system());
    EXPECT_EQ(curves[0]->GetUserCount(), 1u);
    EXPECT_EQ(curves[1]->GetUserCount(), 1u);
}

TEST_F(CurveValueObjectTest, TypesDescribeOneToThreeCurves) {
    quon::CFCurveValueTypeInfo* types[] = {&value1, &value2, &value3};
    const char* names[] = {"FCurveValue", "FCurveValue2", "FCurveValue3"};
    for (std::uint32_t n = 1; n <= 3; ++n) {
        quon::CFCurveValueTypeInfo& type = *types[n - 1];
        const char* name = nullptr;
        EXPECT_STREQ(*type.GetName(&name), names[n - 1]);
        EXPECT_EQ(type.GetHash(), quon::TypePathHash(std::string("TypeInfo::Object::Animation::Util::") + names[n - 1]));
        quon::PropertyDescriptor descriptor;
        ASSERT_EQ(type.GetDescriptors(&descriptor, 1, 0), 1u);
        EXPECT_EQ(descriptor.typeCode, 0x5000000u + n);
        EXPECT_EQ(descriptor.nameHash, quon::TypePathHash("FCurveAnimationDataObjectNameHash"));
    }
}

TEST_F(CurveValueObjectTest, CreationFailsGivingBackEveryReferenceTaken) {
    struct Case {
        const char* what;
        quon::CFCurveValueTypeInfo* type;
        std::vector<std::uint32_t> hashes;
    };
    const std::vector<Case> cases = {
        {"second curve missing", &value2, {0xC000, 0xC0FF}},
        {"hash 0", &value1, {0}},
        {"third names an object that is not a curve", &value3, {0xC000, 0xC001, 0xD000}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CreateValue(*c.type, c.hashes), nullptr) << c.what;
        for (CObjectRecord* r : {curves[0], curves[1], thing}) {
            EXPECT_EQ(r->GetUserCount(), 1u) << c.what;
            EXPECT_EQ(r->GetRefCount(), 1u) << c.what;
        }
    }
}

} // namespace

}  // namespace curve_value_object_test
