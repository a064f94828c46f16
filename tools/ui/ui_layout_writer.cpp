// UI layout files from the layout registry source (ui_layout_writer.h).

#include "tools/ui/ui_layout_writer.h"

#include "game/ui/layout/layout_registry_source.h"

#include <cstring>

namespace tools {

LayoutDocument UILayoutDocument(uint32_t layoutId, uint32_t animationFrames) {
    LayoutDocument doc;
    for (const SLayoutRegistrySource& source : kLayoutRegistrySource) {
        if (source.id != layoutId) continue;
        for (const char* name : source.layoutTextures) doc.textures.emplace_back(name, 0u);
        // Package pictures follow the layout's own textures, so panes can show them by name.
        for (const char* name : source.packageTextures) doc.textures.emplace_back(name, 0u);
        for (size_t i = 0; i < source.panes.size(); ++i) {
            LayoutDocumentPane pane;
            pane.name = source.panes[i];
            pane.record.kind = UILayoutPaneKind(source.panes[i]);
            pane.record.parent = i == 0 ? int16_t(-1) : int16_t(0);
            pane.record.width = 16;
            pane.record.height = 16;
            doc.panes.push_back(pane);
        }
        for (const char* name : source.animations) {
            LayoutDocumentAnimation animation;
            animation.name = name;
            animation.record.end = animationFrames;
            doc.animations.push_back(animation);
        }
        break;
    }
    return doc;
}

uint8_t UILayoutPaneKind(const char* name) {
    if (name == nullptr) return 0;
    // Icons ("icon_...") and menu captions drawn as pictures ("text_menu_...") are picture panes.
    if (std::strncmp(name, "text_menu_", 10) == 0 || std::strncmp(name, "icon_", 5) == 0) return 1;
    if (std::strncmp(name, "Text", 4) == 0 || std::strncmp(name, "text", 4) == 0) return 2;
    // So are still pictures ("stl_..." or "..._stl_...").
    return std::strncmp(name, "stl_", 4) == 0 || std::strstr(name, "_stl_") != nullptr ? 1 : 0;
}

std::vector<uint8_t> BuildUILayoutFile(uint32_t layoutId, uint32_t animationFrames) {
    std::vector<uint8_t> file = BuildLayoutDocument(UILayoutDocument(layoutId, animationFrames));
    // The header block's first word is the file's size: the layout file resource kind reads
    // the image by it.
    const auto size = static_cast<uint32_t>(file.size());
    std::memcpy(file.data() + 8, &size, 4);
    return file;
}

} // namespace tools
