// The material feature chain: where the features lie in the buffer, broadcasts that stop at
// the first failure, parameter blocks counted and kept, and what the decorator runs around
// the shader's own operations.

#include "engine/gfx/shader/chain/feature_chain.h"
#include "engine/gfx/shader/chain/shader_decorator.h"
#include "engine/gfx/shader/shader_feature_factory.h"
#include "tests/engine/gfx/shader/shader_fixture.h"

#include <new>
#include <string>

namespace feature_chain_test {

using jxgl::ShaderFeature;

/// What the test features did, in order.
std::string& Log() {
    static std::string log;
    return log;
}

/// A feature of a given instance size whose operations log their name and answer what its
/// factory says.
class CLoggingFeature : public ShaderFeature {
public:
    CLoggingFeature(char tag, bool applies, jxgl::IMemoryAllocator* blockHeap)
        : m_tag(tag), m_applies(applies), m_blockHeap(blockHeap) {}
    ~CLoggingFeature() override { Log() += std::string("~") + m_tag; }
    bool Apply(jxgl::CShader*) override {
        Log() += m_tag;
        return m_applies;
    }
    void CommitParameters(jxgl::CShader*) override { Log() += std::string("c") + m_tag; }
    jxgl::CShaderParameterTable* ParameterBlock(jxgl::IMemoryAllocator*) override;

private:
    char m_tag;
    bool m_applies;
    jxgl::IMemoryAllocator* m_blockHeap;
};

const jxgl::ParameterDescriptorEntry kBlockEntries[] = {{"fBlock", 2, jxgl::kShaderFloat, 0}};
const jxgl::ParameterDescriptor kBlock{nullptr, 0, 1, kBlockEntries};

jxgl::CShaderParameterTable* CLoggingFeature::ParameterBlock(jxgl::IMemoryAllocator*) {
    return m_blockHeap != nullptr ? jxgl::CShaderParameterTable::Create(m_blockHeap, &kBlock, 0) : nullptr;
}

/// Heap that the block-giving features take their tables from (set by the test).
jxgl::IMemoryAllocator*& BlockHeap() {
    static jxgl::IMemoryAllocator* heap = nullptr;
    return heap;
}

class CLoggingFactory final : public jxgl::ShaderFeatureFactory {
public:
    CLoggingFactory(const char* name, uint32_t size, bool applies, bool givesBlock, bool constructs = true)
        : ShaderFeatureFactory(name), m_size(size), m_applies(applies), m_givesBlock(givesBlock), m_constructs(constructs) {}
    uint32_t GetParameterCount(const jxgl::SShaderFeatureRecord*) const override { return 0; }
    uint32_t GetInstanceSize(const jxgl::SShaderFeatureRecord*) const override { return m_size; }
    ShaderFeature* Construct(void* at, const jxgl::SShaderFeatureRecord*, const jxgl::CShaderPackage*) const override {
        // A feature larger than the size its factory declares would run into the next one.
        if (!m_constructs || at == nullptr || m_size < sizeof(CLoggingFeature)) return nullptr;
        return new (at) CLoggingFeature(Name()[0], m_applies, m_givesBlock ? BlockHeap() : nullptr);
    }

private:
    uint32_t m_size;
    bool m_applies, m_givesBlock, m_constructs;
};

// Registered for the whole test program; the first letter of each name is its log tag.
const CLoggingFactory kA{"A40", 40, true, false};
const CLoggingFactory kB{"B48", 48, true, false};
const CLoggingFactory kC{"C100", 100, true, false};
const CLoggingFactory kFailing{"Fails", 48, false, false};
const CLoggingFactory kBlocky{"Tables", 48, true, true};
const CLoggingFactory kBroken{"Unbuildable", 48, true, false, false};

class FeatureChainTest : public test::ShaderTest {
protected:
    void SetUp() override {
        test::ShaderTest::SetUp();
        Log().clear();
        BlockHeap() = &heap;
    }
    /// A package (no programs) listing features of these names; `required` marks them all.
    jxgl::CShaderPackage* WithFeatures(std::initializer_list<const char*> names, uint32_t flags = 0) {
        tools::ShaderPackageDesc d;
        d.name = "PB_Features";
        d.programs[0] = {tools::SampleProgramBlob(platform::gpu::ShaderStage::Vertex)};
        d.bindingLists = {{}};
        d.variants = {{.vertex = 0}};
        for (const char* n : names) d.features.push_back({.name = n, .flags = flags, .options = {}});
        return Load(d);
    }
    alignas(16) uint8_t buffer[1024] = {};
};

TEST_F(FeatureChainTest, FeaturesLieAtSixteenByteStepsAndAttachInOrder) {
    jxgl::CShaderPackage* package = WithFeatures({"A40", "Missing", "B48", "C100"});
    ASSERT_NE(package, nullptr);
    uint32_t bytes = 0, rows = 7;
    ASSERT_TRUE(package->ComputeParameterSizes(&bytes, &rows));
    EXPECT_EQ(bytes, 48u + 48u + 112u) << "an unregistered optional feature is skipped";
    EXPECT_EQ(rows, 0u);
    ASSERT_TRUE(jxgl::BuildShaderFeatureChain(buffer, package, 0, nullptr));
    auto* first = reinterpret_cast<ShaderFeature*>(buffer);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(first->next), buffer + 48);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(first->next->next), buffer + 96);
    EXPECT_EQ(first->next->next->next, nullptr);
    EXPECT_STREQ(first->next->record->Name(), "B48");
    EXPECT_EQ(jxgl::FindFeatureInChain(first, "C100"), first->next->next);
    EXPECT_EQ(jxgl::FindFeatureInChain(first, "Missing"), nullptr);
    jxgl::DestroyFeatureChain(first);
    EXPECT_EQ(Log(), "~A~B~C");

    jxgl::CShaderPackage* required = WithFeatures({"Missing"}, jxgl::SShaderFeatureRecord::kRequired);
    ASSERT_NE(required, nullptr);
    EXPECT_FALSE(required->ComputeParameterSizes(&bytes, &rows)) << "a required feature must be registered";
    jxgl::CShaderPackage* none = WithFeatures({"Missing"});
    EXPECT_FALSE(jxgl::BuildShaderFeatureChain(buffer, none, 0, nullptr)) << "no feature built";
}

TEST_F(FeatureChainTest, ApplyStopsAtTheFirstFeatureThatFails) {
    jxgl::CShaderPackage* package = WithFeatures({"A40", "Fails", "C100"});
    ASSERT_NE(package, nullptr);
    ASSERT_TRUE(jxgl::BuildShaderFeatureChain(buffer, package, 0, nullptr));
    auto* chain = reinterpret_cast<ShaderFeature*>(buffer);
    EXPECT_FALSE(jxgl::FeatureChainApply(chain, nullptr));
    EXPECT_EQ(Log(), "AF") << "C is not asked";
    Log().clear();
    jxgl::FeatureChainCommitParameters(chain, nullptr);
    EXPECT_EQ(Log(), "cAcFcC") << "commits reach every feature";
    jxgl::DestroyFeatureChain(chain);

    jxgl::CShaderPackage* broken = WithFeatures({"A40", "Unbuildable", "C100"});
    Log().clear();
    EXPECT_FALSE(jxgl::BuildShaderFeatureChain(buffer, broken, 0, nullptr));
    jxgl::DestroyFeatureChain(reinterpret_cast<ShaderFeature*>(buffer));
    EXPECT_EQ(Log(), "~A") << "the features built before the failure stay until destroyed";
}

TEST_F(FeatureChainTest, EveryBlockIsCountedAndTheFirstFourKept) {
    jxgl::CShaderPackage* package = WithFeatures({"Tables", "Tables", "Tables", "Tables", "Tables"});
    ASSERT_NE(package, nullptr);
    ASSERT_TRUE(jxgl::BuildShaderFeatureChain(buffer, package, 0, nullptr));
    auto* chain = reinterpret_cast<ShaderFeature*>(buffer);
    jxgl::CShaderParameterTable* blocks[5] = {};
    EXPECT_EQ(jxgl::CollectFeatureResources(chain, blocks, &heap), 5u);
    EXPECT_EQ(blocks[4], nullptr) << "only four are stored";
    for (int i = 0; i < 4; ++i) blocks[i]->Release();
    jxgl::DestroyFeatureChain(chain);
    // The fifth block was counted but not kept: it is given back at once (the fixture
    // checks that nothing is left on the heap).
}

/// A shader class that logs its own commit and destruction.
class CLoggingShader : public jxgl::CShader {
public:
    ~CLoggingShader() override { Log() += "~T"; }
    bool CommitParameters() override {
        Log() += (flags & jxgl::shader_state::kCommitting) != 0 ? "T(committing)" : "T";
        return jxgl::CShader::CommitParameters();
    }
};

TEST_F(FeatureChainTest, TheDecoratorRunsTheFeaturesAroundTheClass) {
    jxgl::CShaderPackage* package = WithFeatures({"A40", "B48"});
    ASSERT_NE(package, nullptr);
    auto* shader = MakeShader<jxgl::CShaderDecorator<CLoggingShader>>(package);
    ASSERT_NE(shader, nullptr);
    // Built after Initialize for this test: the maker builds it before.
    ASSERT_TRUE(jxgl::BuildShaderFeatureChain(buffer, package, 0, nullptr));
    shader->featureChain = reinterpret_cast<ShaderFeature*>(buffer);
    Log().clear();
    shader->CommitParameters();
    EXPECT_EQ(Log(), "cAcBT(committing)") << "the features' uploads before the class's";
    EXPECT_EQ(shader->flags & jxgl::shader_state::kCommitting, 0u);
    EXPECT_EQ(shader->FindFeature("B48"), shader->featureChain->next);
    Log().clear();
    shader->flags = (shader->flags | jxgl::shader_state::kCommitting) & ~jxgl::shader_state::kResolveOnTechnique;
    ASSERT_TRUE(shader->SelectTechnique(0));
    EXPECT_EQ(Log(), "") << "inside a commit but without 0x4: no second upload";
    shader->flags |= jxgl::shader_state::kResolveOnTechnique;
    ASSERT_TRUE(shader->SelectTechnique(0));
    EXPECT_EQ(Log(), "cAcB");
    shader->flags &= ~jxgl::shader_state::kCommitting;
    EXPECT_EQ(shader->FindFeature("C100"), nullptr);
    Log().clear();
    shaders.clear();
    shader->Release();
    EXPECT_EQ(Log(), "~A~B~T") << "features first, then the class";
}

} // namespace feature_chain_test
