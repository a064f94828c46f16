// NoiseParameter and FontsetWriterParameter: defaults, supplied and mistyped values, and a
// shader name that names no object.

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/scene/render_object/parameter_types.h"
#include "engine/scene/render_object/render_object_types.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace parameter_types_test {

namespace ij = quon::impl_jxgl;

quon::PropertyValue ParamValue(uint32_t typeCode, const char* name, const void* data) {
    quon::PropertyValue v;
    v.typeCode = typeCode;
    v.nameHash = quon::TypePathHash(name);
    v.name = name;
    v.data = data;
    return v;
}

class ParameterObjects : public testing::Test {
protected:
    void SetUp() override {
        fixture.Register({&fixture.root, &fixture.object, &render, ij::GetNoiseParameterObjectTypeInfo(),
                          ij::GetFontsetWriterParameterObjectTypeInfo()});
    }
    quon::CObjectRecord* Create(quon::IObjectTypeInfo* type, std::vector<quon::PropertyValue> values) {
        const quon::PropertyValueList list{static_cast<uint32_t>(values.size()), values.data()};
        return fixture.system->CreateObject(nullptr, type, &list, 0);
    }
    test::TestType render{"Render", ij::kRenderFolderHash, {quon::kObjectTypeHash}};
    test::QuonSystemFixture fixture;
};

TEST_F(ParameterObjects, NoiseBlocksTakeTheirDefaultsAndValues) {
    const float offset[4] = {1, 2, 3, 4};
    const uint32_t octave = 3, missing = 0x12345678;
    const float wrongScale[2] = {9.0f, 9.0f};
    quon::CObjectRecord* plain = Create(ij::GetNoiseParameterObjectTypeInfo(), {});
    quon::CObjectRecord* set = Create(ij::GetNoiseParameterObjectTypeInfo(),
                                      {ParamValue(0x5000001, "Octave", &octave), ParamValue(0x8000004, "NoiseOffset", offset),
                                       ParamValue(0x8000002, "NoiseScale", wrongScale),
                                       ParamValue(0x5000001, "NoiseShaderObjectNameHash", &missing)});
    ASSERT_TRUE(plain && set && plain->instance && set->instance);
    const auto* a = static_cast<ij::CNoiseParameterObject*>(plain->instance);
    EXPECT_EQ(a->block.octave, 8u);
    EXPECT_EQ(a->block.persistence, 0.5f);
    EXPECT_EQ(a->block.noiseScale, 1.5f);
    const auto* b = static_cast<ij::CNoiseParameterObject*>(set->instance);
    EXPECT_EQ(b->block.octave, 3u);
    EXPECT_EQ(b->block.offset[3], 4.0f);
    EXPECT_EQ(b->block.noiseScale, 1.5f);  // given as two floats: not taken
    EXPECT_EQ(b->shader, nullptr);         // the name names no object
    EXPECT_TRUE(set->IsReady());
    plain->Release(nullptr, fixture.system.get());
    set->Release(nullptr, fixture.system.get());
}

TEST_F(ParameterObjects, FontsetWritersKeepTheirCharacterLimit) {
    const uint32_t limit = 512;
    quon::CObjectRecord* writer =
        Create(ij::GetFontsetWriterParameterObjectTypeInfo(), {ParamValue(0x5000001, "MaxPrintCharNum", &limit)});
    ASSERT_TRUE(writer && writer->instance);
    EXPECT_EQ(static_cast<ij::CFontsetWriterParameterObject*>(writer->instance)->maxPrintCharNum, 512u);
    writer->Release(nullptr, fixture.system.get());
}

} // namespace parameter_types_test
