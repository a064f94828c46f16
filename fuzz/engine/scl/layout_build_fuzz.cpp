// Builds layouts from arbitrary bytes: a refused file must leave both heaps as they were, and
// a built layout must give all its memory back when it is released.

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/scl/math/layout_curve.h"
#include "engine/scl/model/layout/layout.h"
#include "engine/scl/model/pane_kinds/kind_pane.h"
#include "engine/scl/system/layout_builder.h"
#include "tools/scl/layout_document_writer.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// One engine heap per block, laid out on first use.
jxgl::CMemoryAllocator& HeapOver(std::vector<std::uint64_t>& block, jxgl::CMemoryAllocator& heap) {
    if (!heap.IsInitialized()) heap.Initialize(block.data(), block.size() * 8, 4, 4, 16);
    return heap;
}

// The sub-element list kind-11 panes keep here: elements of kinds 0..3 with their curves.
struct FuzzElementList final : jxgl::scl::ILayoutSubElements {
    std::int32_t Count() const override { return static_cast<std::int32_t>(curves.size()); }
    void Select(std::int32_t index) override { current = index; }
    void ApplyAt(float) override {}
    bool AddElement(std::uint32_t kind, const float*, const float*, std::uint32_t) override {
        if (kind > 3) return false;
        curves.emplace_back();
        return true;
    }
    bool BindElementCurve(std::int32_t, jxgl::scl::CLayoutCurve* curve) override {
        Check(current >= 0 && current < Count());
        curve->IncrementRefCount();
        curves[static_cast<std::size_t>(current)].push_back(curve);
        return true;
    }
    void Destroy() override {
        for (auto& bound : curves) {
            for (jxgl::scl::CLayoutCurve* curve : bound) curve->Release();
        }
        delete this;
    }
    std::vector<std::vector<jxgl::scl::CLayoutCurve*>> curves;
    std::int32_t current = -1;
};

jxgl::scl::ILayoutSubElements* MakeFuzzElementList(jxgl::scl::CPane&) { return new FuzzElementList; }

std::vector<std::uint8_t> Seed(const char* version) {
    tools::LayoutDocument doc;
    doc.version = version;
    doc.textures = {{"bg.dds", 0}, {"icon.dds", 1}};
    tools::LayoutDocumentPane picture;
    picture.record.kind = 1;
    picture.record.parent = 1;
    picture.maps = {{0xFFFF, 0, 1, {}, {}}};
    picture.patterns = {0, 1};
    tools::LayoutDocumentPane text;
    text.record.kind = 2;
    text.text = u"Seed";
    tools::LayoutDocumentPane frame;
    frame.record.kind = 3;
    tools::LayoutDocumentPane listed;
    listed.record.kind = 11;
    tools::LayoutDocumentPane shape;
    shape.record.kind = 8;
    shape.record.vertexCount = 3;
    shape.record.indexCount = 3;
    shape.vertexBytes.assign(3 * 40, 1);
    shape.indexBytes.assign(3 * 4, 0);
    doc.panes = {picture, text, frame, listed, shape};
    doc.elements = {{1, {1, 2, 3}, {4, 5}, 6, 3}, {2, {}, {}, 0, 0}, {0, {}, {}, 0, 3}};
    tools::LayoutDocumentElementCurve elementCurve;
    elementCurve.attachment = 1;
    elementCurve.keys = {{0.0, 0, 0, 0, 0, 0, 0, 2}, {5.0, 0, 0, 0, 0, 1, 1, 2}};
    doc.elementCurves = {elementCurve};
    doc.groups = {{"All", {0, 1, 2}}};
    tools::LayoutDocumentAnimation open;
    open.name = "Open";
    open.targets = {0};
    doc.animations = {open};
    tools::FrameEventSpec event;
    doc.events = {event};
    tools::LayoutDocumentCurve curve;
    curve.keys = {{0.0, 0, 0, 0, 0, 0, 0, 2}, {10.0, 0, 0, 0, 0, 1, 1, 3}};
    doc.curves = {curve};
    return tools::BuildLayoutDocument(doc);
}

} // namespace

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    for (const char* version : {"0026", "0031", "0038", "0043", "0051", "0054", "0055", "0059"}) {
        seeds->push_back(Seed(version));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::vector<std::uint64_t> layoutBlock(std::size_t{1} << 20);  // 8 MiB
    static std::vector<std::uint64_t> builderBlock(std::size_t{1} << 18);  // 2 MiB
    static jxgl::CMemoryAllocator layoutHeap;
    static jxgl::CMemoryAllocator stagingHeap;
    jxgl::CMemoryAllocator& heap = HeapOver(layoutBlock, layoutHeap);
    jxgl::CMemoryAllocator& builderHeap = HeapOver(builderBlock, stagingHeap);
    static const bool listsMade = (jxgl::scl::SetSubElementListMaker(11, MakeFuzzElementList), true);
    Check(listsMade);
    const std::uint64_t before = heap.GetUsedSize();
    const std::uint64_t builderBefore = builderHeap.GetUsedSize();
    {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, data, 0, size);
        jxgl::scl::CLayoutBuilder builder(nullptr, nullptr, &heap, &builderHeap, &heap);
        jxgl::scl::CLayout* layout = nullptr;
        if (builder.OpenFile(&stream, 0, size)) layout = builder.Build(0, 0, 0, 0, 0, 0);
        builder.Reset();
        if (layout != nullptr) {
            layout->ApplyFrameToAllPanes(3.0f);
            layout->Release();
        }
    }
    Check(heap.GetUsedSize() == before);
    Check(builderHeap.GetUsedSize() == builderBefore);
    return 0;
}
