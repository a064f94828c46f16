#pragma once
// The behaviour-tree system's globals: one object for the process holding what the embedding
// program supplies (its random, condition, debug-print and time functions, its heaps and its
// lock), the node allocator every node, state and instance comes from, and the parallel and
// trace flags.
//
//   jxgl::BehaviorTreeSettings settings;          // all none: engine defaults
//   settings.randomFunction = &MyRandom;
//   jxgl::InitializeBehaviorTreeSystem(jxgl::GetBehaviorTreeGlobals(), settings);
//   ... managers load trees, instances run ...
//   jxgl::ShutdownBehaviorTreeSystem(jxgl::GetBehaviorTreeGlobals());
//
// The functions left none have engine defaults: a per-thread pseudo-random generator
// (0..32767), conditions that read false, no trace output, and the engine's time counter.

#include "engine/ai/bt/system/fixed_size_allocator.h"

#include <cstdint>
#include <map>
#include <string>

namespace jxgl {

class CBehaviorTreeInstance;
class CLockObject;

/// Answers an unsigned 32-bit random number.
using BehaviorTreeRandomFunction = uint32_t (*)();
/// Answers one condition: (condition id, negate byte, instance, user argument, parameters,
/// parameter count) → a value whose low byte is the result. The negate byte is passed on;
/// applying it is the caller's job.
using BehaviorTreeConditionFunction = uint32_t (*)(uint32_t conditionId, uint8_t negate,
                                                   CBehaviorTreeInstance* instance, void* argument,
                                                   const uint32_t* parameters, uint8_t parameterCount);
/// Receives one trace line: (user argument, text).
using BehaviorTreeDebugPrintFunction = void (*)(void* argument, const char* text);
/// Answers the time in seconds.
using BehaviorTreeTimeFunction = double (*)();

/// The set-up record the embedding program fills before InitializeBehaviorTreeSystem.
struct BehaviorTreeSettings {
    static constexpr int32_t kMaxPools = 32;

    BehaviorTreeRandomFunction randomFunction = nullptr;          ///< none: per-thread generator
    BehaviorTreeConditionFunction conditionFunction = nullptr;    ///< none: every condition false
    BehaviorTreeDebugPrintFunction debugPrintFunction = nullptr;  ///< none: no trace output
    BehaviorTreeTimeFunction timeFunction = nullptr;              ///< none: the engine time counter
    IMemoryAllocator* generalHeap = nullptr;  ///< parent of the pools; none: the services' allocator
    IMemoryAllocator* workHeap = nullptr;     ///< the loader's scratch; none: the general heap
    IMemoryAllocator* textHeap = nullptr;     ///< trace texts; none: no trace texts
    CLockObject* lock = nullptr;              ///< shared when given, made when none
    uint8_t parallel = 0;                     ///< allows parallel nodes, switches the resume stack off
    uint8_t trace = 0;                        ///< switches the debug trace on
    PoolSpec pools[kMaxPools] = {};           ///< the node allocator's pool table
    int32_t poolCount = 0;                    ///< 0 or less: the default table, fallback on
    uint8_t fallback = 0;                     ///< the fallback flag with a given table
};

/// The process-wide state of the behaviour-tree system.
class CBehaviorTreeGlobals {
public:
    BehaviorTreeRandomFunction randomFunction = nullptr;
    BehaviorTreeConditionFunction conditionFunction = nullptr;
    BehaviorTreeDebugPrintFunction debugPrintFunction = nullptr;
    BehaviorTreeTimeFunction timeFunction = nullptr;
    IMemoryAllocator* generalHeap = nullptr;
    IMemoryAllocator* workHeap = nullptr;
    IMemoryAllocator* textHeap = nullptr;
    CFixedSizeAllocator allocator;  ///< the node allocator
    CLockObject* lock = nullptr;
    uint8_t parallel = 0;
    uint8_t trace = 0;
    /// Debug names by tree id, then node id. Nothing in the engine fills it; tools may.
    std::map<uint32_t, std::map<uint32_t, std::string>> debugNames;

    /// Whether nodes run without the resume stack (parallel nodes allowed).
    bool IsParallel() const { return parallel != 0; }
};

/// The single globals object, made on first use (thread-safe) and destroyed at process exit.
CBehaviorTreeGlobals& GetBehaviorTreeGlobals();
/// Applies `settings` and answers whether the system is ready: false when no general heap or
/// no lock can be had or the pool table is refused.
bool InitializeBehaviorTreeSystem(CBehaviorTreeGlobals& globals, const BehaviorTreeSettings& settings);
/// Undoes InitializeBehaviorTreeSystem: the lock reference, the pools, the debug names.
void ShutdownBehaviorTreeSystem(CBehaviorTreeGlobals& globals);
/// Whether the last InitializeBehaviorTreeSystem succeeded (and no shutdown followed).
bool IsBehaviorTreeSystemReady();

/// The random function's answer, or the per-thread generator's (0..32767).
uint32_t BehaviorTreeRandom();
/// The time function's answer, or the engine time counter over its frequency, in seconds.
double BehaviorTreeTime();
/// The condition function's answer, or 0 (false) when none is configured.
uint32_t EvaluateConditionCallback(uint32_t conditionId, uint8_t negate, CBehaviorTreeInstance* instance,
                                   void* argument, const uint32_t* parameters, uint8_t parameterCount);
/// The debug name of a node, or the empty text.
const char* LookupDebugName(uint32_t treeId, uint32_t nodeId);

/// The node allocator of the globals.
inline CFixedSizeAllocator& BehaviorTreeAllocator() { return GetBehaviorTreeGlobals().allocator; }
/// The request record of every behaviour-tree allocation (requester 4302).
inline constexpr SAllocTag kBehaviorTreeAllocTag{kBehaviorTreeRequester, 0, nullptr};

} // namespace jxgl
