// The behaviour-tree system's globals, set-up and the seams of its functions (see
// behavior_tree_globals.h).

#include "engine/ai/bt/system/behavior_tree_globals.h"

#include "engine/core/services/core_services.h"
#include "engine/core/services/lock_object.h"

#include <atomic>

namespace jxgl {

namespace behavior_tree_globals {

std::atomic<bool> g_ready{false};

/// The standard pseudo-random sequence, one generator per thread, values 0..32767.
uint32_t DefaultRandom() {
    thread_local uint32_t state = 1;
    state = state * 214013u + 2531011u;
    return (state >> 16) & 0x7FFF;
}

} // namespace behavior_tree_globals

CBehaviorTreeGlobals& GetBehaviorTreeGlobals() {
    static CBehaviorTreeGlobals globals;
    return globals;
}

bool InitializeBehaviorTreeSystem(CBehaviorTreeGlobals& globals, const BehaviorTreeSettings& settings) {
    using namespace behavior_tree_globals;
    IMemoryAllocator* general = settings.generalHeap;
    if (general == nullptr && EngineServices() != nullptr) general = EngineServices()->GetAllocator();
    if (general == nullptr) return false;
    if (globals.lock != nullptr) ShutdownBehaviorTreeSystem(globals);
    globals.generalHeap = general;
    globals.workHeap = settings.workHeap != nullptr ? settings.workHeap : general;
    globals.textHeap = settings.textHeap;
    if (settings.lock != nullptr) {
        settings.lock->AddRef();
        globals.lock = settings.lock;
    } else {
        globals.lock = CreateLockObject(EngineServices());
    }
    if (globals.lock == nullptr) {
        globals.generalHeap = globals.workHeap = globals.textHeap = nullptr;
        g_ready = false;
        return false;
    }
    globals.randomFunction = settings.randomFunction;
    globals.conditionFunction = settings.conditionFunction;
    globals.debugPrintFunction = settings.debugPrintFunction;
    globals.timeFunction = settings.timeFunction;
    const int32_t count = settings.poolCount < BehaviorTreeSettings::kMaxPools ? settings.poolCount
                                                                               : BehaviorTreeSettings::kMaxPools;
    const bool ready = count > 0 ? globals.allocator.Setup(settings.pools, count, general, settings.fallback != 0)
                                 : globals.allocator.Setup(CFixedSizeAllocator::kDefaultPools,
                                                           CFixedSizeAllocator::kDefaultPoolCount, general, true);
    globals.parallel = settings.parallel;
    globals.trace = settings.trace;
    g_ready = ready;
    return ready;
}

void ShutdownBehaviorTreeSystem(CBehaviorTreeGlobals& globals) {
    if (globals.lock != nullptr) {
        globals.lock->Release();
        globals.lock = nullptr;
    }
    globals.allocator.Release();
    globals.debugNames.clear();
    globals.generalHeap = globals.workHeap = globals.textHeap = nullptr;
    globals.parallel = 0;
    globals.trace = 0;
    behavior_tree_globals::g_ready = false;
}

bool IsBehaviorTreeSystemReady() { return behavior_tree_globals::g_ready; }

uint32_t BehaviorTreeRandom() {
    const BehaviorTreeRandomFunction random = GetBehaviorTreeGlobals().randomFunction;
    return random != nullptr ? random() : behavior_tree_globals::DefaultRandom();
}

double BehaviorTreeTime() {
    const BehaviorTreeTimeFunction time = GetBehaviorTreeGlobals().timeFunction;
    if (time != nullptr) return time();
    const CCoreServices* services = EngineServices();
    const uint64_t frequency = services != nullptr ? uint64_t(services->GetCounterFrequency()) : 1000;
    return double(uint64_t(GetTimeCounter())) / double(frequency != 0 ? frequency : 1);
}

uint32_t EvaluateConditionCallback(uint32_t conditionId, uint8_t negate, CBehaviorTreeInstance* instance,
                                   void* argument, const uint32_t* parameters, uint8_t parameterCount) {
    const BehaviorTreeConditionFunction condition = GetBehaviorTreeGlobals().conditionFunction;
    return condition != nullptr ? condition(conditionId, negate, instance, argument, parameters, parameterCount) : 0;
}

const char* LookupDebugName(uint32_t treeId, uint32_t nodeId) {
    const auto& names = GetBehaviorTreeGlobals().debugNames;
    const auto tree = names.find(treeId);
    if (tree == names.end()) return "";
    const auto node = tree->second.find(nodeId);
    return node == tree->second.end() ? "" : node->second.c_str();
}

} // namespace jxgl
