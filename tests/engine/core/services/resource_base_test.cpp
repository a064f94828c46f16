// The reference-counted bases: unlocked plain resources, OS-object counts under the global
// lock, and the final release running exactly once.

#include "engine/core/services/resource_base.h"

#include "engine/core/services/lock_object.h"
#include "tests/engine/core/core_services_fixture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace resource_base_test {

namespace {

class CountedResource final : public jxgl::CResource {
public:
    explicit CountedResource(int* finals) : m_finals(finals) { IncrementRefCount(); }
    void OnFinalRelease() override { ++*m_finals; }

private:
    int* m_finals;
};

TEST(Resource, ReleaseAnswersTheNewCountAndFinalReleaseRunsOnceAtZero) {
    int finals = 0;
    CountedResource resource(&finals);
    EXPECT_FALSE(resource.IsOsObject());
    resource.IncrementRefCount();
    EXPECT_EQ(resource.Release(), 1);
    EXPECT_EQ(finals, 0);
    EXPECT_EQ(resource.Release(), 0);
    EXPECT_EQ(finals, 1);
}

TEST(OsObjectConcurrency, CountsStayExactUnderContention) {
    test::ServicesInBlock services;
    const uint64_t usedBefore = services.Allocator().GetUsedSize();
    CLockObject* object = jxgl::CreateLockObject(services.Get());
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsOsObject());

    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([object] {
            for (int i = 0; i < kRounds; ++i) {
                object->AddRef();
                object->AddRef();
                object->Release();
                object->Release();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(object->GetRefCount(), 1);
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(services.Allocator().GetUsedSize(), usedBefore) << "the last release frees the object";
}

TEST(OsObjectConcurrency, ExactlyOneReleaseSeesZero) {
    test::ServicesInBlock services;
    for (int round = 0; round < 50; ++round) {
        CLockObject* object = jxgl::CreateLockObject(services.Get());
        ASSERT_NE(object, nullptr);
        constexpr int kThreads = 4;
        for (int i = 1; i < kThreads; ++i) object->AddRef();
        std::atomic<int> zeros{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                if (object->Release() == 0) zeros.fetch_add(1);
            });
        }
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(zeros.load(), 1);
    }
    EXPECT_EQ(services.Allocator().GetUsedSize(), 0u);
}

} // namespace

}  // namespace resource_base_test
