// The DestructionModel displayset's shader binding: waits for the textures and material shader
// objects, binds every item of every copy once (the copies' runs overlap), picks each item's
// material shader by name hash, builds binding sets from material parameter sets with the
// "Dissolve" and "coeffs" flags, fails on an object without instance; and the category runs.

#include "engine/core/object/type_path_hash.h"
#include "engine/scene/render_object/render_state_types.h"
#include "engine/gfx/shader/shader.h"
#include "engine/render/vantor_renderer.h"
#include "engine/scene/display/destruction_model_displayset.h"
#include "engine/scene/display/displayset_catalogue.h"
#include "engine/scene/display/displayset_setup.h"
#include "engine/scene/display/parameter_binding_set.h"
#include "engine/scene/model/data/model_data.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace destruction_model_displayset_test {

constexpr std::uint32_t kDestruction = 0x3EDE08EFu;

// An object ready after `calls` set-up calls holding `value`, or without an instance.
struct ObjectDouble {
    ObjectDouble(int calls, quon::RenderValue* value, bool withInstance = true) : type("Obj", 0x5152, {}) {
        type.setupStepsPerCall = 8 / static_cast<std::uint32_t>(calls);
        holder.handle = value;
        record.typeInfo = &type;
        record.instance = withInstance ? &holder : nullptr;
    }
    ~ObjectDouble() { record.instance = nullptr; }
    test::TestType type;
    quon::impl_jxgl::CRenderStateHolder holder;
    quon::CObjectRecord record;
};

// A material parameter set in one block: the header, then the records.
struct ParamSet {
    explicit ParamSet(std::vector<jxgl::MaterialParam> params)
        : bytes(sizeof(jxgl::MaterialParamSet) + params.size() * sizeof(jxgl::MaterialParam)) {
        auto* set = reinterpret_cast<jxgl::MaterialParamSet*>(bytes.data());
        set->paramCount = static_cast<std::uint32_t>(params.size());
        std::memcpy(set->Params(), params.data(), params.size() * sizeof(jxgl::MaterialParam));
    }
    quon::RenderValue* AsEntry() { return reinterpret_cast<quon::RenderValue*>(bytes.data()); }
    std::vector<std::uint8_t> bytes;
};

const float kOne = 1.0f;
jxgl::MaterialParam Param(const char* name) { return {4, static_cast<std::uint32_t>(std::strlen(name)), 0, 1, 1, name, &kOne}; }

class DestructionModelTest : public testing::Test {
protected:
    void SetUp() override {
        quon::impl_jxgl::SetCurrentRenderer(&renderer);
        dissolve.record.nameHash = jxgl::ShaderFeatureNameHash("Dissolve");
        feature.record = &dissolve.record;
        withDissolve->featureChain = &feature;
    }
    void TearDown() override {
        for (quon::DrawItem& item : items) quon::ReleaseDrawItem(&item, &cache(), nullptr);
        for (quon::RenderValue* v : held) cache().Release(nullptr, v);
        withDissolve->Release();
        plain->Release();
        quon::impl_jxgl::SetCurrentRenderer(nullptr);
    }
    quon::CRenderResourceCache& cache() { return renderer.GetRenderResourceCache(); }
    quon::RenderValue* Programs(jxgl::CShader* program) {
        jxgl::CResource* programs[] = {program};
        quon::RenderValue* v =
            cache().Acquire(nullptr, {0, quon::RenderValueCode(quon::RenderValueShaderState, 1), programs});
        held.push_back(v);
        return v;
    }
    static quon::RenderValue* Hash(std::uint32_t h) { return reinterpret_cast<quon::RenderValue*>(std::uintptr_t{h}); }
    /// One material (hash 0xB0) with the given shader object and item 0 of it.
    quon::DestructionModelInstance OneItemOfMaterialB(quon::CObjectRecord** shaders) {
        static const std::uint32_t kHashes[] = {0xB0};
        quon::DestructionModelInstance m;
        m.materialShaderObjects = shaders;
        m.materialHashes = kHashes;
        m.materialCount = 1;
        m.items = items;
        m.itemCount = 1;
        m.categoryCounts[0] = 1;
        items[0].shader = Hash(0xB0);
        return m;
    }

    test::QuonSystemFixture fixture;
    quon::CQuonSystem* system = fixture.system.get();
    quon::impl_jxgl::CVantorRenderer renderer;
    std::vector<quon::RenderValue*> held;
    // A feature record as packages hold it: the head, no options, then the name.
    struct {
        jxgl::SShaderFeatureRecord record;
        char name[12];
    } dissolve{{0, 0, 0}, "Dissolve"};
    jxgl::ShaderFeature feature;
    jxgl::CShader* withDissolve = new jxgl::CShader("dissolving");
    jxgl::CShader* plain = new jxgl::CShader("plain");
    quon::DrawItem items[5] = {};
};

TEST_F(DestructionModelTest, EveryItemOfEveryCopyGetsItsMaterialsShaderAndSetOnce) {
    const std::uint32_t texturesWord = 5;
    quon::RenderValue* textures =
        cache().Acquire(nullptr, {0, quon::RenderValueCode(quon::RenderValueUInt, 1), &texturesWord});
    held.push_back(textures);
    ObjectDouble texturesObject(2, textures);
    ObjectDouble shaderA(1, Programs(withDissolve));
    ObjectDouble shaderB(1, Programs(plain));
    quon::CObjectRecord* shaders[] = {&shaderA.record, &shaderB.record};
    const std::uint32_t hashes[] = {0xA0, 0xB0};
    ParamSet withCoeffs({Param("coeffs"), Param("gloss")});
    ParamSet plainSet({Param("gloss")});

    quon::DestructionModelInstance m;
    m.texturesRecord = &texturesObject.record;
    m.materialShaderObjects = shaders;
    m.materialHashes = hashes;
    m.materialCount = 2;
    m.copyCount = 2;
    m.items = items;
    m.itemCount = 5;
    m.categoryCounts[0] = 2, m.categoryCounts[1] = 1, m.categoryCounts[2] = 1;
    // Copy 0 covers items 0..3, copy 1 (one c2 further) items 1..4: item 4 only by copy 1.
    const std::uint32_t itemMaterial[] = {0xB0, 0xA0, 0xB0, 0xB0, 0xA0};
    for (int i = 0; i < 5; ++i) items[i].shader = Hash(itemMaterial[i]);
    items[1].parameters = plainSet.AsEntry();
    items[2].parameters = withCoeffs.AsEntry();
    items[4].parameters = plainSet.AsEntry();

    std::uint8_t failed = 0;
    EXPECT_FALSE(quon::BindDestructionModelShaders(&m, system, nullptr, &failed)) << "textures half way";
    EXPECT_EQ(items[0].shader, Hash(0xB0)) << "nothing bound while waiting";
    ASSERT_TRUE(quon::BindDestructionModelShaders(&m, system, nullptr, &failed));
    EXPECT_EQ(failed, 0);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(items[i].textures, textures) << i;
        EXPECT_EQ(items[i].shader, quon::GetObjectValue(itemMaterial[i] == 0xA0 ? &shaderA.record : &shaderB.record)) << i;
    }
    EXPECT_EQ(items[0].parameters, nullptr);
    ASSERT_NE(items[2].parameters, nullptr);
    EXPECT_EQ(items[2].parameters->Count(), 2u + 2u);
    ASSERT_NE(items[4].parameters, nullptr) << "reached by the second copy";
    EXPECT_EQ(items[4].parameters->Count(), 1u + 2u);
    EXPECT_NE(m.flags & quon::kDestructionFlagCoeffs, 0u);
    EXPECT_NE(m.flags & quon::kDestructionFlagDissolve, 0u) << "material A's program has the feature";
}

TEST_F(DestructionModelTest, NoDissolveProgramNoCoeffsAndAnObjectWithoutInstance) {
    ObjectDouble shader(1, Programs(plain));
    quon::CObjectRecord* shaders[] = {&shader.record};
    ParamSet set({Param("gloss")});
    quon::DestructionModelInstance m = OneItemOfMaterialB(shaders);
    items[0].parameters = set.AsEntry();
    std::uint8_t failed = 0;
    ASSERT_TRUE(quon::BindDestructionModelShaders(&m, system, nullptr, &failed));
    EXPECT_EQ(m.flags, 0u);
    EXPECT_EQ(items[0].textures, nullptr);

    ObjectDouble empty(1, nullptr, false);
    shaders[0] = &empty.record;
    EXPECT_FALSE(quon::BindDestructionModelShaders(&m, system, nullptr, &failed));
    EXPECT_NE(failed, 0);
}

TEST_F(DestructionModelTest, LaterCopiesRunsPastTheItemArrayAreCut) {
    ObjectDouble shader(1, Programs(plain));
    quon::CObjectRecord* shaders[] = {&shader.record};
    quon::DestructionModelInstance m = OneItemOfMaterialB(shaders);
    quon::DrawItem only[1] = {};
    only[0].shader = Hash(0xB0);
    m.items = only;
    m.categoryCounts[2] = 1;  // one item of each copy would start one item further on
    m.copyCount = 3;
    std::uint8_t failed = 0;
    ASSERT_TRUE(quon::BindDestructionModelShaders(&m, system, nullptr, &failed));
    EXPECT_EQ(only[0].shader, quon::GetObjectValue(&shader.record));
}

TEST_F(DestructionModelTest, CategoryRunsFollowTheLowerCategoriesAndMoveByTheLastForVariants) {
    quon::DrawItem nine[9] = {};
    quon::DestructionModelInstance m;
    m.items = nine;
    m.itemCount = 9;
    m.categoryCounts[0] = 4, m.categoryCounts[1] = 3, m.categoryCounts[2] = 2;
    EXPECT_EQ(m.GetCategoryStart(2), 7u);
    const quon::DrawItem* run = nullptr;
    std::uint32_t n = 0;
    m.GetDrawItems(1, 0.0f, &run, &n);
    EXPECT_EQ(run, nine + 4);
    EXPECT_EQ(n, 3u);
    m.GetDrawItems(1, 1.0f, &run, &n);
    EXPECT_EQ(run, nine + 6);
    m.GetDrawItems(2, 1.0f, &run, &n);  // 7 + 2 + 2 passes the array
    EXPECT_EQ(run, nullptr);
    EXPECT_EQ(n, 0u);
}

TEST_F(DestructionModelTest, TheTypesSecondStepRunsTheBindingOnItsInstance) {
    ObjectDouble shader(1, Programs(plain));
    quon::CObjectRecord* shaders[] = {&shader.record};
    quon::DestructionModelInstance m = OneItemOfMaterialB(shaders);
    quon::CObjectRecord record;
    record.instance = static_cast<quon::DisplaysetInstance*>(&m);
    std::uint32_t step = 1;
    std::uint8_t failed = 0;
    quon::GetDisplaysetTypeInfo(kDestruction)->ProceedSetup(nullptr, system, &record, &step, &failed);
    EXPECT_GE(step, 2u);
    EXPECT_EQ(items[0].shader, quon::GetObjectValue(&shader.record));
    record.instance = nullptr;
}

} // namespace destruction_model_displayset_test
