// G1MX model sets through their resource type on builder-written files: the bare "0000"
// count, the later form's buffer and count blocks, prefixes of 20 and 600 bytes, refused
// magics, counts and failing models with everything given back, and the split-off of leading
// models clamped to the count.

#include "engine/scene/resource/engine_resource_types.h"
#include "engine/scene/resource/model_set.h"

#include "engine/core/resource/resource_load_request.h"
#include "engine/core/system/quon_system.h"
#include "engine/gfx/graphics_device.h"
#include "engine/scene/model/model_data.h"
#include "tests/engine/scene/model/model_test_support.h"
#include "tools/model_set_writer.h"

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
    }
    void TearDown() override {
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
};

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
