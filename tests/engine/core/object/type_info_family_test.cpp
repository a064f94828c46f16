// Shared type-info operations: property descriptors and pending set-up steps.

#include "engine/core/object/type_info_family.h"

#include "engine/core/object/object_record.h"

#include <gtest/gtest.h>

namespace type_info_family_test {

namespace {

std::uint32_t Steps(std::initializer_list<int> done) {
    std::uint32_t bits = 0;
    for (int step : done) bits |= 1u << (20 + step);
    return bits;
}

TEST(TypeInfoFamily, PendingSetupStepsReplaceOnlyTheStepBits) {
    struct Case {
        std::uint32_t first, end;
        std::uint32_t before;
        std::uint32_t after;
    };
    const std::uint32_t lock = quon::CObjectRecord::kSetupLock;
    const Case kCases[] = {
        {0, 1, 0, Steps({1, 2, 3, 4, 5, 6, 7})},
        {2, 2, 0, Steps({0, 1, 2, 3, 4, 5, 6, 7})},
        {1, 1, Steps({3}), Steps({0, 1, 2, 3, 4, 5, 6, 7})},
        {1, 3, 0, Steps({0, 3, 4, 5, 6, 7})},
        {1, 3, Steps({1, 2}), Steps({0, 3, 4, 5, 6, 7})},  // pending steps are cleared
        {0, 8, Steps({0, 5}), 0},
        {0, 1, lock | 0x5u, lock | 0x5u | Steps({1, 2, 3, 4, 5, 6, 7})},
        {1, 3, lock | quon::CObjectRecord::kDetachLock,
         lock | quon::CObjectRecord::kDetachLock | Steps({0, 3, 4, 5, 6, 7})},
        {9, 12, lock, lock | Steps({0, 1, 2, 3, 4, 5, 6, 7})},  // beyond the eighth step: none pending
    };
    for (const Case& c : kCases) {
        std::atomic<std::uint32_t> state{c.before};
        EXPECT_EQ(quon::SetPendingSetupSteps(state, c.first, c.end), c.before);
        EXPECT_EQ(state.load(), c.after) << c.first << ".." << c.end;
    }
}

TEST(TypeInfoFamily, MakeAndCopyPropertyDescriptors) {
    static const char kAnnotation[] = "<Comment>fov</Comment>";
    const char* name = "Fov";
    const char* annotation = kAnnotation;
    quon::PropertyDescriptor made;
    EXPECT_EQ(quon::MakePropertyDescriptor(&made, 0x1234u, &name, 5, 1, &annotation), &made);
    EXPECT_EQ(made.typeCode, 0x5000001u);
    EXPECT_EQ(made.nameHash, 0x1234u);
    EXPECT_EQ(made.name, name);
    EXPECT_EQ(made.annotation, reinterpret_cast<std::uintptr_t>(kAnnotation));
    quon::MakePropertyDescriptor(&made, 0x1u, &name, 1, 0, &annotation);
    EXPECT_EQ(made.typeCode, 0x1000000u);

    quon::PropertyDescriptor copy;
    EXPECT_EQ(quon::CopyPropertyDescriptor(&copy, &made), &copy);
    EXPECT_EQ(copy.typeCode, made.typeCode);
    EXPECT_EQ(copy.nameHash, made.nameHash);
    EXPECT_EQ(copy.name, made.name);
    EXPECT_EQ(copy.annotation, made.annotation);
}

} // namespace

}  // namespace type_info_family_test
