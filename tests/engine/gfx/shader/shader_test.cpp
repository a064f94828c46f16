// Shader objects as draw code sees them: parameter lookups over a descriptor chain (derived
// blocks win, hints tried first, wrong hints fall back), feature chains found by name, and
// the program name table.

#include "engine/gfx/shader/shader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace shader_test {

const jxgl::ParameterDescriptorEntry kBaseEntries[] = {{"mL2W", 1, 4, 0}, {"cDiff", 3, 4, 0}, {"wtDep", 2, 1, 0}};
const jxgl::ParameterDescriptorEntry kOwnEntries[] = {{"fObjHgt", 1, 1, 0}, {"wtDep", 2, 1, 0}};
const jxgl::ParameterDescriptor kBase{nullptr, 0, 3, kBaseEntries};
const jxgl::ParameterDescriptor kOwn{&kBase, 3, 2, kOwnEntries};

TEST(ShaderParameterDescriptor, RowsRunParentFirstAndTheDerivedBlockWins) {
    EXPECT_EQ(jxgl::FindShaderParameterSlot(&kOwn, "cDiff"), 1 | (1 << 8));
    EXPECT_EQ(jxgl::FindShaderParameterSlot(&kOwn, "fObjHgt"), 3);
    EXPECT_EQ(jxgl::FindShaderParameterSlot(&kOwn, "wtDep"), 4 | (1 << 8));  // not the base's row 2
    EXPECT_EQ(jxgl::FindShaderParameterIndex(&kOwn, "wtDep"), 4);
    EXPECT_EQ(jxgl::FindShaderParameterSlot(&kOwn, "absent"), -1);
    EXPECT_EQ(jxgl::FindShaderParameterSlot(nullptr, "wtDep"), -1);
}

TEST(ShaderParameterDescriptor, HintsAreTriedFirstAndWrongHintsFallBack) {
    struct Case {
        std::uint32_t hint;
        const char* name;
        std::int32_t expected;
    };
    const Case cases[] = {
        {2, "wtDep", 2 | (2 << 8)},          // the hinted row names it: the base's own row
        {1 << 8, "wtDep", 4 | (1 << 8)},     // the hinted index, last block first
        {0x3F, "wtDep", 4 | (1 << 8)},       // a row past every block: full search
        {0, "fObjHgt", 3},                   // wrong row and index 0 of the own block
        {200, "absent", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jxgl::FindShaderParameterByHint(&kOwn, c.hint, c.name), c.expected) << c.hint << " " << c.name;
    }
}

/// A feature over a record of its own: {hash, flags, no options} and the name.
class NamedFeature : public jxgl::ShaderFeature {
public:
    explicit NamedFeature(const char* name, uint32_t hash = 0) {
        m_bytes.resize(12 + std::strlen(name) + 1);
        const uint32_t head[3] = {hash != 0 ? hash : jxgl::ShaderFeatureNameHash(name), 0, 0};
        std::memcpy(m_bytes.data(), head, 12);
        std::memcpy(m_bytes.data() + 12, name, std::strlen(name) + 1);
        record = reinterpret_cast<const jxgl::SShaderFeatureRecord*>(m_bytes.data());
    }

private:
    std::vector<uint8_t> m_bytes;
};

TEST(ShaderFeatureChain, FindsTheFirstFeatureOfAName) {
    NamedFeature dissolve("Dissolve"), billboard("Billboard"), second("Dissolve");
    dissolve.next = &billboard;
    billboard.next = &second;
    EXPECT_EQ(jxgl::FindFeatureInChain(&dissolve, "Dissolve"), &dissolve);
    EXPECT_EQ(jxgl::FindFeatureInChain(&dissolve, "Billboard"), &billboard);
    EXPECT_EQ(jxgl::FindFeatureInChain(&dissolve, "Weathering"), nullptr);
    EXPECT_EQ(jxgl::FindFeatureInChain(nullptr, "Dissolve"), nullptr);
    // The hash finds the candidate; the name decides.
    NamedFeature impostor("Impostor", jxgl::ShaderFeatureNameHash("Weathering"));
    second.next = &impostor;
    EXPECT_EQ(jxgl::FindFeatureInChain(&dissolve, "Weathering"), nullptr);
    EXPECT_EQ(jxgl::FindFeatureInChain(&dissolve, "Impostor"), nullptr) << "its record claims another hash";
    // The hash takes bytes as signed values.
    EXPECT_EQ(jxgl::ShaderFeatureNameHash("ab"), 97u * 27u + 98u);
    EXPECT_EQ(jxgl::ShaderFeatureNameHash("\xff"), 0xFFFFFFFFu);

    auto* shader = new jxgl::CShader("PB2TREE2_Leaf");
    shader->featureChain = &dissolve;
    shader->nameTable = {"Instancing2"};
    shader->optionFlags = 1u << 13;
    EXPECT_EQ(shader->FindFeature("Billboard"), &billboard);
    EXPECT_TRUE(shader->HasName("Instancing2"));
    EXPECT_FALSE(shader->HasName("Instancing"));
    EXPECT_TRUE(shader->HasOptionFlag(13));
    EXPECT_FALSE(shader->HasOptionFlag(40));
    EXPECT_STREQ(shader->GetName(), "PB2TREE2_Leaf");
    EXPECT_EQ(shader->Release(), 0);
}

} // namespace shader_test
