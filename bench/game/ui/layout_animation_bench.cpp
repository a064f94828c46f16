// Layout animation benchmark, read as a ratio against a peer running the same work on the
// same machine:
//
//   BM_UpdateFrame          CScreenLayoutManager::UpdateFrame over 1200 bound, active
//                           instances (groups 1 and 2): collect, animate on the twelve
//                           "ApplyAnimationJobQueue" workers, wait, walk the draw order
//   BM_TbbParallelFor       oneTBB's parallel_for over the same 1200 instances, grain 1, in a
//                           13-slot arena, each running the same per-instance job
//                           (CUILayoutInstance::StepOneFrame)
//
// Each instance's layout has eight panes and two looping animations with a curve per pane.
// Printed at the end: peer time / manager time (above 1: the manager is faster).

#include "bench/support/bench_support.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/scl/system/screen_layout_system.h"
#include "game/memory/app_memory_allocator.h"
#include "game/ui/layout/layout_instance.h"
#include "game/ui/layout/layout_registry.h"
#include "game/ui/layout/screen_layout_manager.h"
#include "tools/scl/layout_document_writer.h"

#include <benchmark/benchmark.h>

#if defined(IRONVALE_BENCH_HAVE_TBB)
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#endif

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace layout_animation_bench {

constexpr uint32_t kInstances = 1200;
constexpr uint32_t kLayout = 5;
constexpr const char* kPanes[] = {"Null_top", "p1", "p2", "p3", "p4", "p5", "p6", "p7"};
constexpr const char* kAnimations[] = {"LOOP_a", "LOOP_b"};

std::vector<uint8_t> LayoutFile() {
    tools::LayoutDocument doc;
    for (uint32_t i = 0; i < 8; ++i) {
        tools::LayoutDocumentPane pane;
        pane.name = kPanes[i];
        pane.record.kind = 0;
        pane.record.parent = i == 0 ? int16_t(-1) : int16_t(0);
        pane.record.width = 32;
        pane.record.height = 32;
        pane.record.position[0] = 4.0f * float(i);
        doc.panes.push_back(pane);
        tools::LayoutDocumentCurve curve;
        curve.pane = uint16_t(i);
        curve.channel = 0;
        curve.keys = {{0.0, 0, 0, 0, 0, 0, 0, 2}, {30.0, 0, 0, 0, 0, 100, 100, 2}};
        doc.curves.push_back(curve);
    }
    for (const char* name : kAnimations) {
        tools::LayoutDocumentAnimation animation;
        animation.name = name;
        animation.targets = {0};
        animation.record.end = 30;
        doc.animations.push_back(animation);
    }
    return tools::BuildLayoutDocument(doc);
}

class Files : public ILayoutFileSource {
public:
    bool GetLayoutFile(uint32_t, const uint8_t** data, uint64_t* size) override {
        *data = bytes.data();
        *size = bytes.size();
        return true;
    }
    std::vector<uint8_t> bytes = LayoutFile();
};

/// Services (for the workers), the UI heap, a screen-layout system and 1200 bound instances.
class Rig {
public:
    Rig() {
        m_services = static_cast<std::byte*>(::operator new(kServicesSize, std::align_val_t{16}));
        m_uiHeap = static_cast<std::byte*>(::operator new(kUIHeapSize, std::align_val_t{16}));
        m_layoutBlock = static_cast<std::byte*>(::operator new(kLayoutHeapSize, std::align_val_t{16}));
        jxgl::SFileSystemSettings settings;
        settings.flags = 0;
        m_core = jxgl::CCoreServices::CreateInBlock(m_services, kServicesSize, &settings);
        GetAppHeap(4).Initialize(m_uiHeap, kUIHeapSize, 4);
        m_layoutHeap.Initialize(m_layoutBlock, kLayoutHeapSize, 4, 4, 16);
        jxgl::scl::SScreenLayoutSystemSettings systemSettings;
        systemSettings.fourthHeapSize = 0;
        systemSettings.drawListHeapSize = 0;
        systemSettings.builderHeapSize = 32u << 20;
        m_system = jxgl::scl::CScreenLayoutSystem::Create(nullptr, nullptr, &m_layoutHeap, systemSettings);
        BuildLayoutRegistry();
        RegisterLayout(kLayout, kPanes, 8, kAnimations, 2, nullptr, 0, nullptr, 0, kInstances);
        manager.Initialize(CScreenLayoutManager::kGroupCapacities);
        threads = manager.StartAnimationWorkers();
        manager.SetLayoutFileSource(&m_files);
        if (m_system == nullptr || !manager.RequestLayoutLoad(kLayout)) return;
        for (uint32_t i = 0; i < kInstances; ++i) {
            auto instance = std::make_unique<CUILayoutInstance>(&manager);
            instance->SetLayout(kLayout, i < 1100 ? 1 : 2);
            instance->active = 1;
            if (!instance->Bind(0, 0)) return;
            instance->PlayAnimation(0, 1, true);
            instance->PlayAnimation(1, 1, true);
            instances.push_back(std::move(instance));
        }
    }
    ~Rig() {
        for (auto& instance : instances) instance->Unbind();
        instances.clear();
        manager.Shutdown();
        FreeLayoutRegistry();
        if (m_system != nullptr) m_system->Release();
        m_layoutHeap.Detach();
        GetAppHeap(4).Teardown();
        if (m_core != nullptr) m_core->Release();
        ::operator delete(m_layoutBlock, std::align_val_t{16});
        ::operator delete(m_uiHeap, std::align_val_t{16});
        ::operator delete(m_services, std::align_val_t{16});
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    bool Ready() const { return instances.size() == kInstances; }

    CScreenLayoutManager manager;
    std::vector<std::unique_ptr<CUILayoutInstance>> instances;
    uint32_t threads = 0;

private:
    static constexpr std::size_t kServicesSize = std::size_t{4} << 20;
    static constexpr std::size_t kUIHeapSize = std::size_t{16} << 20;
    static constexpr std::size_t kLayoutHeapSize = std::size_t{512} << 20;
    std::byte* m_services = nullptr;
    std::byte* m_uiHeap = nullptr;
    std::byte* m_layoutBlock = nullptr;
    jxgl::CCoreServices* m_core = nullptr;
    jxgl::CMemoryAllocator m_layoutHeap;
    jxgl::scl::CScreenLayoutSystem* m_system = nullptr;
    Files m_files;
};

void BM_UpdateFrame(benchmark::State& state) {
    Rig rig;
    if (!rig.Ready() || rig.threads == 0) {
        state.SkipWithError("the layout manager could not be set up");
        return;
    }
    for (auto _ : state) rig.manager.UpdateFrame(1.0f / 60.0f);
    if (rig.manager.LastAnimatedCount() != kInstances) state.SkipWithError("not every instance was animated");
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_UpdateFrame)->UseRealTime();

#if defined(IRONVALE_BENCH_HAVE_TBB)
void BM_TbbParallelFor(benchmark::State& state) {
    Rig rig;
    if (!rig.Ready()) {
        state.SkipWithError("the instances could not be set up");
        return;
    }
    std::vector<CUILayoutInstance*> list;
    for (auto& instance : rig.instances) {
        instance->timeStep = 1.0f / 60.0f;
        list.push_back(instance.get());
    }
    tbb::task_arena arena(13);
    for (auto _ : state) {
        arena.execute([&] {
            tbb::parallel_for(tbb::blocked_range<size_t>(0, list.size(), 1), [&](const tbb::blocked_range<size_t>& r) {
                for (size_t i = r.begin(); i != r.end(); ++i) list[i]->StepOneFrame();
            });
        });
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_TbbParallelFor)->UseRealTime();
#endif

} // namespace layout_animation_bench

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_TbbParallelFor/real_time", "BM_UpdateFrame/real_time", "parallel_for / layout manager frame");
    return 0;
}
