#include "tools/game/demo_data_set.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace demo_data_set_test {

namespace {

TEST(DemoDataSet, WritesTheProgramsFoldersAndSettings) {
    test::TempFolder folder;
    tools::WriteDemoDataSet(folder.Path() / "demo");
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "demo" / "asset" / "release"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "demo" / "ironvale.cfg"));
}

} // namespace

}  // namespace demo_data_set_test
