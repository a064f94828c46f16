// Tests of the blackboard: setters with unique and repeated keys, the growth modes, copies
// and blackboard sections written by the data builder.

#include "engine/ai/bt/system/behavior_tree_blackboard.h"

#include "engine/file/stream/input_stream_memory.h"
#include "engine/core/services/lock_object.h"
#include "tests/engine/ai/bt/bt_test_fixture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace behavior_tree_blackboard_test {

using namespace jxgl;

bool ReadBytes(CBehaviorTreeBlackboard& board, const std::vector<uint8_t>& bytes) {
    CMemoryInputStream stream;
    OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
    return board.ReadSection(stream);
}

TEST(BehaviorTreeBlackboard, SetIntAppendsOrOverwritesByTheUniqueKeysFlag) {
    bt_test::System system(false);
    for (const uint8_t unique : {0, 1}) {
        CBehaviorTreeBlackboard board;
        ASSERT_TRUE(board.Configure({nullptr, nullptr, unique, 4, 0, 0}));
        EXPECT_TRUE(board.SetInt(5, 1));
        EXPECT_TRUE(board.SetInt(5, 2));
        EXPECT_EQ(board.GetCount(), unique ? 1 : 2);
        EXPECT_EQ(board.Find(5)->AsInt(), unique ? 2 : 1);
        EXPECT_EQ(board.GetEntry(board.GetCount() - 1)->AsInt(), 2);
    }
}

TEST(BehaviorTreeBlackboard, GrowthModesGrowByHalfDoubleOrRefuse) {
    bt_test::System system(false);
    const struct {
        int32_t mode;
        int32_t capacity;
        int32_t after;  // capacity after the third value, -1: refused
    } cases[] = {{0, 2, 3}, {1, 2, 4}, {2, 2, -1}, {0, 0, 64}, {1, 1, 4}, {0, -5, 64}};
    for (const auto& c : cases) {
        CBehaviorTreeBlackboard board;
        ASSERT_TRUE(board.Configure({nullptr, nullptr, 0, c.capacity, c.mode, 0}));
        EXPECT_GE(board.GetCapacity(), 0);
        bool all = true;
        for (int32_t i = 0; i < 3; ++i) all = board.SetFloat(uint32_t(i), 0.5f * float(i)) && all;
        EXPECT_EQ(all, c.after != -1) << c.mode << " " << c.capacity;
        EXPECT_EQ(c.after != -1 ? board.GetCapacity() : board.GetCount(), c.after != -1 ? c.after : 2)
            << c.mode << " " << c.capacity;
    }
}

TEST(BehaviorTreeBlackboard, AFullFixedListStillOverwritesAPresentUniqueKey) {
    bt_test::System system(false);
    CBehaviorTreeBlackboard board;
    ASSERT_TRUE(board.Configure({nullptr, nullptr, 1, 1, 2, 0}));
    EXPECT_TRUE(board.SetInt(1, 10));
    EXPECT_FALSE(board.SetInt(2, 20));
    EXPECT_TRUE(board.SetInt(1, 11));
    EXPECT_EQ(board.Find(1)->AsInt(), 11);
}

TEST(BehaviorTreeBlackboard, SettersReleaseTheLockOnEveryPath) {
    bt_test::System system(false);
    CBehaviorTreeBlackboard board;
    ASSERT_TRUE(board.Configure({nullptr, nullptr, 0, 1, 2, 0}));
    EXPECT_TRUE(board.SetInt(1, 1));
    EXPECT_FALSE(board.SetInt(2, 2));  // refused: fixed and full
    bool free = false;
    std::thread other([&] {
        free = board.GetLock()->TryEnter();
        if (free) board.GetLock()->Leave();
    });
    other.join();
    EXPECT_TRUE(free);
}

TEST(BehaviorTreeBlackboard, CopiesShareHeapAndLockAndLeaveUnknownTypesOut) {
    bt_test::System system(false);
    CBehaviorTreeBlackboard source;
    const std::vector<uint8_t> section = tools::BlackboardSection(
        {tools::BtInt(1, -3), tools::BtFloat(2, 1.5f), tools::Bt64(3, 0x1122334455667788ull),
         tools::BtVector(4, 1, 2, 3, 4), {9, 77, {1, 2, 3}, 5}});
    ASSERT_TRUE(ReadBytes(source, section));
    ASSERT_EQ(source.GetCount(), 5);
    EXPECT_EQ(source.Find(9)->type, kBlackboardUnknown);
    EXPECT_EQ(source.Find(9)->value[0], 0);
    EXPECT_EQ(source.Find(3)->extra, 0u);

    CBehaviorTreeBlackboard copy;
    ASSERT_TRUE(copy.CopyFrom(source));
    EXPECT_EQ(copy.GetCount(), 4);
    EXPECT_EQ(copy.Find(9), nullptr);
    EXPECT_EQ(copy.Find(1)->AsInt(), -3);
    EXPECT_EQ(copy.Find(2)->AsFloat(), 1.5f);
    EXPECT_EQ(copy.Find(3)->AsInt64(), 0x1122334455667788ll);
    EXPECT_EQ(copy.GetLock(), source.GetLock());
    EXPECT_EQ(copy.GetConfig().heap, source.GetConfig().heap);
    CBehaviorTreeBlackboard empty;
    EXPECT_FALSE(copy.CopyFrom(empty));
}

TEST(BehaviorTreeBlackboard, SectionsReadWithReplacedDuplicatesAndTypedValues) {
    bt_test::System system(false);
    CBehaviorTreeBlackboard board;
    tools::BtValue withExtra = tools::BtFloat(7, 2.25f);
    withExtra.extra = 99;
    withExtra.value[8] = 0xEE;  // beyond a float: not taken
    ASSERT_TRUE(ReadBytes(board, tools::BlackboardSection({tools::BtInt(1, 4), withExtra, tools::BtInt(1, 6)},
                                                          /*unique=*/0, /*capacity=*/-3, 0)));
    EXPECT_EQ(board.GetCount(), 2);
    EXPECT_EQ(board.Find(1)->AsInt(), 6);
    const SBlackboardEntry* f = board.Find(7);
    EXPECT_EQ(f->AsFloat(), 2.25f);
    EXPECT_EQ(f->extra, 99u);
    for (int i = 4; i < 16; ++i) EXPECT_EQ(f->value[i], 0) << i;
    EXPECT_EQ(board.GetConfig().initialCapacity, 0);
    EXPECT_FALSE(ReadBytes(board, tools::BlackboardSection({})));  // configured already
}

TEST(BehaviorTreeBlackboard, MalformedSectionsAreRefused) {
    bt_test::System system(false);
    const std::vector<uint8_t> good = tools::BlackboardSection({tools::BtInt(1, 4), tools::BtInt(2, 5)});
    CBehaviorTreeBlackboard wrongWord;
    EXPECT_FALSE(ReadBytes(wrongWord, tools::BlackboardSection({tools::BtInt(1, 4)}, 1, 4, 0, 2)));
    EXPECT_FALSE(wrongWord.HoldsValues());
    for (size_t cut : {size_t(10), size_t(40), size_t(70), good.size() - 1}) {
        CBehaviorTreeBlackboard board;
        EXPECT_FALSE(ReadBytes(board, std::vector<uint8_t>(good.begin(), good.begin() + long(cut)))) << cut;
        EXPECT_FALSE(board.HoldsValues()) << cut;
    }
}

} // namespace behavior_tree_blackboard_test
