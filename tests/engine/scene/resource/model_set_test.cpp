// G1MX model sets through their resource type on builder-written files: the bare "0000"
// count, the later form's buffer and count blocks, prefixes of 20 and 600 bytes, refused
// magics, counts and failing models with everything given back, the draw tables (F slots per
// model, triples per group and model, draws past F left out) with their cache references, and
// the split-off of leading models clamped to the count.

#include "engine/scene/resource/engine_resource_types.h"
#include "engine/scene/resource/model_set.h"

#include "engine/core/resource/resource_load_request.h"
#include "engine/render/render_resource_cache.h"
#include "engine/core/system/quon_system.h"
#include "engine/gfx/graphics_device.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/scene/model/data/model_load_callbacks.h"
#include "tests/engine/scene/model/g1m/model_test_support.h"
#include "tools/model/model_set_writer.h"

#include <gtest/gtest.h>

#include <memory>

namespace model_set_test {

class ModelSets : public model_test::ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        quon::SQuonSystemSetup setup;
        setup.mainAllocator = &services.Allocator();
        setup.secondAllocator = &services.Allocator();
        setup.objectCapacity = 16;
        system = std::make_unique<quon::CQuonSystem>(setup);
        jxgl::SetGraphicsDevice(device);
        cache = std::make_unique<quon::CRenderResourceCache>(&services.Allocator());
        quon::SetModelSetRenderCacheOverride(cache.get());
    }
    void TearDown() override {
        quon::SetModelSetRenderCacheOverride(nullptr);
        cache.reset();
        jxgl::SetGraphicsDevice(nullptr);
        system->Shutdown();
        system.reset();
        ModelTest::TearDown();
    }
    quon::CEngineResourceTypeInfo* Type() {
        return quon::GetEngineResourceTypeInfo(quon::ResourceKindHash(*quon::FindResourceKind("G1MXFile")));
    }
    quon::SModelSetObject* Load(const std::vector<std::uint8_t>& bytes) {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
        quon::SResourceLoadRequest request;
        request.system = system.get();
        request.unpackedSize = bytes.size();
        return static_cast<quon::SModelSetObject*>(Type()->Load(&request, &stream));
    }
    void Release(quon::SModelSetObject* set) {
        quon::SResourceLoadRequest request;
        request.system = system.get();
        Type()->Release(&request, set);
    }
    std::unique_ptr<quon::CQuonSystem> system;
    std::unique_ptr<quon::CRenderResourceCache> cache;
};

/// FullModel with a second list-0 group whose one mesh draws `lodDraws` times.
tools::G1MModel TwoGroupModel(std::uint32_t lodDraws) {
    tools::G1MModel model = model_test::FullModel();
    tools::G1MMeshGroup lod = model.geometry->meshGroups[0];
    lod.meshes = {{"lod", 0, 0, 0, 0, std::vector<std::uint32_t>(lodDraws, 2)}};
    lod.meshCountA = 1;
    model.geometry->meshGroups.insert(model.geometry->meshGroups.begin() + 1, lod);
    return model;
}

std::uint32_t PieceId(const quon::DrawItem& record) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(record.shader));
}

TEST_F(ModelSets, EveryFormAndPrefixLoadsItsModels) {
    const std::vector<std::uint8_t> model = tools::WriteG1M(model_test::FullModel());
    struct Case {
        std::uint32_t version;
        std::int64_t prefix;
        std::uint32_t models;
    };
    const Mark mark = Now();
    for (const Case& c : {Case{0, -1, 1}, Case{0, 20, 2}, Case{1, 600, 2}, Case{1, -1, 3}}) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.prefix << " " << c.models);
        quon::SModelSetObject* set = Load(tools::BuildModelSet(std::vector<std::vector<std::uint8_t>>(c.models, model), c.version, c.prefix));
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->modelCount, static_cast<std::int32_t>(c.models));
        for (std::uint32_t m = 0; m < c.models; ++m) EXPECT_NE(set->models[m], nullptr);
        if (c.prefix >= 0) {
            ASSERT_NE(set->textArea, nullptr);
            EXPECT_EQ(set->textArea[0], '\0');
        } else {
            EXPECT_EQ(set->textArea, nullptr);
        }
        Release(set);
    }
    ExpectBackTo(mark, "the sets gave everything back");
}

TEST_F(ModelSets, DamagedSetsLoadNothing) {
    const std::vector<std::uint8_t> model = tools::WriteG1M(model_test::FullModel());
    const Mark mark = Now();
    std::vector<std::uint8_t> wrongMagic = tools::BuildModelSet({model});
    wrongMagic[0] = 'Y';
    std::vector<std::uint8_t> wrongCountBlock = tools::BuildModelSet({model}, 1);
    wrongCountBlock[16 + 20] = 'Y';
    std::vector<std::uint8_t> cutSecond = tools::BuildModelSet({model, model});
    cutSecond.resize(cutSecond.size() - model.size() / 2);
    for (const auto& bytes : {wrongMagic, wrongCountBlock, tools::BuildModelSet({}), cutSecond}) EXPECT_EQ(Load(bytes), nullptr);
    const std::vector<std::uint8_t> whole = tools::BuildModelSet({model}, 1, 20);
    for (std::size_t cut : {std::size_t{4}, std::size_t{12}, std::size_t{30}, std::size_t{60}, std::size_t{90}}) {
        EXPECT_EQ(Load(std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut))), nullptr) << cut;
    }
    ExpectBackTo(mark, "a failing model releases the models read before it");
}

TEST_F(ModelSets, DrawTablesGiveEachModelItsSlotsAndTriples) {
    const Mark mark = Now();
    // Model 0 draws 5 + 1 times from its list-0 groups, model 1 5 + 2 times: F = 7.
    quon::SModelSetObject* set = Load(tools::BuildModelSet({tools::WriteG1M(TwoGroupModel(1)), tools::WriteG1M(TwoGroupModel(2))}));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->groupCount, 2u);
    EXPECT_EQ(set->drawSlotsPerModel, 7u);
    EXPECT_EQ(set->pieceIdCount, 4u) << "body, sixteen_chars_ab, tail, lod";
    const std::uint32_t lod = jxgl::HashModelName("lod", 33);
    // Triples at 3 x (g x N + m).
    const std::uint32_t expected[4][3] = {{4, 1, 0}, {4, 1, 0}, {1, 0, 0}, {2, 0, 0}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        for (std::uint32_t k = 0; k < 3; ++k) EXPECT_EQ(set->groupTriples[3 * i + k], expected[i][k]) << i << " " << k;
    }
    for (std::uint32_t k = 0; k < 6; ++k) EXPECT_EQ(set->firstModelTriples[k], (k == 0 ? 4u : k == 1 || k == 3 ? 1u : 0u)) << k;
    // Model 0's lod draw is its slot 5, slot 6 stays empty; model 1's lod draws are slots 12, 13.
    EXPECT_EQ(PieceId(set->drawRecords[5]), lod);
    EXPECT_EQ(set->drawRecords[6].drawRange, nullptr);
    EXPECT_EQ(PieceId(set->drawRecords[6]), 0u);
    EXPECT_EQ(PieceId(set->drawRecords[12]), lod);
    EXPECT_EQ(PieceId(set->drawRecords[13]), lod);
    EXPECT_NE(set->drawRecords[13].indexBuffer, nullptr);
    EXPECT_EQ(static_cast<const std::uint8_t*>(set->drawRecords[0].material->data)[64], 0) << "model sets draw with alpha reference 0";
    // Splitting off model 0 gives back its records and moves model 1's down.
    const std::uint32_t before = cache->EntryCount();
    ASSERT_TRUE(quon::SplitOffLeadingModels(set, &services.Allocator(), 1));
    EXPECT_EQ(PieceId(set->drawRecords[5]), lod);
    EXPECT_EQ(PieceId(set->drawRecords[6]), lod);
    EXPECT_EQ(set->drawRecords[7].indexBuffer, nullptr);
    EXPECT_EQ(set->groupTriples[3 * 2], 2u) << "group 1 of the remaining model";
    EXPECT_LE(cache->EntryCount(), before);
    Release(set);
    EXPECT_EQ(cache->EntryCount(), 0u);
    ExpectBackTo(mark);
}

TEST_F(ModelSets, DrawsPastTheSlotsOfAModelAreLeftOut) {
    tools::G1MModel model = model_test::FullModel();
    model.geometry->meshGroups[1].meshes[1].submeshes = {0, 1};  // two more draws in list 1
    quon::SModelSetObject* set = Load(tools::BuildModelSet({tools::WriteG1M(model)}));
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->drawSlotsPerModel, 5u) << "F counts the list-0 draws";
    EXPECT_EQ(set->groupTriples[0], 4u);
    EXPECT_EQ(set->groupTriples[1], 1u);
    EXPECT_EQ(set->groupTriples[2], 0u) << "no room left for the list-1 draws";
    Release(set);
    EXPECT_EQ(cache->EntryCount(), 0u);
}

TEST_F(ModelSets, SplittingOffMoreModelsThanTheSetHoldsTakesThemAll) {
    const std::vector<std::uint8_t> model = tools::WriteG1M(model_test::FullModel());
    const Mark mark = Now();
    quon::SModelSetObject* set = Load(tools::BuildModelSet({model, model, model}));
    ASSERT_NE(set, nullptr);
    jxgl::CModelData* third = set->models[2];
    EXPECT_TRUE(quon::SplitOffLeadingModels(set, &services.Allocator(), -1));
    EXPECT_EQ(set->splitOffCount, 0) << "a negative count changes nothing";
    EXPECT_TRUE(quon::SplitOffLeadingModels(set, &services.Allocator(), 2));
    EXPECT_EQ(set->modelCount, 1);
    EXPECT_EQ(set->models[0], third);
    EXPECT_EQ(set->models[1], nullptr);
    EXPECT_TRUE(quon::SplitOffLeadingModels(set, &services.Allocator(), 1));
    EXPECT_EQ(set->splitOffCount, 2) << "a set splits once";
    Release(set);

    set = Load(tools::BuildModelSet({model, model}));
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(quon::SplitOffLeadingModels(set, &services.Allocator(), 5));
    EXPECT_EQ(set->splitOffCount, 2) << "clamped to the count";
    EXPECT_EQ(set->modelCount, 0);
    Release(set);
    ExpectBackTo(mark, "split-off models are released with the set");
}

} // namespace model_set_test
