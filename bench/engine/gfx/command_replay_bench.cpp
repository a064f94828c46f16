// Replaying recorded command words through the opcode table onto a context's state cache,
// against a memcpy of the same words (what handing them over costs at the least).

#include "bench/support/bench_support.h"
#include "engine/gfx/device/command/graphics_command.h"
#include "engine/gfx/device/recording/recording_context.h"

#include <bit>
#include <cstring>
#include <vector>

namespace command_replay_bench {

/// A stream of state commands of one to five words that change state on every replay.
std::vector<uint32_t> StateStream(size_t commands) {
    using namespace jxgl;
    std::vector<uint32_t> words;
    for (size_t i = 0; i < commands; ++i) {
        const uint32_t flip = static_cast<uint32_t>(i & 1);
        switch (i % 5) {
        case 0: words.push_back(MakeCommandWord(E_GraphicsCommand::SetDepthEnable, flip)); break;
        case 1: words.push_back(MakeCommandWord(E_GraphicsCommand::SetCullMode, 1 + flip)); break;
        case 2: words.insert(words.end(), {MakeCommandWord(E_GraphicsCommand::SetBlendFunction, 255), 0x1100u + flip}); break;
        case 3:
            words.insert(words.end(), {MakeCommandWord(E_GraphicsCommand::SetDepthBias, 0), std::bit_cast<uint32_t>(1.0f * flip),
                                       std::bit_cast<uint32_t>(2.0f)});
            break;
        default:
            words.insert(words.end(), {MakeCommandWord(E_GraphicsCommand::SetClipPlane, flip), 0, std::bit_cast<uint32_t>(1.0f),
                                       0, std::bit_cast<uint32_t>(static_cast<float>(i))});
            break;
        }
    }
    return words;
}

void BM_ReplayStateCommands(benchmark::State& state) {
    std::vector<uint32_t> words = StateStream(static_cast<size_t>(state.range(0)));
    jxgl::CGraphicsContext context;  // a mirror: it caches and compares, sending nothing
    for (auto _ : state) {
        if (!jxgl::ReplayCommands(context, words.data(), words.data() + words.size())) {
            state.SkipWithError("replay refused the stream");
            break;
        }
        benchmark::DoNotOptimize(context.DirtyStates());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(words.size() * 4));
}
BENCHMARK(BM_ReplayStateCommands)->Arg(4096);

void BM_CopyWords(benchmark::State& state) {
    const std::vector<uint32_t> words = StateStream(static_cast<size_t>(state.range(0)));
    std::vector<uint32_t> copy(words.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), words.data(), words.size() * 4);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(words.size() * 4));
}
BENCHMARK(BM_CopyWords)->Arg(4096);

} // namespace command_replay_bench

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_ReplayStateCommands/4096", "BM_CopyWords/4096", "replay time / memcpy time");
    return 0;
}
