// Printing a built screen layout, and the sample layout file.

#include "tools/scl/layout_print.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/scl/model/animation/layout_animation_data.h"
#include "engine/scl/model/animation/pane_group.h"
#include "engine/scl/model/layout/layout.h"
#include "engine/scl/model/pane_kinds/kind_pane.h"
#include "engine/scl/system/layout_builder.h"
#include "tools/scl/layout_document_writer.h"

namespace tools {

namespace layout_print_detail {

void PrintPane(std::FILE* out, jxgl::scl::CPane* pane, int depth) {
    const jxgl::S_FLOAT_VECTOR4* t = pane->LocalMatrix() != nullptr ? &pane->LocalMatrix()->r[3] : nullptr;
    std::fprintf(out, "%*s- %s (kind %u) %dx%d at (%.1f, %.1f, %.1f)%s, %u binding(s)\n", depth * 2, "", pane->Name(),
                 pane->Kind(), pane->width, pane->height, t ? t->x : 0.0f, t ? t->y : 0.0f, t ? t->z : 0.0f,
                 (pane->Flags() & jxgl::scl::CPane::kHidden) ? ", hidden" : "", pane->BindingCount());
    for (uint32_t c = 0; c < pane->ChildCount(); ++c) PrintPane(out, pane->Child(c), depth + 1);
}

} // namespace layout_print_detail

bool PrintLayoutFile(const std::vector<uint8_t>& file, std::FILE* out) {
    std::vector<std::uint64_t> block(std::size_t{1} << 20);  // 8 MiB for the layout
    std::vector<std::uint64_t> stagingBlock(std::size_t{1} << 17);  // 1 MiB for staging
    jxgl::CMemoryAllocator heap;
    jxgl::CMemoryAllocator staging;
    heap.Initialize(block.data(), block.size() * 8, 4, 4, 16);
    staging.Initialize(stagingBlock.data(), stagingBlock.size() * 8, 4, 4, 16);
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
    jxgl::scl::CLayoutBuilder builder(nullptr, nullptr, &heap, &staging, &heap);
    if (!builder.OpenFile(&stream, 0, file.size())) {
        std::fprintf(out, "not a screen-layout file of versions 0024 to 0059\n");
        return false;
    }
    const uint32_t version = builder.Header().version;
    jxgl::scl::CLayout* layout = builder.Build(0, 0, 0, 0, 0, 0);
    builder.Reset();
    if (layout == nullptr) {
        std::fprintf(out, "the layout file does not build\n");
        return false;
    }
    std::fprintf(out, "version %c%c%c%c, screen %dx%d\n", version >> 24, (version >> 16) & 0xFF, (version >> 8) & 0xFF,
                 version & 0xFF, layout->ScreenWidth(), layout->ScreenHeight());
    for (uint32_t t = 0; t < layout->Textures().Count(); ++t) std::fprintf(out, "texture %u: %s\n", t, layout->Textures()[t].name);
    std::fprintf(out, "panes (%u):\n", layout->PaneCount());
    for (uint32_t p = 0; p < layout->PaneCount(); ++p) {
        jxgl::scl::CPane* pane = layout->Panes().At(p);
        if (pane->Parent() == nullptr) layout_print_detail::PrintPane(out, pane, 1);
    }
    for (uint32_t g = 0; g < layout->PaneGroupCount(); ++g) {
        std::fprintf(out, "group %s: %u member(s)\n", layout->PaneGroup(g)->Name(), layout->PaneGroup(g)->MemberCount());
    }
    for (uint32_t a = 0; a < layout->AnimationDataCount(); ++a) {
        const jxgl::scl::CLayoutAnimationData* data = layout->AnimationData(a);
        std::fprintf(out, "animation %s: frames %u..%u, %u target(s), %u event(s)\n", data->Name(), data->startFrame,
                     data->endFrame, data->TargetCount(), data->EventCount());
    }
    layout->Release();
    return true;
}

std::vector<uint8_t> SampleLayoutFile(const std::string& version) {
    LayoutDocument doc;
    doc.version = version;
    doc.textures = {{"background.dds", 0}, {"icon.dds", 1}};
    LayoutDocumentPane root;
    root.name = "Root";
    root.record.kind = 0;
    root.record.width = 1920, root.record.height = 1080;
    LayoutDocumentPane picture;
    picture.name = "Icon";
    picture.record.kind = 1;
    picture.record.parent = 0;
    picture.record.width = 128, picture.record.height = 128;
    picture.record.position[0] = -400.0f;
    picture.maps = {{0xFFFF, 0, 1, {}, {}}};
    LayoutDocumentPane text;
    text.name = "Title";
    text.record.kind = 2;
    text.record.parent = 0;
    text.record.width = 600, text.record.height = 64;
    text.text = u"Ironvale";
    LayoutDocumentPane frame;
    frame.name = "Frame";
    frame.record.kind = 3;
    frame.record.parent = 0;
    doc.panes = {root, picture, text, frame};
    doc.groups = {{"Menu", {1, 2, 3}}};
    LayoutDocumentAnimation open;
    open.name = "Open";
    open.targets = {0};
    open.record.end = 30;
    doc.animations = {open};
    FrameEventSpec event;
    event.frameOffset = 15;
    doc.events = {event};
    LayoutDocumentCurve slide;
    slide.pane = 1;
    slide.channel = 0;
    slide.keys = {{0.0, 0, 0, 0, 0, -600, -600, 2}, {30.0, 0, 0, 0, 0, -400, -400, 2}};
    doc.curves = {slide};
    doc.view.width = 1920, doc.view.height = 1080;
    return BuildLayoutDocument(doc);
}

} // namespace tools
