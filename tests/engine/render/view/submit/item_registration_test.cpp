#include "engine/render/view/submit/item_registration.h"

#include "engine/render/view/item_list.h"
#include "tests/engine/render/view/submit/view_fixture.h"
#include "tests/support/system_heap.h"

#include <gtest/gtest.h>

namespace item_registration_test {

TEST(ItemRegistration, RangeAndCullingDecideTheBitNotTheListsRoom) {
    const float origin[2] = {0.0f, 0.0f};
    EXPECT_TRUE(quon::ItemInRange({3.0f, 0, 0, 1}, 1.0f, origin, 2.0f)) << "exactly r + R";
    EXPECT_FALSE(quon::ItemInRange({3.01f, 0, 0, 1}, 1.0f, origin, 2.0f));

    view_fixture::ViewFixture f(2, 4);
    test::SystemHeap heap;
    quon::SItemListPool pool;
    const std::uint32_t sizes[4] = {48, 2, 128, 64};
    quon::ConfigureItemListPool(&pool, &heap, 4, sizes, 1);
    quon::ViewItemList* lights = quon::GetItemList(&pool);
    f.Context(0)->itemLists[quon::E_ItemListLights] = lights;  // sub-view 1 collects no lights
    f.Context(0)->rangeRadius = f.Context(1)->rangeRadius = 10.0f;
    static int written;
    written = 0;
    const quon::ViewItemWriter write = [](void* const*, const void*) { ++written; };
    quon::SViewItem item;
    item.centre = {0, 0, 0, 1};
    item.radius = 1.0f;
    item.list = quon::E_ItemListLights;
    item.range = quon::E_RangeItemRadius;
    EXPECT_EQ(quon::RegisterViewItem(&f.view, nullptr, 3, item, write, nullptr), 3u) << "no list: the bit all the same";
    EXPECT_EQ(written, 1);
    EXPECT_EQ(quon::RegisterViewItem(&f.view, nullptr, 3, item, write, nullptr), 3u) << "a full list: the bit all the same";
    EXPECT_EQ(written, 1);
    item.strict = true;
    EXPECT_EQ(quon::RegisterViewItem(&f.view, nullptr, 3, item, write, nullptr), 0u) << "strict items need a record";
    item.strict = false;
    item.centre = {20, 0, 0, 1};
    EXPECT_EQ(quon::RegisterViewItem(&f.view, nullptr, 3, item, write, nullptr), 0u) << "out of range";
    item.range = quon::E_RangeNone;
    item.centre = {0, 0, -5000, 1};
    EXPECT_EQ(quon::RegisterViewItem(&f.view, nullptr, 3, item, write, nullptr), 0u) << "culled: behind the far plane";
    quon::ReleaseItemListPool(&pool);
}

} // namespace item_registration_test
