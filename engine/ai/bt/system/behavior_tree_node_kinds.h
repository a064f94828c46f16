#pragma once
// The kind codes of the engine's behaviour-tree nodes, as tree files store them and nodes
// answer them at run time, and the tags of the tree file. Shared with the data builder, which
// writes the same codes.
//
// A kind code is the type path hash of the node's class name, with one exception kept as
// stored data has it: the interval decorator's code is the hash of
// "CBehaviorTreeIntervalDecoratorNode" while its type name reads "CBehaviorIntervalDecoratorNode".

#include <cstdint>

namespace jxgl::bt_kind {

inline constexpr uint32_t kRoot = 0xF3836309;            ///< CBehaviorTreeRootNode
inline constexpr uint32_t kSelector = 0x0908082C;        ///< CBehaviorTreeSelectorNode
inline constexpr uint32_t kSequential = 0x416D418C;      ///< CBehaviorTreeSequentialNode
inline constexpr uint32_t kPriority = 0x313FB307;        ///< CBehaviorTreePriorityNode
inline constexpr uint32_t kProbability = 0x61BD23A4;     ///< CBehaviorTreeProbabilityNode
inline constexpr uint32_t kParallel = 0x9FB4C384;        ///< CBehaviorTreeParallelNode
inline constexpr uint32_t kOneSelector = 0xD3178794;     ///< CBehaviorTreeOneSelectorNode
inline constexpr uint32_t kStaticLink = 0xBD1BADA3;      ///< CBehaviorTreeStaticLinkNode
inline constexpr uint32_t kDynamicLink = 0xFBA44708;     ///< CBehaviorTreeDynamicLinkNode
inline constexpr uint32_t kJoint = 0x9A4DB939;           ///< CBehaviorTreeJointNode
inline constexpr uint32_t kLoopDecorator = 0x7240A566;   ///< CBehaviorTreeLoopDecoratorNode
inline constexpr uint32_t kConditionDecorator = 0x2252B2CB;  ///< CBehaviorTreeConditionDecoratorNode
inline constexpr uint32_t kReverseDecorator = 0xB0445F52;    ///< CBehaviorTreeReverseDecoratorNode
inline constexpr uint32_t kIntervalDecorator = 0x6A2539A5;   ///< CBehaviorIntervalDecoratorNode

/// One engine node kind: its code and the class name it answers from GetTypeName.
struct SNodeKind {
    uint32_t code;
    const char* typeName;
};

/// Every engine node kind, the root first.
inline constexpr SNodeKind kAll[] = {
    {kRoot, "CBehaviorTreeRootNode"},
    {kSelector, "CBehaviorTreeSelectorNode"},
    {kSequential, "CBehaviorTreeSequentialNode"},
    {kPriority, "CBehaviorTreePriorityNode"},
    {kProbability, "CBehaviorTreeProbabilityNode"},
    {kParallel, "CBehaviorTreeParallelNode"},
    {kOneSelector, "CBehaviorTreeOneSelectorNode"},
    {kStaticLink, "CBehaviorTreeStaticLinkNode"},
    {kDynamicLink, "CBehaviorTreeDynamicLinkNode"},
    {kJoint, "CBehaviorTreeJointNode"},
    {kLoopDecorator, "CBehaviorTreeLoopDecoratorNode"},
    {kConditionDecorator, "CBehaviorTreeConditionDecoratorNode"},
    {kReverseDecorator, "CBehaviorTreeReverseDecoratorNode"},
    {kIntervalDecorator, "CBehaviorIntervalDecoratorNode"},
};

/// Tree file magic ("TB1G" in the file).
inline constexpr uint32_t kTreeFileMagic = 0x47314254;
/// Blackboard section tag ("IBBG").
inline constexpr uint32_t kBlackboardSectionTag = 0x47424249;
/// Tree section tag ("ITBG").
inline constexpr uint32_t kTreeSectionTag = 0x47425449;
/// Tree section body magic, compared byte by byte.
inline constexpr char kTreeMagic[4] = {'J', 'X', 'B', 'T'};

/// Node record flags.
inline constexpr uint32_t kRecordLeaf = 1u << 0;        ///< a leaf of the embedding program
inline constexpr uint32_t kRecordName = 1u << 1;        ///< a name follows
inline constexpr uint32_t kRecordNodeId = 1u << 2;      ///< a node id follows
inline constexpr uint32_t kRecordSecondList = 1u << 3;  ///< a second list follows

/// Parameters and second-list words a record keeps; more are skipped.
inline constexpr int32_t kMaxParameters = 128;
/// Longest node name.
inline constexpr int32_t kMaxNameLength = 255;

} // namespace jxgl::bt_kind
