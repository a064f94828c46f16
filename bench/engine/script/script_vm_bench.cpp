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

#include "engine/script/vm/evaluator.h"
#include "tools/script/script_samples.h"

#include "bench/engine/script/host_call_rig.h"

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

/// One loaded program with a bound evaluator in fixed storage ("h" bound when present).
class VmProgram {
public:
    explicit VmProgram(const char* listing) : m_rig(listing, {{"h", &HostStep}}, nullptr, Sizes()) {}
    int32_t Call(const char* name, int32_t argument) { return m_rig.Call(name, {argument}); }

private:
    static bench::HostCallRigSizes Sizes() {
        bench::HostCallRigSizes sizes;
        sizes.heapBytes = std::size_t{4} << 20;
        sizes.extraSlots = 4096;
        sizes.values = 1024;
        sizes.scopes = 256;
        sizes.marks = 1024;
        sizes.calls = 256;
        sizes.blocks = 64;
        sizes.locals = 140;
        return sizes;
    }
    bench::HostCallRig m_rig;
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
    bench::RunInTurns(
        state, [&] { benchmark::DoNotOptimize(vm.Call(name, argument)); },
        [&] { benchmark::DoNotOptimize(lua.Call(name, argument)); }, bench::CpuSeconds, "vs_lua");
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
