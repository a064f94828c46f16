#pragma once
// Makes the engine's node kinds from their kind codes and the parameters of a tree-file record
// (the loader's one table of engine kinds).
//
//   CBehaviorTreeNode* node = jxgl::CreateEngineNode(code, params, paramCount, weights, weightCount, &error);

#include <cstdint>

namespace jxgl {

class CBehaviorTreeNode;

/// Why CreateEngineNode made no node.
enum class EEngineNodeError : uint8_t {
    None,
    UnknownKind,     ///< a code that is no engine kind
    ParallelOff,     ///< a parallel node while the system's parallel flag is off
    BadMode,         ///< an order, result, policy, choice, loop or condition mode no node knows
    BadConditions,   ///< a condition list that passes its parameters or holds a malformed record
    OutOfMemory,
};

/// A new engine node of kind `kindCode` (from the node allocator) configured from the record's
/// parameters (missing ones read as 0) and second list (the weights, taken when not empty).
/// Null, with `error` set, when the kind or a parameter is refused or memory runs out. The
/// caller sets the kind code, node id and child array.
CBehaviorTreeNode* CreateEngineNode(uint32_t kindCode, const uint32_t* parameters, int32_t parameterCount,
                                    const uint32_t* secondList, int32_t secondCount, EEngineNodeError* error);

/// Whether `kindCode` names an engine node kind (the root included).
bool IsEngineNodeKind(uint32_t kindCode);

} // namespace jxgl
