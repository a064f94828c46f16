// The remote data store over the headless store: a write and a read delivered by the store's
// callbacks, one call in flight per direction, refusals, and destruction cancelling what is
// still in flight.

#include "engine/online/data_store.h"

#include "platform/store/headless_store.h"

#include <gtest/gtest.h>

#include <vector>

namespace data_store_test {

using EState = CDX11DataStore::EState;

TEST(DataStore, WritesAndReadsOneFileEachWay) {
    platform::HeadlessStore store;
    ASSERT_TRUE(store.Init());
    CDX11DataStore cloud(&store);
    const std::vector<uint8_t> image = {1, 2, 3, 4};
    EXPECT_EQ(cloud.GetWriteState(), EState::Idle);
    ASSERT_TRUE(cloud.WriteFile("save.dat", image));
    EXPECT_EQ(cloud.GetWriteState(), EState::Pending);
    EXPECT_FALSE(cloud.WriteFile("save.dat", image)) << "one write in flight at a time";
    EXPECT_EQ(cloud.GetWriteState(), EState::Pending);
    store.RunCallbacks();
    EXPECT_EQ(cloud.GetWriteState(), EState::Done);

    ASSERT_TRUE(cloud.ReadFile("save.dat"));
    EXPECT_EQ(cloud.GetReadState(), EState::Pending);
    store.RunCallbacks();
    EXPECT_EQ(cloud.GetReadState(), EState::Done);
    EXPECT_EQ(cloud.GetReadBytes(), image);

    ASSERT_TRUE(cloud.ReadFile("missing.dat"));
    store.RunCallbacks();
    EXPECT_EQ(cloud.GetReadState(), EState::Failed);
    EXPECT_EQ(cloud.GetReadBytes(), image) << "a failed read keeps the last contents";
    EXPECT_FALSE(cloud.WriteFile("../outside", image));
    EXPECT_EQ(cloud.GetWriteState(), EState::Failed);
}

TEST(DataStore, DestructionCancelsTheCallsInFlight) {
    platform::HeadlessStore store;
    ASSERT_TRUE(store.Init());
    {
        CDX11DataStore cloud(&store);
        ASSERT_TRUE(cloud.WriteFile("a.dat", std::vector<uint8_t>{7}));
        ASSERT_TRUE(cloud.ReadFile("a.dat"));
        EXPECT_EQ(store.PendingRemoteCalls(), 2u);
    }
    EXPECT_EQ(store.PendingRemoteCalls(), 0u);
    store.RunCallbacks();  // nothing reaches the destroyed store (ASan would see it)

    CDX11DataStore detached(nullptr);
    EXPECT_FALSE(detached.ReadFile("a.dat"));
    EXPECT_EQ(detached.GetReadState(), EState::Failed);
}

} // namespace data_store_test
