// A host-call round trip through the script math frame against a C function registered in
// Lua 5.4: the script's "hostloop" (acc = (acc + h(i)) % 1000003 for i in [0, n)) with h bound
// to the body of quon::math::RoundUpToPowerOf2, and the same loop in Lua as a `local function`
// calling a C function that rounds with the same kernel.
//
// Method: n = 100000 calls per run; the two interpreters take turns, one run each per
// iteration, timed in processor time. The benchmark reports "vs_lua" = the evaluator's fastest
// run / Lua's fastest run (the least disturbed by other work on the machine) and
// "vs_lua_sum" = the ratio of the summed times. Both must give the same result. Without the
// Lua development package the script runs alone.

#include "engine/core/math/math_kernels.h"
#include "engine/script/math/install_math_host_functions.h"
#include "engine/script/vm/call_arena.h"
#include "tools/script/script_samples.h"

#include "bench/engine/script/host_call_rig.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(IRONVALE_HAVE_LUA)
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

namespace {

constexpr int32_t kCalls = 100000;

zor::HostFunction RoundUpBody() {
    for (const auto& f : quon::script_math::MathHostFunctions())
        if (std::string(f.name) == "quon::math::RoundUpToPowerOf2") return f.body;
    return nullptr;
}

#if defined(IRONVALE_HAVE_LUA)
constexpr const char* kLuaSource = R"(
local h = ...
local function hostloop(n)
  local acc, i = 0, 0
  while i < n do acc = (acc + h(i)) % 1000003; i = i + 1 end
  return acc
end
return hostloop
)";

/// The C function Lua calls: the same rounding as the script body (0 stays 0).
int LuaRoundUp(lua_State* L) {
    const auto x = static_cast<uint32_t>(luaL_checkinteger(L, 1));
    lua_pushinteger(L, x == 0 ? 0 : static_cast<int32_t>(jxgl::RoundUpToPowerOfTwo(x)));
    return 1;
}

class LuaLoop {
public:
    LuaLoop() : m_state(luaL_newstate()) {
        luaL_openlibs(m_state);
        if (luaL_loadstring(m_state, kLuaSource) != LUA_OK) std::abort();
        lua_pushcfunction(m_state, &LuaRoundUp);
        if (lua_pcall(m_state, 1, 1, 0) != LUA_OK || !lua_isfunction(m_state, -1)) std::abort();
        m_function = luaL_ref(m_state, LUA_REGISTRYINDEX);
    }
    ~LuaLoop() { lua_close(m_state); }
    LuaLoop(const LuaLoop&) = delete;
    LuaLoop& operator=(const LuaLoop&) = delete;

    int64_t Call(int32_t n) {
        lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_function);
        lua_pushinteger(m_state, n);
        if (lua_pcall(m_state, 1, 1, 0) != LUA_OK) std::abort();
        const int64_t r = lua_tointeger(m_state, -1);
        lua_pop(m_state, 1);
        return r;
    }

private:
    lua_State* m_state;
    int m_function = LUA_NOREF;
};
#endif

void BM_MathHostCallRoundTrip(benchmark::State& state) {
    std::vector<jxgl::S_FLOAT_VECTOR4> storage(256);
    zor::ScriptRunRecord run;
    zor::CScriptCallArena arena(nullptr, storage.data(), storage.size() * 16, &run, 8);
    bench::HostCallRig script(tools::kScriptHostCallListing, {{"h", RoundUpBody()}}, &run);
#if defined(IRONVALE_HAVE_LUA)
    LuaLoop lua;
    if (lua.Call(kCalls) != script.Call("hostloop", {kCalls})) {
        state.SkipWithError("the script and Lua disagree");
        return;
    }
    bench::RunInTurns(
        state, [&] { benchmark::DoNotOptimize(script.Call("hostloop", {kCalls})); },
        [&] { benchmark::DoNotOptimize(lua.Call(kCalls)); }, bench::CpuSeconds, "vs_lua");
#else
    for (auto _ : state) benchmark::DoNotOptimize(script.Call("hostloop", {kCalls}));
#endif
    state.SetItemsProcessed(state.iterations() * kCalls);
}

BENCHMARK(BM_MathHostCallRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
