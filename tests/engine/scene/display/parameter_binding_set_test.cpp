// Shader parameter binding sets: the program count taken from the shader value (at most 26,
// none for a value without elements), the slot table laid out program-major with -1 where a
// program lacks a parameter, the name hashes, values shared through the cache, a record that
// is no plain value, and the fixed lists of the displaysets.

#include "engine/core/object/type_path_hash.h"
#include "engine/gfx/shader/shader.h"
#include "engine/render/render_resource_cache.h"
#include "engine/scene/display/draw_item.h"
#include "engine/scene/display/parameter_binding_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace parameter_binding_set_test {

const jxgl::ParameterDescriptorEntry kRiverEntries[] = {{"a", 1, 4, 0}, {"wtRfIdx", 2, 4, 0}, {"x", 2, 4, 0},
                                                        {"wtDep", 2, 1, 0}};
// "wtDep" at row 13: twelve rows inherited, own index 1.
const jxgl::ParameterDescriptor kRiverBase{nullptr, 0, 3, kRiverEntries};
const jxgl::ParameterDescriptorEntry kDepthEntries[] = {{"pad", 2, 1, 0}, {"wtDep", 2, 1, 0}};
const jxgl::ParameterDescriptor kRiverOwn{nullptr, 12, 2, kDepthEntries};

class BindingSetTest : public testing::Test {
protected:
    ~BindingSetTest() override {
        for (quon::RenderValue* v : held) cache.Release(nullptr, v);
        for (jxgl::CShader* s : shaders) s->Release();
    }
    jxgl::CShader* Shader(const jxgl::ParameterDescriptor* parameters) {
        auto* shader = new jxgl::CShader("s");
        shader->parameters = parameters;
        shaders.push_back(shader);
        return shader;
    }
    /// A program array value over `programs` (null entries stay empty).
    quon::RenderValue* ShaderValue(std::vector<jxgl::CResource*> programs) {
        const quon::RenderValue request{0, quon::RenderValueCode(quon::RenderValueShaderState,
                                                                 static_cast<std::uint32_t>(programs.size())),
                                        programs.data()};
        quon::RenderValue* value = cache.Acquire(nullptr, request);
        held.push_back(value);
        return value;
    }
    quon::RenderValue* Build(const quon::RenderValue* shader, std::span<const jxgl::MaterialParam> list) {
        quon::RenderValue* set =
            quon::BuildParameterBindingSet(&cache, nullptr, shader, list.data(), static_cast<std::uint32_t>(list.size()));
        if (set != nullptr) held.push_back(set);
        return set;
    }
    static const std::int32_t* Ints(const quon::RenderValue* set, std::uint32_t member) {
        return static_cast<const std::int32_t*>(set->PointerAt<quon::RenderValue>(member)->data);
    }
    static std::uint32_t Code(const quon::RenderValue* set, std::uint32_t member) {
        return set->PointerAt<quon::RenderValue>(member)->Identity();
    }

    quon::CRenderResourceCache cache;
    std::vector<quon::RenderValue*> held;
    std::vector<jxgl::CShader*> shaders;
};

TEST_F(BindingSetTest, OnlyTheProgramThatHasAParameterGetsItsSlot) {
    // Two programs; only the second has "wtDep", at row 13 (hinted 13).
    quon::RenderValue* shader = ShaderValue({Shader(&kRiverBase), Shader(&kRiverOwn)});
    quon::RenderValue* set = Build(shader, quon::StreamWaterRiverParameters());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Identity(), quon::RenderValueCode(quon::RenderValueList, 6));
    EXPECT_EQ(Code(set, 0), quon::RenderValueCode(quon::RenderValueInt, 8));
    const std::int32_t* slots = Ints(set, 0);
    EXPECT_EQ(slots[0], 1 | (1 << 8));      // program 0, "wtRfIdx" (hint 12 misses, full search)
    EXPECT_EQ(slots[1], -1);                // program 0 lacks "wtDep"
    EXPECT_EQ(slots[4 + 1], 13 | (1 << 8)); // program 1 has it at row 13
    EXPECT_EQ(slots[4 + 0], -1);
    const std::int32_t* hashes = Ints(set, 1);
    EXPECT_EQ(static_cast<std::uint32_t>(hashes[1]), quon::TypePathHash("wtDep"));
    const quon::RenderValue* depth = set->PointerAt<quon::RenderValue>(3);
    EXPECT_EQ(depth->Identity(), quon::RenderValueCode(quon::RenderValueFloat, 1));
    EXPECT_EQ(*static_cast<const float*>(depth->data), 500.0f);
    const quon::RenderValue* speed = set->PointerAt<quon::RenderValue>(5);
    EXPECT_EQ(static_cast<const float*>(speed->data)[1], -2.0f);
}

TEST_F(BindingSetTest, ProgramCountIsCappedAndEmptyShadersGetNoSlots) {
    std::vector<jxgl::CResource*> thirty(30, Shader(&kRiverOwn));
    quon::RenderValue* many = ShaderValue(thirty);  // code 0x1E10
    quon::RenderValue* set = Build(many, quon::StreamWaterRiverParameters());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Code(set, 0), quon::RenderValueCode(quon::RenderValueInt, 4 * 26));
    EXPECT_EQ(Ints(set, 0)[25 * 4 + 1], 13 | (1 << 8));

    // No elements (code 0x0010), no shader at all, and a value of another kind: no programs.
    const quon::RenderValue empty{0, quon::RenderValueCode(quon::RenderValueShaderState, 0), nullptr};
    const std::uint32_t word = 7;
    const quon::RenderValue other{0, quon::RenderValueCode(quon::RenderValueUInt, 1), &word};
    for (const quon::RenderValue* shader : {&empty, static_cast<const quon::RenderValue*>(nullptr), &other}) {
        quon::RenderValue* none = Build(shader, quon::ProjectionMapPlaneParameters());
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(Code(none, 0), quon::RenderValueCode(quon::RenderValueInt, 0));
        EXPECT_EQ(none->Count(), 5u + 2u);
    }
}

TEST_F(BindingSetTest, EqualSetsAreOneSharedValue) {
    quon::RenderValue* shader = ShaderValue({Shader(&kRiverOwn)});
    quon::DrawItem first{}, second{};
    ASSERT_TRUE(quon::BuildStreamWaterRiverParameters(&cache, nullptr, &first, shader));
    ASSERT_TRUE(quon::BuildStreamWaterRiverParameters(&cache, nullptr, &second, shader));
    EXPECT_EQ(first.shader, shader);
    EXPECT_EQ(first.parameters, second.parameters);
    EXPECT_EQ(first.parameters->refCount, 2u);
    // Building again replaces the item's set without leaking the old reference.
    ASSERT_TRUE(quon::BuildStreamWaterRiverParameters(&cache, nullptr, &second, shader));
    EXPECT_EQ(first.parameters->refCount, 2u);
    quon::ReleaseDrawItem(&first, &cache, nullptr);
    quon::ReleaseDrawItem(&second, &cache, nullptr);
    EXPECT_EQ(cache.EntryCount(), 1u);  // only the shader value: the set and its members retired
}

TEST_F(BindingSetTest, RecordsThatAreNoPlainValueLeaveTheirMemberEmpty) {
    const std::uint64_t pointerLike = 0x1234;
    const float one = 1.0f;
    const jxgl::MaterialParam records[] = {
        {8, 4, 0, 13, 1, "ref", &pointerLike},  // a reference kind: never interned from file data
        {2, 4, 0, 1, 1, "cut", &one},           // 2 bytes for a 4-byte float
        {4, 0, 0, 1, 1, nullptr, &one},         // no name: the hash of ""
    };
    quon::RenderValue* set = Build(ShaderValue({Shader(&kRiverOwn)}), records);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->PointerAt<quon::RenderValue>(2), nullptr);
    EXPECT_EQ(set->PointerAt<quon::RenderValue>(3), nullptr);
    ASSERT_NE(set->PointerAt<quon::RenderValue>(4), nullptr);
    EXPECT_EQ(static_cast<std::uint32_t>(Ints(set, 1)[2]), quon::TypePathHash(""));
}

TEST(FixedParameterLists, HoldTheirRecordsInOrder) {
    const auto quad = quon::QuadrangleExParameters();
    ASSERT_EQ(quad.size(), 37u);
    EXPECT_STREQ(quad[24].name, "Region");
    const std::uint32_t region[4] = {0, 0, 50, 50};
    EXPECT_EQ(std::memcmp(quad[24].value, region, 16), 0);
    EXPECT_EQ(quad[26].valueCount, 3u);
    EXPECT_EQ(quad[26].valueBytes, 12u);
    EXPECT_EQ(quad[36].tag >> 16, 33u);
    const auto shape = quon::ScreenLayoutFreeShapeParameters();
    ASSERT_EQ(shape.size(), 10u);
    EXPECT_STREQ(shape[7].name, "SaturationScale");
    EXPECT_STREQ(shape[8].name, "Gamma");
    EXPECT_EQ(shape[8].tag >> 16, 11u);
    const auto plane = quon::ProjectionMapPlaneParameters();
    ASSERT_EQ(plane.size(), 5u);
    EXPECT_EQ(plane[0].valueBytes, 132u);
    EXPECT_EQ(quon::TypePathHash(plane[0].name), quon::kCoeffsParameterHash);
    EXPECT_EQ(quon::StreamWaterRiverParameters()[2].valueBytes, 12u);
}

} // namespace parameter_binding_set_test
