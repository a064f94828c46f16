#pragma once
// What the script benchmarks share: a program assembled from a listing, loaded and bound once
// to an evaluator whose host calls see a given run record (where their handle arrays live),
// with native globals bound by name to host function bodies; and the loop that runs our side
// and a peer in turns and reports their ratio.
//
//   zor::ScriptRunRecord run;                    // arrays made in a call arena over `run`
//   bench::HostCallRig rig(listing, {{"host", body}}, &run);
//   int32_t r = rig.Call("run", {});             // starts "run", runs it, reads its one result
//   bench::RunInTurns(state, [&] { rig.Call("run", {}); }, [&] { peer(); }, bench::NowSeconds, "vs_peer");
//
// Set-up failures abort: a benchmark that cannot run its program has nothing to measure.

#include "engine/core/memory/memory_allocator.h"
#include "engine/script/vm/byte_reader.h"
#include "engine/script/vm/call_arena.h"
#include "engine/script/vm/environment.h"
#include "engine/script/vm/evaluator.h"
#include "engine/script/vm/instance.h"
#include "engine/script/vm/program.h"
#include "tools/script/script_assembler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace bench {

/// Heap and evaluator sizes of a rig.
struct HostCallRigSizes {
    std::size_t heapBytes = std::size_t{1} << 20;
    uint32_t extraSlots = 256;   ///< instance slots for the scopes of running functions
    uint32_t values = 256;
    uint32_t scopes = 64;
    uint32_t marks = 64;
    uint32_t calls = 32;
    uint32_t blocks = 16;
    uint32_t locals = 64;
};

class HostCallRig {
public:
    /// Binds each host body to its native global; a name the program does not hold is skipped.
    HostCallRig(const std::string& listing, std::initializer_list<std::pair<const char*, zor::HostFunction>> hosts,
                zor::ScriptRunRecord* run, const HostCallRigSizes& sizes = HostCallRigSizes())
        : m_heapBytes(sizes.heapBytes),
          m_block(static_cast<uint8_t*>(::operator new(m_heapBytes, std::align_val_t{128}))) {
        m_heap.Initialize(m_block, m_heapBytes, 4, 4, 16);
        tools::ScriptAssembler assembler;
        if (!assembler.Assemble(listing)) {
            std::fprintf(stderr, "assembly failed: %s\n", assembler.Error().c_str());
            std::abort();
        }
        m_image = assembler.Image();
        m_env = zor::CEnvironment::Create(&m_heap);
        zor::ProgramCreateInfo pi;
        pi.allocator = &m_heap;
        pi.environment = m_env;
        m_program = zor::CProgram::Create(pi);
        zor::CMemoryByteReader* reader = zor::CMemoryByteReader::Create({&m_heap, m_image.data(), m_image.size()});
        if (m_program == nullptr || reader == nullptr || !m_program->Load(reader)) Fail("the program did not load");
        reader->Destroy();
        zor::InstanceCreateInfo ii;
        ii.allocator = &m_heap;
        ii.program = m_program;
        ii.callbackCapacity = 4;
        ii.extraSlotCount = sizes.extraSlots;
        m_instance = zor::CInstance::Create(ii);
        zor::EvaluatorCreateInfo ei;
        ei.allocator = &m_heap;
        ei.environment = m_env;
        ei.valueCapacity = sizes.values;
        ei.scopeCapacity = sizes.scopes;
        ei.markCapacity = sizes.marks;
        ei.callDepth = sizes.calls;
        ei.blockCapacity = sizes.blocks;
        ei.localsCapacity = sizes.locals;
        m_evaluator = zor::CEvaluator::Create(ei);
        if (m_instance == nullptr || m_evaluator == nullptr || !m_evaluator->Bind(m_program, m_instance)) {
            Fail("no instance or evaluator");
        }
        for (const auto& [name, body] : hosts) {
            if (m_program->FindSymbol(name) == nullptr) continue;
            zor::HostFunctionBinding binding;
            binding.callback = body;
            binding.mode = zor::BIND_ByName;
            binding.name = name;
            if (body == nullptr || !m_evaluator->RegisterHostFunction(binding)) Fail(name);
        }
        m_evaluator->SetUserData(run);
    }
    ~HostCallRig() {
        m_evaluator->Destroy();
        m_instance->Destroy();
        m_program->Destroy();
        m_env->Destroy();
        m_heap.Detach();
        ::operator delete(m_block, std::align_val_t{128});
    }
    HostCallRig(const HostCallRig&) = delete;
    HostCallRig& operator=(const HostCallRig&) = delete;

    /// Starts `entry` with integer arguments, runs it and answers its one integer result.
    int32_t Call(const char* entry, std::initializer_list<int32_t> args) {
        zor::EntryPoint ep;
        for (int32_t a : args) m_evaluator->PushInteger(a);
        if (!m_program->FindEntryPoint(entry, &ep) || !m_evaluator->Start(ep, static_cast<uint32_t>(args.size())) ||
            !m_evaluator->Run()) {
            Fail(entry);
        }
        zor::Value result;
        if (m_evaluator->GetResultCount() != 1 || !m_evaluator->GetResults(&result)) Fail("the result count");
        return result.payload.i;
    }

    /// Stops the program with the step that failed.
    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "host call rig: %s\n", what);
        std::abort();
    }

private:
    std::size_t m_heapBytes;
    uint8_t* m_block;
    jxgl::CMemoryAllocator m_heap;
    std::vector<uint8_t> m_image;
    zor::CEnvironment* m_env = nullptr;
    zor::CProgram* m_program = nullptr;
    zor::CInstance* m_instance = nullptr;
    zor::CEvaluator* m_evaluator = nullptr;
};

/// Seconds on a steady clock (fine enough for calls of a few microseconds).
inline double NowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// Processor seconds of this process: other work on a shared machine slows wall-clock times
/// unevenly, processor times much less (for calls long enough for the clock's resolution).
inline double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

/// Runs `ours` and `peer` in turns, one call each per iteration, so that a change in the
/// machine's load reaches both; only our calls count as the iteration's time. Sets the
/// counters `name` = our fastest call / the peer's fastest call (the calls least disturbed by
/// other work) and `name`_sum = the ratio of the summed times.
template <class Ours, class Peer, class Clock>
void RunInTurns(benchmark::State& state, Ours&& ours, Peer&& peer, Clock clock, const std::string& name) {
    double oursSum = 0, peerSum = 0, oursBest = 1e9, peerBest = 1e9;
    for (auto _ : state) {
        const double t0 = clock();
        ours();
        const double t1 = clock();
        state.PauseTiming();
        const double t2 = clock();
        peer();
        const double t3 = clock();
        oursSum += t1 - t0;
        peerSum += t3 - t2;
        oursBest = std::min(oursBest, t1 - t0);
        peerBest = std::min(peerBest, t3 - t2);
        state.ResumeTiming();
    }
    state.counters[name] = oursBest / peerBest;
    state.counters[name + "_sum"] = oursSum / peerSum;
}

}  // namespace bench
