// The layout registry: telling rows, instance limits, unregistered ids, the alternate-text
// layouts and freeing.

#include "game/ui/layout/layout_registry.h"

#include "engine/file/game/game_services.h"
#include "game/ui/layout/layout_registry_source.h"
#include "tests/game/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace layout_registry_test {

class LayoutRegistryTest : public ::testing::Test {
protected:
    void Build(int32_t language) {
        m_services.language = language;
        InstallGameServices(&m_services);
        ASSERT_TRUE(BuildLayoutRegistry());
    }
    void TearDown() override {
        FreeLayoutRegistry();
        InstallGameServices(nullptr);
    }
    test::UIHeap m_heap;
    SGameServices m_services;
};

TEST_F(LayoutRegistryTest, TellingRowsCarryTheirNamesAndLimits) {
    Build(1);
    const SLayoutRegistryEntry& zero = GetLayoutRegistryEntry(0);
    EXPECT_EQ(zero.instanceLimit, 20);
    ASSERT_EQ(zero.panes.count, 4u);
    EXPECT_STREQ(zero.panes.Name(3), "TextBox");
    EXPECT_STREQ(zero.animations.Name(2), "OUT");
    EXPECT_EQ(zero.packageTextures.count, 0u);
    EXPECT_EQ(zero.packageTextures.capacity, 1u) << "capacity is at least 1";
    const SLayoutRegistryEntry& morale = GetLayoutRegistryEntry(28);
    EXPECT_EQ(morale.instanceLimit, 3);
    EXPECT_STREQ(morale.panes.Name(3), "icon_gauge_morale_castle");
    EXPECT_STREQ(morale.layoutTextures.Name(5), "prt_morale_gauge_bg_r");
    EXPECT_EQ(morale.panes.Name(6), nullptr);
    const SLayoutRegistryEntry& buttons = GetLayoutRegistryEntry(251);
    ASSERT_EQ(buttons.packageTextures.count, 125u);
    EXPECT_STREQ(buttons.packageTextures.Name(20), "cmn_icon_button_20");
    EXPECT_STREQ(buttons.packageTextures.Name(23), "cmn_icon_skill_secret");
    EXPECT_STREQ(buttons.packageTextures.Name(24), "cmn_iconDX_key_0");
    EXPECT_STREQ(buttons.packageTextures.Name(124), "cmn_iconDX_keyother_up");
    EXPECT_EQ(buttons.panes.count, 0u);
    EXPECT_STREQ(GetLayoutRegistryEntry(256).packageTextures.Name(27), "stl_face_hp_0999");
    EXPECT_EQ(GetLayoutRegistryEntry(255).packageTextures.count, 33u);
    for (int32_t id : {0, 28, 251}) {
        for (int32_t a : GetLayoutRegistryEntry(uint32_t(id)).defaultAnimations) EXPECT_EQ(a, -1) << id;
    }
}

TEST_F(LayoutRegistryTest, LimitsAndUnregisteredIds) {
    Build(1);
    struct Case {
        uint32_t id;
        int32_t limit;
    };
    for (const Case c : {Case{107, 372}, Case{63, 144}, Case{1, 99}, Case{3, 2}, Case{241, 8}, Case{240, 4},
                         Case{242, 1}, Case{1077, 1}, Case{1078, 1}, Case{5000, 1}}) {
        EXPECT_EQ(GetLayoutRegistryEntry(c.id).instanceLimit, c.limit) << c.id;
    }
    for (uint32_t id : {242u, 700u, 1077u, 1078u}) {
        const SLayoutRegistryEntry& e = GetLayoutRegistryEntry(id);
        EXPECT_EQ(e.panes.count + e.animations.count + e.layoutTextures.count + e.packageTextures.count, 0u) << id;
        EXPECT_EQ(e.panes.entries, nullptr) << id;
    }
    uint32_t registered = 0;
    for (const SLayoutRegistrySource& s : kLayoutRegistrySource) registered += s.altTextOnly ? 0 : 1;
    EXPECT_EQ(registered, 218u) << "the registry source lists 218 layouts for every language";
}

TEST_F(LayoutRegistryTest, AlternateTextLayoutsNeedAnAlternateTextLanguage) {
    struct Case {
        int32_t language;
        bool registered;
    };
    for (const Case c : {Case{0, false}, Case{6, false}, Case{1, true}, Case{7, true}, Case{8, true}}) {
        Build(c.language);
        EXPECT_EQ(GetLayoutRegistryEntry(234).instanceLimit, c.registered ? 10 : 1) << c.language;
        EXPECT_EQ(GetLayoutRegistryEntry(239).instanceLimit, c.registered ? 16 : 1) << c.language;
        EXPECT_EQ(GetLayoutRegistryEntry(230).instanceLimit, 1) << c.language;
        EXPECT_EQ(GetLayoutRegistryEntry(240).instanceLimit, 4) << c.language;
    }
}

TEST_F(LayoutRegistryTest, FreeingUnregistersAndGivesTheListsBack) {
    const uint64_t before = GetAppHeap(4).GetUsedSize();
    Build(1);
    EXPECT_GT(GetAppHeap(4).GetUsedSize(), before);
    FreeLayoutRegistry();
    EXPECT_EQ(GetAppHeap(4).GetUsedSize(), before);
    EXPECT_EQ(GetLayoutRegistryEntry(0).instanceLimit, 1);
    EXPECT_EQ(GetLayoutRegistryEntry(0).panes.count, 0u);
    const char* names[] = {"a", "b"};
    EXPECT_FALSE(RegisterLayout(1078, names, 2, nullptr, 0, nullptr, 0, nullptr, 0, 3));
    EXPECT_TRUE(RegisterLayout(5, names, 2, nullptr, 0, nullptr, 0, nullptr, 0, 3));
    EXPECT_STREQ(GetLayoutRegistryEntry(5).panes.Name(1), "b");
}

} // namespace layout_registry_test
