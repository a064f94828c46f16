// The script evaluator against Lua 5.4 on six programs written the same way in both: recursive
// fib(27), an arithmetic loop, nested loops whose inner body reaches locals one scope out,
// decimal arithmetic, a host function called in a loop, and array element updates through
// element references. Method: each program is assembled, loaded and bound once; an iteration
// starts the entry point, runs it and reads the result. The Lua side defines every function
// as a `local function` (the host function as a local upvalue) and calls them through the C
// API. The two take turns, one call each per iteration, timed in processor time; each
// benchmark reports "vs_lua" = the evaluator's fastest call / Lua's fastest call (the goal is
// at most 1.2) and "vs_lua_sum" = the ratio of the summed times. Both sides must agree on
// the result.

#include "engine/core/memory/memory_allocator.h"
#include "engine/script/vm/byte_reader.h"
#include "engine/script/vm/environment.h"
#include "engine/script/vm/evaluator.h"
#include "engine/script/vm/instance.h"
#include "engine/script/vm/program.h"
#include "tools/script_assembler.h"
#include "tools/script_samples.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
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
local h = ...
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
local function loop(n)
  local acc, i = 0, 0
  while i < n do acc = (acc + i * 3) % 1000003; i = i + 1 end
  return acc
end
local function nested(n)
  local acc, i = 0, 0
  while i < n do
    local j = 0
    while j < 100 do acc = (acc + i * j) % 1000003; j = j + 1 end
    i = i + 1
  end
  return acc
end
local function decimal(n)
  local x, y, i = 0.0, 0.0, 0
  while i < n do x = x * 0.75 + 1.5; y = y * 0.5 + x; i = i + 1 end
  return math.floor(x + y + 0.5)
end
local function hostloop(n)
  local acc, i = 0, 0
  while i < n do acc = (acc + h(i)) % 1000003; i = i + 1 end
  return acc
end
local function arrays(n)
  local t = {0, 0, 0, 0, 0, 0, 0, 0}
  local i = 0
  while i < n do
    local k = i % 8 + 1
    t[k] = (t[k] + i) % 1000003
    i = i + 1
  end
  return t[1] + t[8]
end
return {fib = fib, loop = loop, nested = nested, decimal = decimal, hostloop = hostloop, arrays = arrays}
)";

/// The host function of "hostloop" on the evaluator's side: h(i) = (i * 7) & 1023.
uint16_t HostStep(zor::CHostCallContext* ctx) {
    zor::Value v;
    if (ctx->GetArgumentCount() != 1 || !ctx->GetArguments(&v) || !v.IsInteger()) return 0xFFFF;
    ctx->PushInteger((v.payload.i * 7) & 1023);
    return 1;
}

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
        ii.callbackCapacity = 4;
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
        if (m_program->FindSymbol("h") != nullptr) {
            zor::HostFunctionBinding binding;
            binding.callback = &HostStep;
            binding.mode = zor::BIND_ByName;
            binding.name = "h";
            if (!m_evaluator->RegisterHostFunction(binding)) std::abort();
        }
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
int LuaHostStep(lua_State* L) {
    lua_pushinteger(L, (luaL_checkinteger(L, 1) * 7) & 1023);
    return 1;
}

class LuaProgram {
public:
    LuaProgram() : m_state(luaL_newstate()) {
        luaL_openlibs(m_state);
        if (luaL_loadstring(m_state, kLuaSource) != LUA_OK) std::abort();
        lua_pushcfunction(m_state, &LuaHostStep);
        if (lua_pcall(m_state, 1, 1, 0) != LUA_OK || !lua_istable(m_state, -1)) std::abort();
        m_functions = luaL_ref(m_state, LUA_REGISTRYINDEX);
    }
    ~LuaProgram() { lua_close(m_state); }
    int64_t Call(const char* name, int32_t argument) {
        lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_functions);
        lua_getfield(m_state, -1, name);
        lua_pushinteger(m_state, argument);
        if (lua_pcall(m_state, 1, 1, 0) != LUA_OK) std::abort();
        const int64_t r = lua_tointeger(m_state, -1);
        lua_pop(m_state, 2);
        return r;
    }

private:
    lua_State* m_state;
    int m_functions = LUA_NOREF;
};
#endif

/// Processor time of this process in seconds: other work on a shared machine slows both
/// interpreters' wall-clock times unevenly, their processor times much less.
double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void RunVm(benchmark::State& state, const char* listing, const char* name, int32_t argument) {
    VmProgram vm(listing);
#if defined(IRONVALE_HAVE_LUA)
    // The two interpreters take turns, one call each per iteration, so that a change in the
    // machine's load reaches both; only the evaluator's calls count as the iteration's time.
    LuaProgram lua;
    if (lua.Call(name, argument) != vm.Call(name, argument)) {
        state.SkipWithError("the two interpreters disagree");
        return;
    }
    double vmSeconds = 0, luaSeconds = 0;
    double vmBest = 1e9, luaBest = 1e9;
    for (auto _ : state) {
        const double t0 = CpuSeconds();
        benchmark::DoNotOptimize(vm.Call(name, argument));
        const double t1 = CpuSeconds();
        state.PauseTiming();
        const double t2 = CpuSeconds();
        benchmark::DoNotOptimize(lua.Call(name, argument));
        const double t3 = CpuSeconds();
        vmSeconds += t1 - t0;
        luaSeconds += t3 - t2;
        vmBest = std::min(vmBest, t1 - t0);
        luaBest = std::min(luaBest, t3 - t2);
        state.ResumeTiming();
    }
    // The fastest call of each is the one least disturbed by other work on the machine.
    state.counters["vs_lua"] = vmBest / luaBest;
    state.counters["vs_lua_sum"] = vmSeconds / luaSeconds;
#else
    for (auto _ : state) benchmark::DoNotOptimize(vm.Call(name, argument));
#endif
}

void BM_VmFib27(benchmark::State& state) { RunVm(state, tools::kScriptFibListing, "fib", 27); }
void BM_VmArithmeticLoop(benchmark::State& state) { RunVm(state, tools::kScriptLoopListing, "loop", 1000000); }
void BM_VmNestedLoops(benchmark::State& state) { RunVm(state, tools::kScriptNestedListing, "nested", 10000); }
void BM_VmDecimalArithmetic(benchmark::State& state) {
    RunVm(state, tools::kScriptDecimalListing, "decimal", 1000000);
}
void BM_VmHostCallLoop(benchmark::State& state) {
    RunVm(state, tools::kScriptHostCallListing, "hostloop", 1000000);
}
void BM_VmArrayElements(benchmark::State& state) { RunVm(state, tools::kScriptArrayListing, "arrays", 1000000); }

BENCHMARK(BM_VmFib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VmArithmeticLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VmNestedLoops)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VmDecimalArithmetic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VmHostCallLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VmArrayElements)->Unit(benchmark::kMillisecond);

}  // namespace
