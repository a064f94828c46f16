// Handing recorded segments to the dispatcher thread, which replays them onto its context,
// against a single-producer single-consumer lock-free queue (Boost) carrying the same
// segments to a thread that replays them onto a context of its own.

#include "bench/support/bench_support.h"
#include "engine/core/services/core_services.h"
#include "engine/gfx/device/command/graphics_command.h"
#include "engine/gfx/graphics_device.h"
#include "platform/gpu/null_gpu_device.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#if IRONVALE_BENCH_HAVE_BOOST
#include <boost/lockfree/spsc_queue.hpp>
#endif

namespace segment_handover_bench {

constexpr size_t kSegmentCommands = 32;

/// One segment's commands: state changes that the replay compares and stores.
std::vector<uint32_t> SegmentWords() {
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < kSegmentCommands; ++i) {
        words.push_back(jxgl::MakeCommandWord(i % 2 == 0 ? jxgl::E_GraphicsCommand::SetDepthEnable
                                                          : jxgl::E_GraphicsCommand::SetCullMode,
                                              i % 2 == 0 ? (i >> 1) & 1 : 1 + ((i >> 1) & 1)));
    }
    return words;
}

platform::HResult QuietNullGpu(platform::gpu::IGpuDevice** out) {
    auto* device = platform::gpu::NullGpuDevice::Create();
    device->SetCallLogEnabled(false);
    *out = device;
    return platform::S_OK;
}

void BM_DeviceSegmentHandover(benchmark::State& state) {
    std::vector<std::byte> block(std::size_t{32} << 20);
    jxgl::SFileSystemSettings settings;
    settings.flags = 0;
    jxgl::CCoreServices* services = jxgl::CCoreServices::CreateInBlock(block.data(), block.size(), &settings);
    jxgl::DeviceCreateParams params;
    jxgl::InitDeviceCreateParams(params);
    params.gpuFactory = QuietNullGpu;
    params.runtime.frameCount = 2;
    jxgl::CGraphicsDevice* device = jxgl::CreateGraphicsDevice(&params, nullptr);
    jxgl::DisplayParams display;
    if (device == nullptr || !device->Setup(display, nullptr)) {
        state.SkipWithError("no device");
        if (device != nullptr) device->Release();
        if (services != nullptr) services->Release();
        return;
    }
    const std::vector<uint32_t> words = SegmentWords();
    for (auto _ : state) {
        device->Write(words.data(), static_cast<uint32_t>(words.size()));
        device->FlushCommands(false);
    }
    device->WaitStreamMarker(device->InsertStreamMarker());
    state.SetItemsProcessed(state.iterations());
    device->Release();
    services->Release();
}
BENCHMARK(BM_DeviceSegmentHandover)->UseRealTime();

#if IRONVALE_BENCH_HAVE_BOOST
struct Segment {
    const uint32_t* begin = nullptr;
    const uint32_t* end = nullptr;
};

void BM_SpscQueueHandover(benchmark::State& state) {
    const std::vector<uint32_t> words = SegmentWords();
    std::vector<uint32_t> buffer(std::size_t{1} << 20);  // far more than the queue can hold
    boost::lockfree::spsc_queue<Segment, boost::lockfree::capacity<128>> queue;
    std::atomic<bool> done{false};
    std::atomic<uint64_t> replayed{0};
    std::thread consumer([&] {
        jxgl::CGraphicsContext context;
        Segment s;
        for (;;) {
            if (queue.pop(s)) {
                jxgl::ReplayCommands(context, const_cast<uint32_t*>(s.begin), const_cast<uint32_t*>(s.end));
                replayed.fetch_add(1, std::memory_order_release);
            } else if (done.load(std::memory_order_acquire)) {
                break;
            } else {
                std::this_thread::yield();
            }
        }
    });
    size_t at = 0;
    uint64_t pushed = 0;
    for (auto _ : state) {
        if (at + words.size() > buffer.size()) at = 0;
        std::memcpy(buffer.data() + at, words.data(), words.size() * 4);
        const Segment s{buffer.data() + at, buffer.data() + at + words.size()};
        while (!queue.push(s)) std::this_thread::yield();
        at += words.size();
        ++pushed;
    }
    while (replayed.load(std::memory_order_acquire) != pushed) std::this_thread::yield();
    done.store(true, std::memory_order_release);
    consumer.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpscQueueHandover)->UseRealTime();
#endif

} // namespace segment_handover_bench

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_DeviceSegmentHandover/real_time", "BM_SpscQueueHandover/real_time",
                        "device hand-over time / spsc_queue time per segment");
    return 0;
}
