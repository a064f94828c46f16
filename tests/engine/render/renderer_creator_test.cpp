// The renderer creator: the renderer it makes becomes the current renderer (render objects
// reach its cache and release list through it) until it is destroyed.

#include "engine/render/renderer_creator.h"

#include "tests/engine/core/core_services_fixture.h"

#include <gtest/gtest.h>

namespace renderer_creator_test {

namespace ij = quon::impl_jxgl;

TEST(RendererCreator, TheMadeRendererIsCurrentUntilItIsDestroyed) {
    test::ServicesInBlock services;
    ij::setup_util::CRendererCreator<ij::CVantorRenderer> creator;
    ij::setup_util::SRendererArguments arguments;
    arguments.rendererAllocator = &services.Allocator();
    ij::CVantorRenderer* renderer = creator.Create(&services.Allocator(), arguments);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(ij::GetCurrentRenderer(), renderer);
    ij::setup_util::DestroyRenderer(renderer, &services.Allocator());
    EXPECT_EQ(ij::GetCurrentRenderer(), nullptr);
}

} // namespace renderer_creator_test
