// The script evaluator against Lua 5.4 on the same two programs: recursive fib(27) and an
// arithmetic loop of a million steps. Method: each program is assembled, loaded and bound
// once; an iteration starts the entry point, runs it and reads the result. The Lua side
// defines the same functions as locals and calls them through the C API. Each evaluator
// benchmark also times the Lua program for the same number of calls and reports
// "vs_lua" = evaluator time / Lua time (the goal is at most 1.5).

#include "engine/core/memory/memory_allocator.h"
#include "engine/script/vm/byte_reader.h"
#include "engine/script/vm/environment.h"
#include "engine/script/vm/evaluator.h"
#include "engine/script/vm/instance.h"
#include "engine/script/vm/program.h"
#include "tools/script_assembler.h"
#include "tools/script_samples.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#if defined(IRONVALE_HAVE_LUA)
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

namespace {

constexpr const char* kLuaSource = R"(
function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
function loop(n)
  local acc, i = 0, 0
  while i < n do acc = (acc + i * 3) % 1000003; i = i + 1 end
  return acc
end
)";

constexpr int32_t kFibArgument = 27;
constexpr int32_t kLoopArgument = 1000000;

/// One loaded program with a bound evaluator in fixed storage.
class VmProgram {
public:
    explicit VmProgram(const char* listing) : m_block(static_cast<uint8_t*>(::operator new(kHeapSize, std::align_val_t{128}))) {
        m_heap.Initialize(m_block, kHeapSize, 4, 4, 16);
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
        if (m_program == nullptr || reader == nullptr || !m_program->Load(reader)) std::abort();
        reader->Destroy();
        zor::InstanceCreateInfo ii;
        ii.allocator = &m_heap;
        ii.program = m_program;
        ii.extraSlotCount = 4096;
        m_instance = zor::CInstance::Create(ii);
        zor::EvaluatorCreateInfo ei;
        ei.allocator = &m_heap;
        ei.environment = m_env;
        ei.valueCapacity = 1024;
        ei.scopeCapacity = 256;
        ei.markCapacity = 1024;
        ei.callDepth = 256;
        ei.blockCapacity = 64;
        ei.localsCapacity = 140;
        m_evaluator = zor::CEvaluator::Create(ei);
        if (m_instance == nullptr || m_evaluator == nullptr || !m_evaluator->Bind(m_program, m_instance)) std::abort();
    }
    ~VmProgram() {
        m_evaluator->Destroy();
        m_instance->Destroy();
        m_program->Destroy();
        m_env->Destroy();
        m_heap.Detach();
        ::operator delete(m_block, std::align_val_t{128});
    }

    int32_t Call(const char* name, int32_t argument) {
        zor::EntryPoint entry;
        m_evaluator->PushInteger(argument);
        if (!m_program->FindEntryPoint(name, &entry) || !m_evaluator->Start(entry, 1) || !m_evaluator->Run()) {
            std::abort();
        }
        zor::Value result;
        if (m_evaluator->GetResultCount() != 1 || !m_evaluator->GetResults(&result)) std::abort();
        return result.payload.i;
    }

private:
    static constexpr std::size_t kHeapSize = std::size_t{4} << 20;
    uint8_t* m_block;
    jxgl::CMemoryAllocator m_heap;
    std::vector<uint8_t> m_image;
    zor::CEnvironment* m_env = nullptr;
    zor::CProgram* m_program = nullptr;
    zor::CInstance* m_instance = nullptr;
    zor::CEvaluator* m_evaluator = nullptr;
};

#if defined(IRONVALE_HAVE_LUA)
class LuaProgram {
public:
    LuaProgram() : m_state(luaL_newstate()) {
        luaL_openlibs(m_state);
        if (luaL_dostring(m_state, kLuaSource) != LUA_OK) std::abort();
    }
    ~LuaProgram() { lua_close(m_state); }
    int64_t Call(const char* name, int32_t argument) {
        lua_getglobal(m_state, name);
        lua_pushinteger(m_state, argument);
        if (lua_pcall(m_state, 1, 1, 0) != LUA_OK) std::abort();
        const int64_t r = lua_tointeger(m_state, -1);
        lua_pop(m_state, 1);
        return r;
    }

private:
    lua_State* m_state;
};
#endif

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void RunVm(benchmark::State& state, const char* listing, const char* name, int32_t argument) {
    VmProgram vm(listing);
    const auto start = std::chrono::steady_clock::now();
    int64_t calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vm.Call(name, argument));
        ++calls;
    }
    const double vmSeconds = Seconds(std::chrono::steady_clock::now() - start);
#if defined(IRONVALE_HAVE_LUA)
    LuaProgram lua;
    const int32_t expected = vm.Call(name, argument);
    if (lua.Call(name, argument) != expected) state.SkipWithError("the two interpreters disagree");
    const auto luaStart = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < calls; ++i) benchmark::DoNotOptimize(lua.Call(name, argument));
    const double luaSeconds = Seconds(std::chrono::steady_clock::now() - luaStart);
    state.counters["vs_lua"] = vmSeconds / luaSeconds;
#else
    (void)vmSeconds;
#endif
}

void BM_VmFib27(benchmark::State& state) { RunVm(state, tools::kScriptFibListing, "fib", kFibArgument); }
void BM_VmArithmeticLoop(benchmark::State& state) { RunVm(state, tools::kScriptLoopListing, "loop", kLoopArgument); }

#if defined(IRONVALE_HAVE_LUA)
void BM_LuaFib27(benchmark::State& state) {
    LuaProgram lua;
    for (auto _ : state) benchmark::DoNotOptimize(lua.Call("fib", kFibArgument));
}
void BM_LuaArithmeticLoop(benchmark::State& state) {
    LuaProgram lua;
    for (auto _ : state) benchmark::DoNotOptimize(lua.Call("loop", kLoopArgument));
}
BENCHMARK(BM_LuaFib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaArithmeticLoop)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_VmFib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VmArithmeticLoop)->Unit(benchmark::kMillisecond);

}  // namespace
