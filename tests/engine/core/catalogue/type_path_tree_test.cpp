// The type path tree: paths through first parents, folder membership and derivation.

#include "engine/core/catalogue/type_path_tree.h"

#include "engine/core/object/null_type_info.h"
#include "engine/core/catalogue/register_all_type_infos.h"
#include "engine/core/catalogue/type_catalogue.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace type_path_tree_test {

namespace {

std::uint32_t H(const char* path) { return quon::TypePathHash(path); }

TEST(TypePathTree, CatalogueChainsRebuildEveryHash) {
    for (const quon::STypeCatalogueStep& step : quon::TypeCatalogue()) {
        if (step.kind == quon::E_StepShaderKinds) continue;
        // The one quoted hash is not its path's hash; its chain still rebuilds its path.
        EXPECT_EQ(quon::CataloguePathHash(step.hash), quon::TypePathHash(step.path)) << step.path;
    }
    for (const quon::SShaderKindEntry& kind : quon::ShaderKinds()) {
        EXPECT_EQ(quon::CataloguePathHash(kind.hash), kind.hash) << kind.path;
    }
    EXPECT_EQ(quon::CataloguePathHash(0x12345678u), 0u);
}

TEST(TypePathTree, FoldersHoldTheirMembers) {
    struct Case {
        const char* folder;
        std::uint32_t types;
        std::uint32_t subfolders;
    };
    const Case kCases[] = {
        {"TypeInfo", 0, 4},
        {"TypeInfo::Resource", 1, 4},
        {"TypeInfo::Resource::JXGL", 41, 8},
        {"TypeInfo::Resource::JXGL::Sound2", 3, 0},
        {"TypeInfo::Object", 15, 26},
        {"TypeInfo::Object::Render", 9, 3},
        {"TypeInfo::Object::Render::State", 9, 2},
        {"TypeInfo::Object::Render::State::3D", 4, 1},
        {"TypeInfo::Object::Render::State::3D::Shader", 57 + 128, 0},
        {"TypeInfo::Object::Render::Texture", 10, 1},
        {"TypeInfo::Object::Param", 8, 0},
        {"TypeInfo::Object::Container", 1, 1},
        {"TypeInfo::Object::3D", 41, 6},
        {"TypeInfo::Object::3D::Placeable", 62, 13},
        {"TypeInfo::Object::3D::Placeable::Light", 6, 0},
        {"TypeInfo::Object::3D::Displayset", 18, 0},
        {"TypeInfo::Object::Sound", 11, 3},
        {"TypeInfo::Object::Animation::Util", 17, 0},
        {"TypeInfo::Object::Physics", 4, 3},
        {"TypeInfo::Object::Script", 0, 4},
        {"TypeInfo::Object::Script::HostFunction", 578, 0},
        {"TypeInfo::Object::Script::Enum", 19, 0},
        {"TypeInfo::Object::Script::Intrinsic", 10, 0},
        {"TypeInfo::Object::Timeline", 1, 0},
        {"TypeInfo::Object::DopeSheet", 22, 0},
        {"TypeInfo::TaskNode", 1, 9},
        {"TypeInfo::TaskNode::View::3D", 6, 0},
        {"TypeInfo::RenderNode", 0, 8},
        {"TypeInfo::RenderNode::3D", 43, 0},
        {"TypeInfo::Object::3D::Placeable::Collision::Box", 6, 0},  // a type with derived types
    };
    for (const Case& c : kCases) {
        const quon::SCatalogueFolderCount count = quon::CountCatalogueFolder(H(c.folder));
        EXPECT_EQ(count.types, c.types) << c.folder;
        EXPECT_EQ(count.subfolders, c.subfolders) << c.folder;
    }
}

TEST(TypePathTree, DerivationFollowsFurtherParents) {
    struct Case {
        const char* type;
        const char* ancestor;
        bool derived;
    };
    const Case kCases[] = {
        {"TypeInfo::Object::3D::View", "TypeInfo::Object::Render::View", true},
        {"TypeInfo::Object::Animation::Util::Default", "TypeInfo::Object::Animation::Data::Model", true},
        {"TypeInfo::Object::Animation::Util::MotionGraph", "TypeInfo::Object::Animation::Data::Model", true},
        {"TypeInfo::Object::Animation::Util::FCurveValue", "TypeInfo::Object::Animation::Data::Model", false},
        {"TypeInfo::Object::Physics::Constraint::RagdollBallJoint", "TypeInfo::Object::3D::Placeable", true},
        {"TypeInfo::Object::3D::Placeable::SpriteText", "TypeInfo::Object::3D::Placeable::ScreenLayoutEditPaneBase",
         true},
        {"TypeInfo::Object::3D::Placeable::Light::Point", "TypeInfo::Object::3D::Placeable::Chain", true},
        {"TypeInfo::Object::3D::Placeable::Light::Parallel", "TypeInfo::Object::3D::Placeable::Chain", false},
        {"TypeInfo::Object::3D::Placeable::Model::WorldPQ::ClothCollision",
         "TypeInfo::Object::3D::Placeable::Chain", true},
        {"TypeInfo::Resource::JXGL::OIDBindTableCSVFile", "TypeInfo::Resource::General::CSVFile", true},
        {"TypeInfo::Object::Empty", "TypeInfo::Resource", false},
        {"TypeInfo::Object::Empty", "TypeInfo::Object::Empty", false},  // not the type itself
        {"TypeInfo::Object::Render::State::3D::Shader::Standard", "TypeInfo::Object", true},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(quon::IsCatalogueTypeDerivedFrom(H(c.type), H(c.ancestor)), c.derived) << c.type << " / " << c.ancestor;
    }
}

class TypePathTreeRegistryTest : public ::testing::Test {
protected:
    std::string PathOf(std::uint32_t hash) {
        char text[512];
        const std::uint32_t n = quon::BuildTypePath(fixture.system->GetTypeInfo(hash), fixture.system.get(), text,
                                                    sizeof(text));
        return std::string(text, n);
    }
    test::QuonSystemFixture fixture;
};

TEST_F(TypePathTreeRegistryTest, PathsOfRegisteredTypesGoThroughTheFirstParent) {
    ASSERT_TRUE(fixture.system->BeginTypeRegistration(2048));
    const quon::TypeRegistrationOptions startup{1, 0, 1};
    ASSERT_TRUE(quon::RegisterAllTypeInfos(fixture.system.get(), nullptr, &startup));
    ASSERT_TRUE(fixture.system->CloseTypeRegistration());
    const char* kPaths[] = {
        "TypeInfo",
        "TypeInfo::Object::Physics::Constraint",
        "TypeInfo::Object::Physics::Constraint::RagdollHingeJoint",
        "TypeInfo::Object::3D::Placeable::SCL::PlaceableTexture",
        "TypeInfo::Object::Script::HostFunction::quon::placeable::model::CExecuteCustomCallback",
        "TypeInfo::Object::Render::State::3D::Shader::WriteDepthSsss",
    };
    for (const char* path : kPaths) EXPECT_EQ(PathOf(H(path)), path);

    char small[16];
    EXPECT_EQ(quon::BuildTypePath(fixture.system->GetTypeInfo(H("TypeInfo::Object::Physics")), fixture.system.get(),
                                  small, sizeof(small)),
              0u);
}

TEST_F(TypePathTreeRegistryTest, MissingFirstParentBreaksThePath) {
    static test::TestType orphan("Orphan", H("TypeInfo::Lost::Orphan"), {H("TypeInfo::Lost")});
    fixture.Register({&fixture.root, &fixture.object, &fixture.thing, &orphan});
    EXPECT_EQ(PathOf(fixture.thing.GetHash()), "TypeInfo::Object::Thing");
    EXPECT_EQ(PathOf(orphan.GetHash()), "");
}

} // namespace

}  // namespace type_path_tree_test
