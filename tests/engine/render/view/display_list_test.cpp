#include "engine/render/view/display_list.h"

#include <gtest/gtest.h>

namespace display_list_test {

TEST(DisplayList, CapacityNHoldsNMinusOneAndAClosedListTakesNothing) {
    struct Case {
        std::uint32_t capacity;
        std::uint32_t accepted;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{4, 3}, Case{16, 15}}) {
        void* slots[16] = {};
        quon::DisplayList list;
        quon::InitDisplayList(&list, slots, c.capacity);
        EXPECT_EQ(quon::DisplayListCount(list), 0u) << "an open list with counter -1 counts 0";
        int value = 0;
        void* pointer = &value;
        std::uint32_t accepted = 0;
        while (quon::PushDisplayListEntries(&list, &pointer, 1)) ++accepted;
        EXPECT_EQ(accepted, c.accepted) << c.capacity;
        EXPECT_EQ(quon::DisplayListCount(list), c.accepted);
        EXPECT_EQ(quon::CloseDisplayList(&list), c.accepted);
        EXPECT_TRUE(quon::IsDisplayListClosed(list));
    }
    // A closed list counts its stored value whatever its capacity, and refuses appends.
    void* slots[4] = {};
    quon::DisplayList list;
    quon::InitDisplayList(&list, slots, 4);
    list.counter.store(5);
    EXPECT_EQ(quon::DisplayListCount(list), 5u);
    void* pointer = slots;
    EXPECT_FALSE(quon::PushDisplayListEntries(&list, &pointer, 1));
}

TEST(DisplayList, AMultiPointerAppendIsAllOrNothingAndKeepsItsOrder) {
    void* slots[4] = {};
    quon::DisplayList list;
    quon::InitDisplayList(&list, slots, 4);
    int a = 0, b = 0, c = 0;
    void* three[3] = {&a, &b, &c};
    EXPECT_TRUE(quon::PushDisplayListEntries(&list, three, 2));
    EXPECT_FALSE(quon::PushDisplayListEntries(&list, three, 2)) << "2 + 2 reaches the capacity";
    EXPECT_TRUE(quon::PushDisplayListEntries(&list, three + 2, 1));
    EXPECT_EQ(slots[0], &a);
    EXPECT_EQ(slots[1], &b);
    EXPECT_EQ(slots[2], &c);
    // A list without slots counts as capacity 0.
    quon::DisplayList none;
    quon::InitDisplayList(&none, nullptr, 8);
    EXPECT_FALSE(quon::PushDisplayListEntries(&none, three, 1));
}

} // namespace display_list_test
