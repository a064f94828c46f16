// Tests of engine/core/base/processor_count.cpp.

#include "engine/core/base/processor_count.h"

#include "platform/os/system/system_info.h"

#include <gtest/gtest.h>

namespace processor_count_test {

namespace {

TEST(ProcessorCount, IsThePlatformsCountAndAtLeastOne) {
    EXPECT_GE(jxgl::GetProcessorCount(), 1u);
    EXPECT_EQ(jxgl::GetProcessorCount(), platform::os::GetProcessorCount());
}

} // namespace

}  // namespace processor_count_test
