// The type catalogue as data: hashes, block sizes, counts, forms and order.

#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/object/type_path_hash.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace type_catalogue_test {

namespace {

using quon::STypeCatalogueStep;

// Rows whose hash is a number that data and other code already use, not the path's hash.
const std::map<std::string, std::uint32_t> kQuotedHashes = {
    {"TypeInfo::Object::Render::State::3D::StudioJxidFilePathBasedTextures", 0x7C39222Bu},
};

TEST(TypeCatalogue, EveryRowHashesItsPathOrCarriesItsQuotedValue) {
    std::set<std::string> quotedSeen;
    for (const STypeCatalogueStep& step : quon::TypeCatalogue()) {
        if (step.kind == quon::E_StepShaderKinds) continue;
        auto quoted = kQuotedHashes.find(step.path);
        if (quoted != kQuotedHashes.end()) {
            EXPECT_EQ(step.hash, quoted->second) << step.path;
            EXPECT_NE(step.hash, quon::TypePathHash(step.path)) << step.path << " needs no quoted value";
            quotedSeen.insert(step.path);
        } else {
            EXPECT_EQ(step.hash, quon::TypePathHash(step.path)) << step.path;
        }
    }
    EXPECT_EQ(quotedSeen.size(), kQuotedHashes.size());
    for (const quon::SShaderKindEntry& kind : quon::ShaderKinds()) {
        EXPECT_EQ(kind.hash, quon::TypePathHash(kind.path)) << kind.path;
    }
}

TEST(TypeCatalogue, KnownPathsHaveTheirKnownHashes) {
    const std::pair<std::uint32_t, const char*> kCases[] = {
        {0xEAA73D68u, "TypeInfo"},
        {0x286AD296u, "TypeInfo::Resource"},
        {0x6EDDB107u, "TypeInfo::Object"},
        {0x8BAFD56Fu, "TypeInfo::TaskNode"},
        {0x25CB51C0u, "TypeInfo::RenderNode"},
        {0x0A0F16BAu, "TypeInfo::Object::Param"},
        {0x059ADFF2u, "TypeInfo::Object::Script"},
        {0xF0A9BF72u, "TypeInfo::Object::Script::HostFunction"},
        {0x3390F7D7u, "TypeInfo::Object::3D::Placeable"},
        {0x6FF0B438u, "TypeInfo::Object::3D::Placeable::Chain"},
        {0xC4B9B28Du, "TypeInfo::Object::3D::Placeable::Model::WorldPQ"},
        {0xE736B039u, "TypeInfo::Object::3D::Placeable::Effect::WorldPQ"},
        {0xD7806262u, "TypeInfo::Object::Animation::Data::Model"},
        {0xADC31EB6u, "TypeInfo::Object::Render::State::3D::Shader"},
        {0xB902302Du, "TypeInfo::Object::3D::Placeable::SCL::PlaceableTexture"},
        {0x60985F9Eu, "TypeInfo::Object::System::RenderGraph"},
    };
    for (const auto& [hash, path] : kCases) {
        const STypeCatalogueStep* step = quon::FindCatalogueStep(hash);
        ASSERT_NE(step, nullptr) << path;
        EXPECT_STREQ(step->path, path);
    }
    // Two shader kinds whose hashes the shader registry's data uses.
    ASSERT_NE(quon::FindShaderKind(0x840460B9u), nullptr);
    EXPECT_STREQ(quon::FindShaderKind(0x840460B9u)->Name(), "Standard");
    ASSERT_NE(quon::FindShaderKind(0x2A3145EBu), nullptr);
    EXPECT_STREQ(quon::FindShaderKind(0x2A3145EBu)->Name(), "BlendMap");
    EXPECT_EQ(quon::FindCatalogueStep(0x12345678u), nullptr);
}

TEST(TypeCatalogue, BlocksHoldTheirStepsInOrder) {
    const std::uint32_t kBlockSizes[quon::kTypeCatalogueBlockCount] = {
        9, 7, 4, 8, 56, 1, 11, 74, 193, 6, 26, 24, 35, 5, 11, 7, 30, 4, 14, 32, 71, 2, 612, 27, 6, 1};
    std::uint32_t sizes[quon::kTypeCatalogueBlockCount + 1] = {};
    std::uint32_t previous = 1;
    for (const STypeCatalogueStep& step : quon::TypeCatalogue()) {
        ASSERT_GE(step.block, previous) << step.path;
        ASSERT_LE(step.block, quon::kTypeCatalogueBlockCount);
        previous = step.block;
        ++sizes[step.block];
    }
    for (std::uint32_t b = 0; b < quon::kTypeCatalogueBlockCount; ++b) EXPECT_EQ(sizes[b + 1], kBlockSizes[b]) << b + 1;
    EXPECT_EQ(quon::TypeCatalogue().size(), 1276u);
    EXPECT_EQ(quon::ShaderKinds().size(), 128u);
    EXPECT_EQ(quon::kTypeCatalogueTypeInfoCount, 1403u);
}

TEST(TypeCatalogue, OrderKeepsParentsAfterSomeOfTheirMembers) {
    const auto steps = quon::TypeCatalogue();
    auto position = [&](std::string_view path) {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (path == steps[i].path) return i;
        }
        return steps.size();
    };
    EXPECT_EQ(position("TypeInfo"), 0u);
    // Registration does not look parents up: bind tables precede their folder.
    EXPECT_LT(position("TypeInfo::Resource::JXGL::OIDBindTableCSVFile"), position("TypeInfo::Resource::JXGL"));
    EXPECT_LT(position("TypeInfo::Object::Render::Texture::IES"), position("TypeInfo::Object::Render::Texture"));
    EXPECT_LT(position("TypeInfo::Object::Animation::Data::Model::G1A::VantorFilePathBased"),
              position("TypeInfo::Object::Animation::Data::Model::G1A"));
    EXPECT_EQ(steps.back().kind, quon::E_StepShaderKinds);
    EXPECT_STREQ(steps[steps.size() - 2].path, "TypeInfo::Object::3D::View::CommonViewSetting");
    EXPECT_STREQ(quon::ShaderKinds().front().Name(), "Standard");
    EXPECT_STREQ(quon::ShaderKinds().back().Name(), "WriteDepthSsss");
}

TEST(TypeCatalogue, CountsOfFoldersScriptTypesAndForms) {
    std::map<quon::ETypeInfoForm, int> ownForms;
    int ownFolders = 0, scriptFolders = 0, hostFunctions = 0, scriptTypes = 0;
    for (const STypeCatalogueStep& step : quon::TypeCatalogue()) {
        const bool script = step.block == 23 || step.block == 25 || step.block == 26;
        if (!script) ++ownForms[step.form];
        if (step.kind == quon::E_StepFolder) ++(script ? scriptFolders : ownFolders);
        if (step.kind == quon::E_StepScriptType) {
            ++(std::string_view(step.path).starts_with("TypeInfo::Object::Script::HostFunction::") ? hostFunctions
                                                                                                 : scriptTypes);
        }
    }
    EXPECT_EQ(ownFolders, 105);
    EXPECT_EQ(scriptFolders, 4);  // Enum, Struct, Intrinsic, Timeline
    EXPECT_EQ(hostFunctions, 578);
    EXPECT_EQ(scriptTypes, 19 + 5 + 10);
    EXPECT_EQ(ownForms[quon::E_FormNamed], 169);
    EXPECT_EQ(ownForms[quon::E_FormTableOnly], 29);
    EXPECT_EQ(ownForms[quon::E_FormConstructed], 459);
}

TEST(TypeCatalogue, HashesAreUniqueAndEveryParentIsCatalogued) {
    std::set<std::uint32_t> hashes;
    for (const STypeCatalogueStep& step : quon::TypeCatalogue()) {
        if (step.kind == quon::E_StepShaderKinds) continue;
        EXPECT_TRUE(hashes.insert(step.hash).second) << step.path;
        EXPECT_EQ(quon::FindCatalogueStep(step.hash), &step);
        if (step.hash == quon::kRootTypeHash) {
            EXPECT_EQ(step.ParentCount(), 0u);
            continue;
        }
        EXPECT_GE(step.ParentCount(), 1u) << step.path;
        for (std::uint32_t parent : step.parents) {
            if (parent != 0) {
                EXPECT_NE(quon::FindCatalogueStep(parent), nullptr) << step.path;
            }
        }
    }
    for (const quon::SShaderKindEntry& kind : quon::ShaderKinds()) EXPECT_TRUE(hashes.insert(kind.hash).second);
}

TEST(TypeCatalogue, OptionDependentAndArgumentSteps) {
    std::map<std::string, quon::ETypeStepKind> options;
    std::map<std::string, quon::EStepArgument> arguments;
    for (const STypeCatalogueStep& step : quon::TypeCatalogue()) {
        if (step.kind == quon::E_StepModelData || step.kind == quon::E_StepStaticScreenLayout ||
            step.kind == quon::E_StepPostEffectApply) {
            options[step.path] = step.kind;
        }
        if (step.argument != quon::E_ArgNone) arguments[step.path] = step.argument;
    }
    const std::map<std::string, quon::ETypeStepKind> kOptions = {
        {"TypeInfo::Resource::JXGL::ModelData", quon::E_StepModelData},
        {"TypeInfo::RenderNode::3D::StaticScreenLayout", quon::E_StepStaticScreenLayout},
        {"TypeInfo::RenderNode::PostEffect::Apply", quon::E_StepPostEffectApply},
    };
    EXPECT_EQ(options, kOptions);
    const std::map<std::string, quon::EStepArgument> kArguments = {
        {"TypeInfo::Resource::JXGL::ModelData", quon::E_ArgOptions},
        {"TypeInfo::RenderNode::3D::StaticScreenLayout", quon::E_ArgOptions},
        {"TypeInfo::RenderNode::PostEffect::Apply", quon::E_ArgOptions},
        {"TypeInfo::Object::Timeline::Script", quon::E_ArgNullPointer},
        {"TypeInfo::Object::3D::View::CommonViewSetting", quon::E_ArgApplication},
    };
    EXPECT_EQ(arguments, kArguments);
}

TEST(TypeCatalogue, NamesWithColonsAreSingleNames) {
    const STypeCatalogueStep* scl = quon::FindCatalogueStep(0xB902302Du);
    ASSERT_NE(scl, nullptr);
    EXPECT_STREQ(scl->Name(), "SCL::PlaceableTexture");
    EXPECT_EQ(scl->parents[0], 0x3390F7D7u);
    EXPECT_EQ(quon::FindCatalogueStep(quon::TypePathHash("TypeInfo::Object::3D::Placeable::SCL")), nullptr);

    const STypeCatalogueStep* trace =
        quon::FindCatalogueStep(quon::TypePathHash("TypeInfo::Object::Script::HostFunction::quon::dbg::Trace"));
    ASSERT_NE(trace, nullptr);
    EXPECT_STREQ(trace->Name(), "quon::dbg::Trace");
    EXPECT_EQ(trace->parents[0], 0xF0A9BF72u);
    // "Play" in three areas: three types.
    for (const char* area : {"sound", "music", "voice"}) {
        const std::string path = std::string("TypeInfo::Object::Script::HostFunction::quon::placeable::") + area + "::Play";
        EXPECT_NE(quon::FindCatalogueStep(quon::TypePathHash(path)), nullptr) << path;
    }
}

} // namespace

}  // namespace type_catalogue_test
