// UI textures on the builder's layout 251: the common parts texture borrows one layout object,
// its icons are found by package index (none past the list), a binding serves once.

#include "game/ui/resource/ui_texture.h"

#include "tests/game/ui/layout_fixture.h"
#include "tests/game/ui/resource/arriving_layout_files.h"

#include <gtest/gtest.h>

namespace ui_texture_test {

TEST(UITexture, CommonPartsIconsComeFromLayout251) {
    test::LayoutWorld world;
    CCommonPartsTexture icons;
    icons.SetLayout(251, &world.manager);
    ASSERT_NE(world.manager.Entry(251)->pool, nullptr);  // requested by SetLayout
    ASSERT_TRUE(icons.Acquire());
    EXPECT_TRUE(icons.loaded);
    const uint32_t count = GetLayoutRegistryEntry(251).packageTextures.count;
    ASSERT_EQ(count, 125u);
    EXPECT_NE(GetLayoutResourceItem(&icons, 0), nullptr);
    EXPECT_NE(GetLayoutResourceItem(&icons, 124), nullptr);
    EXPECT_EQ(GetLayoutResourceItem(&icons, count), nullptr);
    EXPECT_EQ(world.manager.Entry(251)->usedCount, 1u);

    icons.Release();
    icons.Release();  // the second release finds nothing to do
    EXPECT_EQ(icons.layoutId, -1);
    EXPECT_EQ(world.manager.Entry(251)->pool, nullptr);  // its last user gone

    // A binding serves once: after its release an acquire takes nothing again.
    world.manager.RequestLayoutLoad(251);
    SLayoutTextureBinding binding;
    binding.layoutId = 251;
    binding.manager = &world.manager;
    ASSERT_TRUE(binding.Acquire());
    EXPECT_NE(binding.layout, nullptr);
    binding.Release();
    EXPECT_TRUE(binding.Acquire());
    EXPECT_EQ(binding.layout, nullptr);
}

TEST(UITexture, AcquiringWaitsOnceForItsLayoutAndTheLoadsAskedForAlongside) {
    test::LayoutWorld world;
    test::ArrivingLayoutFiles files;
    world.manager.SetLayoutFileSource(&files);
    world.Register(700, 1);
    CCommonPartsTexture icons;
    icons.SetLayout(251, &world.manager);
    world.manager.LoadLayout(700);  // a common part's layout, polled for readiness next
    ASSERT_TRUE(world.manager.Entry(251)->WaitsForFile());
    ASSERT_TRUE(icons.Acquire());
    EXPECT_EQ(files.Count("wait"), 1u);
    EXPECT_NE(world.manager.Entry(700)->pool, nullptr);
    EXPECT_EQ(world.manager.PendingLoadCount(), 0u);
    icons.Release();
    world.manager.SetLayoutFileSource(&world.files);
}

} // namespace ui_texture_test
