// Kind tests through the registry's base hashes: own hash only for "is or derives", deep
// and second-base derivation.

#include "engine/scene/setting/type_kind_tests.h"

#include "engine/core/object/type_path_hash.h"
#include "tests/engine/core/quon_system_fixture.h"

#include <gtest/gtest.h>

namespace type_kind_tests_test {

TEST(TypeKindTests, WalkEveryBaseButNotTheTypeItself) {
    const std::uint32_t d3 = quon::TypePathHash("TypeInfo::Object::3D");
    const std::uint32_t model = quon::TypePathHash("TypeInfo::Object::3D::Placeable::Model");
    test::TestType folder3d{"3D", d3, {quon::kObjectTypeHash}};
    test::TestType placeable{"Placeable", quon::kPlaceableKindTypeHash, {d3}};
    test::TestType chain{"Chain", quon::kChainTypeHash, {quon::kPlaceableKindTypeHash}};
    test::TestType modelType{"Model", model, {quon::kPlaceableKindTypeHash}};
    test::TestType worldPQ{"WorldPQ", quon::kModelWorldPQTypeHash, {model, quon::kChainTypeHash}};
    // A base that is not registered still counts by its hash.
    test::TestType light{"Point", quon::kPointLightTypeHash, {0x12345678u, quon::kPlaceableKindTypeHash}};
    test::QuonSystemFixture fixture;  // after the types: its shutdown still talks to them
    fixture.Register({&fixture.root, &fixture.object, &folder3d, &placeable, &chain, &modelType, &worldPQ, &light});
    quon::CQuonSystem* system = fixture.system.get();

    EXPECT_FALSE(quon::IsKindOfPlaceable(&placeable, system)) << "its own hash is not a base";
    EXPECT_TRUE(quon::IsOrDerivesFromPlaceable(&placeable, system));
    EXPECT_TRUE(quon::IsKindOfPlaceable(&worldPQ, system)) << "leaf -> Model -> Placeable";
    EXPECT_TRUE(quon::IsKindOfChain(&worldPQ, system)) << "through the second base";
    EXPECT_TRUE(quon::IsKindOfPlaceable(&light, system)) << "after an unregistered base";
    EXPECT_FALSE(quon::IsKindOfPointLight(&light, system));
    EXPECT_FALSE(quon::IsKindOfSpotWind(&worldPQ, system));
    EXPECT_FALSE(quon::IsOrDerivesFromModel(nullptr, system));
}

} // namespace type_kind_tests_test
