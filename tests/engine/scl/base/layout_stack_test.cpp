#include "engine/scl/base/layout_stack.h"

#include "tests/engine/scl/scl_test_heap.h"

#include <gtest/gtest.h>

namespace layout_stack_test {

using namespace jxgl::scl;
using scl_test::ScopedFallback;
using scl_test::SclTestHeap;

namespace {
struct SSpanEntry {
    int64_t position;
    const void* command;
};
} // namespace

TEST(LayoutStack, PushPopTopAndRemoveFirst) {
    SclTestHeap heap;
    CLayoutStack<SSpanEntry> stack(heap.handle);
    EXPECT_EQ(stack.Query(), 1);
    EXPECT_TRUE(stack.IsEmpty());
    for (int64_t i = 0; i < 10; ++i) ASSERT_TRUE(stack.Push({i, nullptr}));
    EXPECT_EQ(stack.Capacity(), 10u);
    ASSERT_TRUE(stack.Push({10, nullptr}));
    EXPECT_EQ(stack.Capacity(), 20u);
    EXPECT_EQ(stack.Top().position, 10);
    EXPECT_EQ(stack.Pop().position, 10);
    EXPECT_EQ(stack.RemoveFirst().position, 0);
    EXPECT_EQ(stack.Count(), 9u);
    EXPECT_EQ(stack[0].position, 1);
    EXPECT_EQ(stack.Top().position, 9);

    stack.Swap(-1, 0);
    stack.Swap(0, 9);
    EXPECT_EQ(stack[0].position, 1);
    stack.Swap(0, 8);
    EXPECT_EQ(stack[0].position, 9);

    stack.ClearCount();
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.Capacity(), 20u);
    stack.ReleaseStorage();
    EXPECT_EQ(stack.Capacity(), 0u);
}

TEST(LayoutStack, GrowsIntoTheFallbackAndDropsOnlyWhenNothingServes) {
    SclTestHeap small(1024);
    SclTestHeap big;
    {
        ScopedFallback fallback(big.handle);
        CLayoutStack<SSpanEntry> stack(small.handle);
        for (int64_t i = 0; i < 300; ++i) ASSERT_TRUE(stack.Push({i, nullptr}));
        EXPECT_TRUE(big.heap.Contains(&stack[0]));
        EXPECT_EQ(stack[299].position, 299);
    }
    CLayoutStack<SSpanEntry> stack(small.handle);
    int64_t pushed = 0;
    while (pushed < 300 && stack.Push({pushed, nullptr})) ++pushed;
    EXPECT_LT(pushed, 300);
    EXPECT_EQ(stack.Count(), static_cast<uint32_t>(pushed));
}

}  // namespace layout_stack_test
