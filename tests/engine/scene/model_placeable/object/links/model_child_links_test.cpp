// A model's child links: only keys of its key list switch, a key takes the first free slot,
// switching an active key on again drops an effect child (others stay), switching it off
// gives the child back and frees the slot, and the destroy gives every link back.

#include "engine/core/object/type_info.h"
#include "engine/scene/model_placeable/object/links/model_child_links.h"
#include "tests/engine/scene/model_placeable/model_placeable_fixture.h"

#include <gtest/gtest.h>

namespace model_child_links_test {

using quon::CObjectRecord;
using namespace quon::impl_jxgl;
using model_placeable_fixture::ModelFixture;
using model_placeable_fixture::Values;

struct LinkKinds {
    test::TestType effectKind{"WorldPQ", quon::kEffectWorldPQTypeHash, {quon::kPlaceableTypeHash}};
};

class ModelChildLinks : public testing::Test, protected LinkKinds, public ModelFixture {
protected:
    CObjectRecord* Make() {
        Named(displayset, 0x100);
        return Create(Values().U32("DisplaysetObjectNameHash", {0x100}));
    }
};

TEST_F(ModelChildLinks, KeysSwitchOnlyFromTheKeyListAndLinksFollowThem) {
    CObjectRecord* record = Make();
    CModelPlaceable* m = Model(record);
    const std::uint32_t keys[3] = {5, 9, 12};
    ASSERT_TRUE(SetChildLinkKeys(m, keys, 3));
    EXPECT_FALSE(ToggleChildLink(m, system, nullptr, 7, true)) << "not a key of the list";
    EXPECT_FALSE(IsChildKeyActive(m, 7));
    EXPECT_TRUE(ToggleChildLink(m, system, nullptr, 9, true));
    EXPECT_TRUE(ToggleChildLink(m, system, nullptr, 12, true));
    EXPECT_EQ(m->childLinks->activeKeys[0], 9u) << "first free slot";
    EXPECT_EQ(m->childLinks->activeKeys[1], 12u);
    EXPECT_FALSE(SetChildLink(m, nullptr, system, 5, nullptr)) << "key 5 is not active";

    CObjectRecord* fx = Named(effectKind, 0x21);
    CObjectRecord* thing = Named(fixture.thing, 0x22);
    const std::uint32_t fxUsers = fx->GetUserCount(), thingUsers = thing->GetUserCount();
    ASSERT_TRUE(SetChildLink(m, nullptr, system, 9, fx));
    ASSERT_TRUE(SetChildLink(m, nullptr, system, 12, thing));
    EXPECT_EQ(fx->GetUserCount(), fxUsers + 1);
    EXPECT_TRUE(ToggleChildLink(m, system, nullptr, 9, true));
    EXPECT_EQ(GetChildLink(m, 9), nullptr) << "an effect child is dropped";
    EXPECT_EQ(fx->GetUserCount(), fxUsers);
    EXPECT_TRUE(IsChildKeyActive(m, 9)) << "the key stays active";
    EXPECT_TRUE(ToggleChildLink(m, system, nullptr, 12, true));
    EXPECT_EQ(GetChildLink(m, 12), thing) << "a live child of another kind stays";
    EXPECT_TRUE(ToggleChildLink(m, system, nullptr, 12, false));
    EXPECT_EQ(thing->GetUserCount(), thingUsers) << "switched off: the child is given back";
    EXPECT_FALSE(IsChildKeyActive(m, 12));
    EXPECT_TRUE(ToggleChildLink(m, system, nullptr, 5, true));
    EXPECT_EQ(m->childLinks->activeKeys[1], 5u) << "the freed slot is used again";

    ASSERT_TRUE(SetChildLink(m, nullptr, system, 5, thing));
    Release(record);
    EXPECT_EQ(thing->GetUserCount(), thingUsers) << "the destroy gives the links back";
}

TEST_F(ModelChildLinks, AFullActiveListRefusesAnotherKey) {
    CModelPlaceable* m = Model(Make());
    std::uint32_t keys[kActiveChildKeySlots + 1];
    for (std::uint32_t i = 0; i <= kActiveChildKeySlots; ++i) keys[i] = 100 + i;
    ASSERT_TRUE(SetChildLinkKeys(m, keys, kActiveChildKeySlots + 1));
    for (std::uint32_t i = 0; i < kActiveChildKeySlots; ++i) ASSERT_TRUE(ToggleChildLink(m, system, nullptr, keys[i], true));
    EXPECT_FALSE(ToggleChildLink(m, system, nullptr, keys[kActiveChildKeySlots], true));
    EXPECT_TRUE(ToggleChildLink(m, system, nullptr, keys[0], true)) << "already active";
}

} // namespace model_child_links_test
