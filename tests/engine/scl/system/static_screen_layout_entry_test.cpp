// The layout object type's entry and the layout file image as the layout loading reads them.

#include "engine/scl/system/static_screen_layout_entry.h"

#include "engine/core/object/type_info.h"
#include "engine/core/object/type_path_hash.h"
#include "tools/base/object_database_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace static_screen_layout_entry_test {

tools::PropertySpec Named(const char* name, uint32_t elementType, std::vector<uint32_t> words) {
    tools::PropertySpec property;
    property.elementType = elementType;
    property.count = uint32_t(words.size());
    property.nameHash = quon::TypePathHash(name);
    property.bytes.resize(words.size() * 4);
    if (!words.empty()) std::memcpy(property.bytes.data(), words.data(), property.bytes.size());
    return property;
}

TEST(StaticScreenLayoutEntry, PropertiesAreReadByNameAndOnlyFromLayoutObjects) {
    const uint32_t layoutType = jxgl::scl::StaticScreenLayoutTypeHash();
    // Unknown and non-word properties are stepped over; an empty property reads nothing.
    const std::vector<uint8_t> entry = tools::BuildObjectEntry(tools::InstanceEntry(
        0x100, layoutType,
        {Named("Unknown", quon::E_PropertyUInt32, {1, 2, 3}), Named("NumOfAdditionalPanes", quon::E_PropertyFloat, {9}),
         Named("JSCLResourceHash", quon::E_PropertyUInt32, {0xABCD}), Named("NumOfAdditionalTextures", quon::E_PropertyInt32, {4}),
         Named("IsDynamicDataContainer", quon::E_PropertyInt32, {uint32_t(-1)}),
         Named("SoundBankObjectHash", quon::E_PropertyUInt32, {})}));
    jxgl::scl::SStaticScreenLayoutEntry layout;
    ASSERT_TRUE(jxgl::scl::ReadStaticScreenLayoutEntry(entry.data(), layout));
    EXPECT_EQ(layout.fileHash, 0xABCDu);
    EXPECT_EQ(layout.additionalTextures, 4u);
    EXPECT_EQ(layout.additionalPanes, 0u) << "a float is no count";
    EXPECT_EQ(layout.dynamicDataContainer, -1);
    EXPECT_EQ(layout.soundBankHash, 0u);

    const std::vector<uint8_t> other = tools::BuildObjectEntry(
        tools::InstanceEntry(0x100, quon::kEmptyTypeHash, {Named("JSCLResourceHash", quon::E_PropertyUInt32, {7})}));
    const std::vector<uint8_t> reference = tools::BuildObjectEntry(tools::ReferenceEntry(0x100, 0x1, 0x2, {}));
    EXPECT_FALSE(jxgl::scl::ReadStaticScreenLayoutEntry(other.data(), layout));
    EXPECT_EQ(layout.fileHash, 0u);
    EXPECT_FALSE(jxgl::scl::ReadStaticScreenLayoutEntry(reference.data(), layout));
    EXPECT_FALSE(jxgl::scl::ReadStaticScreenLayoutEntry(nullptr, layout));
}

TEST(StaticScreenLayoutEntry, ALayoutFileImageNeedsItsMagicAndAWholeHeader) {
    const struct {
        const char* magic;
        uint32_t size;
        bool ok;
    } cases[] = {{"LCSJ", 76, true}, {"LCSJ", 200, true}, {"LCSJ", 75, false}, {"JSCL", 200, false}};
    for (const auto& c : cases) {
        std::vector<uint8_t> image(76, 0);
        std::memcpy(image.data(), c.magic, 4);
        std::memcpy(image.data() + 8, &c.size, 4);
        const void* record[2] = {image.data(), nullptr};
        const uint8_t* data = nullptr;
        uint64_t size = 1;
        EXPECT_EQ(jxgl::scl::GetLayoutFileImage(record, &data, &size), c.ok) << c.magic << " " << c.size;
        EXPECT_EQ(data, c.ok ? image.data() : nullptr);
        EXPECT_EQ(size, c.ok ? c.size : 0u);
    }
    const void* empty[2] = {nullptr, nullptr};
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    EXPECT_FALSE(jxgl::scl::GetLayoutFileImage(empty, &data, &size));
    EXPECT_FALSE(jxgl::scl::GetLayoutFileImage(nullptr, &data, &size));
}

} // namespace static_screen_layout_entry_test
