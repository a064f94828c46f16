// Lock objects: creation from the services' heap, lifetime by reference count, exclusion.

#include "engine/core/services/lock_object.h"

#include "tests/engine/core/core_services_fixture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace lock_object_test {

namespace {

TEST(LockObject, StartsWithOneReferenceAndTheLastReleaseFreesIt) {
    test::ServicesInBlock services;
    const uint64_t usedBefore = services.Allocator().GetUsedSize();
    CLockObject* lock = jxgl::CreateLockObject(services.Get());
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->GetRefCount(), 1);
    EXPECT_GT(services.Allocator().GetUsedSizeByTag(2), usedBefore);

    EXPECT_EQ(lock->AddRef(), 2);
    EXPECT_EQ(lock->Release(), 1);
    lock->Enter();
    EXPECT_TRUE(lock->TryEnter()) << "the owner may enter again";
    lock->Leave();
    lock->Leave();
    EXPECT_EQ(lock->Release(), 0);
    EXPECT_EQ(services.Allocator().GetUsedSize(), usedBefore);
}

TEST(LockObject, NoServicesOrNoMemoryGiveNull) {
    EXPECT_EQ(jxgl::CreateLockObject(nullptr), nullptr);
    // The front of this block is too small for a heap: every allocation fails.
    test::ServicesInBlock starved(jxgl::CCoreServices::kBlockFootprint + 64);
    EXPECT_EQ(jxgl::CreateLockObject(starved.Get()), nullptr);
}

TEST(LockObjectConcurrency, TheSectionExcludesOtherThreads) {
    test::ServicesInBlock services;
    CLockObject* lock = jxgl::CreateLockObject(services.Get());
    ASSERT_NE(lock, nullptr);
    long counter = 0;  // plain on purpose: only the lock keeps it exact
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                lock->Enter();
                ++counter;
                lock->Leave();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(counter, long{kThreads} * kRounds);
    lock->Release();
}

TEST(LockObjectConcurrency, TryEnterFailsWhileAnotherThreadHoldsIt) {
    test::ServicesInBlock services;
    CLockObject* lock = jxgl::CreateLockObject(services.Get());
    ASSERT_NE(lock, nullptr);
    lock->Enter();
    bool entered = true;
    std::thread([&] { entered = lock->TryEnter(); }).join();
    EXPECT_FALSE(entered);
    lock->Leave();
    lock->Release();
}

} // namespace

}  // namespace lock_object_test
