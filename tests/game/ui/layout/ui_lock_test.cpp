// The UI tables' lock: a lock object of its own from the engine, a section of its own where
// there is no engine.

#include "game/ui/layout/ui_lock.h"

#include "tests/engine/core/core_services_fixture.h"

#include <gtest/gtest.h>

#include <mutex>

namespace ui_lock_test {

TEST(UILock, EachLockHasASectionOfItsOwnWithOrWithoutTheEngine) {
    ASSERT_EQ(jxgl::EngineServices(), nullptr);
    {
        CUILock alone;
        EXPECT_FALSE(alone.HasLockObject());
        std::lock_guard<CUILock> outer(alone);
        std::lock_guard<CUILock> inner(alone);  // recursive
    }
    test::ServicesInBlock services;
    CUILock a, b;
    EXPECT_TRUE(a.HasLockObject());
    EXPECT_NE(&a.Section(), &b.Section());
    EXPECT_NE(&a.Section(), &services.Get()->GetGlobalLock()) << "not the engine's shared lock";
    std::lock_guard<CUILock> outer(a);
    std::lock_guard<CUILock> inner(a);
}

} // namespace ui_lock_test
