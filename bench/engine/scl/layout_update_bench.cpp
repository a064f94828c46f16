// A frame of layout animation and transform update read as a ratio against a named peer on
// the same machine:
//   - ours: a layout of 500 animated panes built from a layout file (one root, 499 children,
//     each child with curves on translation x, rotation z and scale x); one frame applies every
//     binding at the frame (CLayout::ApplyFrameToAllPanes) and updates local and world matrices
//     (CLayout::UpdateLayoutPaneTransforms).
//   - peer: the same 1497 curves evaluated with the same routine, then GLM composing the same
//     matrices (translation × rotation about z × scale, parent × local) for the same panes.

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/scl/base/layout_memory.h"
#include "engine/scl/math/layout_curve.h"
#include "engine/scl/model/layout/layout.h"
#include "engine/scl/model/pane/pane.h"
#include "engine/scl/system/layout_builder.h"
#include "tools/scl/layout_document_writer.h"

#include "bench/support/bench_support.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cstdio>
#include <vector>

namespace {

constexpr int kPanes = 500;
constexpr float kLastFrame = 120.0f;

tools::LayoutDocument Document() {
    tools::LayoutDocument doc;
    doc.version = "0059";
    doc.panes.resize(kPanes);
    for (int i = 1; i < kPanes; ++i) {
        doc.panes[i].record.parent = 0;
        for (int channel : {0, 5, 6}) {  // translation x, rotation z, scale x
            tools::LayoutDocumentCurve curve;
            curve.pane = static_cast<uint16_t>(i);
            curve.channel = static_cast<int8_t>(channel);
            const double base = channel == 6 ? 1.0 : 0.0;
            curve.keys = {{0.0, 20, 10, 0, 0, base, base, 3},
                          {kLastFrame, 0, 0, -20, -10, base + i % 7, base + i % 7, 3}};
            doc.curves.push_back(curve);
        }
    }
    return doc;
}

struct Fixture {
    std::vector<std::uint64_t> block = std::vector<std::uint64_t>(std::size_t{8} << 20);  // 64 MiB
    std::vector<std::uint64_t> stagingBlock = std::vector<std::uint64_t>(std::size_t{1} << 20);
    jxgl::CMemoryAllocator heap;
    jxgl::CMemoryAllocator staging;
    jxgl::scl::CLayout* layout = nullptr;
    std::vector<const jxgl::scl::CLayoutCurve*> curves;  // 3 per child pane

    Fixture() {
        heap.Initialize(block.data(), block.size() * 8, 4, 4, 16);
        staging.Initialize(stagingBlock.data(), stagingBlock.size() * 8, 4, 4, 16);
        const std::vector<std::uint8_t> file = tools::BuildLayoutDocument(Document());
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
        jxgl::scl::CLayoutBuilder builder(nullptr, nullptr, &heap, &staging, &heap);
        if (builder.OpenFile(&stream, 0, file.size())) layout = builder.Build(0, 0, 0, 0, 0, 0);
        builder.Reset();
        if (layout == nullptr) return;
        for (std::uint32_t p = 1; p < layout->PaneCount(); ++p) {
            const jxgl::scl::CPane* pane = layout->Panes().At(p);
            for (std::uint32_t b = 0; b < pane->BindingCount(); ++b) curves.push_back(pane->Binding(b).curve);
        }
    }
    ~Fixture() {
        if (layout != nullptr) layout->Release();
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_LayoutFrame(benchmark::State& state) {
    Fixture& f = Shared();
    if (f.layout == nullptr || f.curves.size() != 3 * (kPanes - 1)) {
        state.SkipWithError("the benchmark layout did not build");
        return;
    }
    const float eye[3] = {0.0f, 0.0f, 1000.0f};
    float frame = 0.0f;
    for (auto _ : state) {
        f.layout->ApplyFrameToAllPanes(frame);
        f.layout->UpdateLayoutPaneTransforms(eye, 1.0f / 60.0f);
        frame = frame >= kLastFrame ? 0.0f : frame + 1.0f;
        benchmark::DoNotOptimize(f.layout->Panes().At(kPanes - 1)->WorldMatrix());
    }
}
BENCHMARK(BM_LayoutFrame);

void BM_GlmFrame(benchmark::State& state) {
    Fixture& f = Shared();
    if (f.curves.size() != 3 * (kPanes - 1)) {
        state.SkipWithError("the benchmark layout did not build");
        return;
    }
    std::vector<glm::mat4> world(kPanes);
    const glm::mat4 root(1.0f);
    float frame = 0.0f;
    for (auto _ : state) {
        for (int p = 1; p < kPanes; ++p) {
            const auto* c = &f.curves[3 * (p - 1)];
            const float x = static_cast<float>(c[0]->Evaluate(frame));
            const float angle = glm::radians(static_cast<float>(c[1]->Evaluate(frame)));
            const float sx = static_cast<float>(c[2]->Evaluate(frame));
            glm::mat4 local = glm::translate(glm::mat4(1.0f), glm::vec3(x, 0.0f, 0.0f));
            local = glm::rotate(local, angle, glm::vec3(0.0f, 0.0f, 1.0f));
            local = glm::scale(local, glm::vec3(sx, 1.0f, 1.0f));
            world[p] = root * local;
        }
        frame = frame >= kLastFrame ? 0.0f : frame + 1.0f;
        benchmark::DoNotOptimize(world.data());
    }
}
BENCHMARK(BM_GlmFrame);

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_LayoutFrame", "BM_GlmFrame", "layout frame of 500 animated panes / GLM time ratio");
    return 0;
}
