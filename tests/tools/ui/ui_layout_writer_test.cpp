// UI layout files: every registered layout with names builds through the engine's layout
// builder, and its panes, animations and layout textures carry the registry's names in the
// registry's order.

#include "tools/ui/ui_layout_writer.h"

#include "game/ui/layout/layout_registry_source.h"
#include "tools/scl/layout_print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace ui_layout_writer_test {

std::string Print(const std::vector<uint8_t>& file) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    const bool built = tools::PrintLayoutFile(file, out);
    std::fclose(out);
    std::string printed(text, size);
    std::free(text);
    return built ? printed : std::string();
}

TEST(UILayoutWriterTest, LayoutsCarryTheRegistryNamesInOrder) {
    uint32_t checked = 0;
    for (const SLayoutRegistrySource& source : kLayoutRegistrySource) {
        if (source.panes.empty()) continue;
        const std::string printed = Print(tools::BuildUILayoutFile(source.id));
        ASSERT_FALSE(printed.empty()) << "layout " << source.id << " is refused";
        size_t at = 0;
        for (const char* name : source.panes) {
            at = printed.find(std::string("- ") + name + " (kind", at);
            EXPECT_NE(at, std::string::npos) << source.id << " pane " << name;
        }
        at = 0;
        for (const char* name : source.animations) {
            at = printed.find(std::string("animation ") + name + ":", at);
            EXPECT_NE(at, std::string::npos) << source.id << " animation " << name;
        }
        for (size_t t = 0; t < source.layoutTextures.size(); ++t) {
            const std::string line = "texture " + std::to_string(t) + ": " + source.layoutTextures[t] + "\n";
            EXPECT_NE(printed.find(line), std::string::npos) << source.id << " " << line;
        }
        ++checked;
    }
    EXPECT_GT(checked, 0u);
    EXPECT_TRUE(tools::UILayoutDocument(5000).panes.empty());
}

TEST(UILayoutWriterTest, TextNamedPanesAreWrittenAsTextPanes) {
    const tools::LayoutDocument message = tools::UILayoutDocument(52);  // the common message window
    ASSERT_EQ(message.panes.size(), 33u);
    const struct {
        size_t pane;
        uint8_t kind;
    } cases[] = {{7, 2}, {8, 0}, {10, 2}, {12, 0}, {32, 2}};
    for (const auto& c : cases) EXPECT_EQ(message.panes[c.pane].record.kind, c.kind) << message.panes[c.pane].name;
    EXPECT_EQ(tools::UILayoutDocument(190).panes[7].record.kind, 2) << "\"Text_name\"";
    EXPECT_EQ(tools::UILayoutPaneKind(nullptr), 0);
}

TEST(UILayoutWriterTest, MenuRowPicturesAreWrittenAsPicturePanesWithTheirPackagePictures) {
    const tools::LayoutDocument row = tools::UILayoutDocument(45);  // a main menu row
    ASSERT_EQ(row.panes.size(), 16u);
    const struct {
        size_t pane;
        uint8_t kind;
    } cases[] = {{4, 1}, {5, 1}, {6, 1}, {10, 1}, {13, 1}, {14, 2}};
    for (const auto& c : cases) EXPECT_EQ(row.panes[c.pane].record.kind, c.kind) << row.panes[c.pane].name;
    ASSERT_EQ(row.textures.size(), 16u);
    EXPECT_EQ(row.textures[0].first, "icon_menu_houmotsu_off");
    EXPECT_EQ(row.textures[15].first, "text_menu_setting_on");
}

} // namespace ui_layout_writer_test
