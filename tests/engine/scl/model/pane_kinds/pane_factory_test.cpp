#include "engine/scl/model/pane_kinds/pane_factory.h"

#include "engine/scl/model/layout/layout.h"
#include "engine/scl/model/pane/pane.h"

#include "tests/engine/scl/scl_test_heap.h"

#include <gtest/gtest.h>

namespace pane_factory_test {

using namespace jxgl::scl;

TEST(PaneFactory, KindsAndTheDrawOptionFlag) {
    scl_test::SclTestHeap heap{1u << 20};
    scl_test::SclTestMemory source{heap, 16 * 1024};
    SPaneFactory factory;
    factory.Init(nullptr, &source.memory, nullptr, 1);
    SPaneCreateParams params;
    params.size.width = 30;
    params.size.height = 20;
    EXPECT_EQ(factory.CreatePane(15, "x", nullptr, params, false), nullptr);
    EXPECT_EQ(factory.CreatePane(-1, "x", nullptr, params, false), nullptr);
    for (int32_t kind = 0; kind <= 14; ++kind) {
        CPane* pane = factory.CreatePane(kind, "p", "text", params, kind == 3);
        ASSERT_NE(pane, nullptr) << kind;
        EXPECT_EQ(pane->Kind(), kind);
        EXPECT_TRUE(pane->Flags() & CPane::kDrawOption) << kind;
        EXPECT_EQ(pane->width, kind == 8 ? 0 : 30) << kind;
        EXPECT_EQ((pane->Flags() & CPane::kExternalMemory) != 0, kind == 3) << kind;
        pane->Release();
    }
    factory.builderOption = 2;
    CPane* pane = factory.CreatePane(2, "t", "Hello", params, false);
    EXPECT_FALSE(pane->Flags() & CPane::kDrawOption);
    EXPECT_STREQ(pane->UserString(), "Hello");
    pane->Release();
    factory.Reset();
    EXPECT_EQ(factory.CreatePane(0, "p", nullptr, params, false), nullptr) << "no memory source after Reset";
    EXPECT_EQ(source.block->PeekRefCount(), 1);
}

TEST(PaneFactory, DynamicPanesStopAtThePaneCapacity) {
    scl_test::SclTestHeap heap{1u << 20};
    SLayoutAllocationRecord record;
    record.Init(nullptr, &heap.heap, 0);
    CLayout* layout = record.AllocateLayout(nullptr, 0, 8 * 1024, false);
    ASSERT_NE(layout, nullptr);
    layout->SetCapacities(heap.handle, 0, 1, 0, 0);
    SPaneCreateParams params;
    params.size.width = 640;
    params.size.height = 480;
    CPane* canvas = layout->AddDynamicPane("Canvas", 9, params, 2);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->Layout(), layout);
    EXPECT_TRUE(canvas->Flags() & CPane::kCapacitiesSet);
    const int32_t refs = layout->Chunk()->PeekRefCount();
    EXPECT_EQ(layout->AddDynamicPane("More", 0, params, 0), nullptr);
    EXPECT_EQ(layout->Chunk()->PeekRefCount(), refs) << "nothing was built";
    EXPECT_EQ(layout->PaneCount(), 1u);
    layout->Release();
    EXPECT_EQ(heap.heap.GetUsedBlockCount(), 1u);
}

} // namespace pane_factory_test
