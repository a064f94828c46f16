// The in-memory settings store: registry-like keys, case-blind names, failing writes.

#include "platform/fs/memory_settings_store.h"

#include <gtest/gtest.h>

namespace memory_settings_store_test {

namespace {

constexpr std::u16string_view kKey = u"Software\\Brightmoor\\IRONVALE SAGA\\Graphic Setting";

TEST(MemorySettingsStore, KeysAndValuesBehaveLikeTheRegistry) {
    platform::MemorySettingsStore store;
    EXPECT_FALSE(store.OpenKey(kKey));
    EXPECT_EQ(store.ReadDword(kKey, u"Vsync"), std::nullopt);
    ASSERT_TRUE(store.CreateKey(kKey));
    EXPECT_TRUE(store.OpenKey(u"SOFTWARE\\brightmoor\\ironvale saga\\graphic setting"));
    EXPECT_EQ(store.ValueCount(kKey), 0u);
    ASSERT_TRUE(store.WriteDword(kKey, u"Vsync", 3));
    ASSERT_TRUE(store.WriteDword(kKey, u"VSYNC", 2));
    EXPECT_EQ(store.ReadDword(kKey, u"vsync"), 2u);
    EXPECT_EQ(store.ValueCount(kKey), 1u);
}

TEST(MemorySettingsStore, FailingWritesChangeNothingButExistingKeysStillOpen) {
    platform::MemorySettingsStore store;
    ASSERT_TRUE(store.WriteDword(kKey, u"Vsync", 1));
    store.SetWritesFail(true);
    EXPECT_TRUE(store.CreateKey(kKey));
    EXPECT_FALSE(store.CreateKey(u"Software\\New"));
    EXPECT_FALSE(store.WriteDword(kKey, u"Vsync", 2));
    EXPECT_FALSE(store.OpenKey(u"Software\\New"));
    EXPECT_EQ(store.ReadDword(kKey, u"Vsync"), 1u);
    store.SetWritesFail(false);
    EXPECT_TRUE(store.WriteDword(kKey, u"Vsync", 2));
    EXPECT_EQ(store.ReadDword(kKey, u"Vsync"), 2u);
}

} // namespace

}  // namespace memory_settings_store_test
