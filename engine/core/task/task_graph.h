#pragma once
// The frame task graph at run time. A graph object (TypeInfo::Object::System::TaskGraph)
// holds nodes and the edges between them; every typed node carries a task-node object
// (ITaskNode) whose Run is the node's work for one frame. While the graph is attached to the
// scheduler every node has a scheduler task (CTaskGraphTask) that runs once per frame after
// all its predecessors ran; the one untyped end node marks the frame boundary, where the
// root task can switch to another graph, pause the workers or stop.
//
// Graph rules: the end node is untyped; every other untyped node is a begin node whose only
// predecessor is the end node (edge end -> begin); every typed node has a predecessor and
// lies upstream of the end node; cycles pass through the end node only. Validate checks
// them before a graph is used.
//
//   quon::CTaskGraphObject graph;                                  // built by code or a file
//   quon::CTaskGraphNode* begin = graph.CreateNode(nullptr, 0, 0, allocator);
//   quon::CTaskGraphNode* work = graph.CreateNode(&updateNode, typeHash, 0, allocator);
//   quon::CTaskGraphNode* end = graph.CreateNode(nullptr, 0, 0, allocator);
//   graph.LinkNodes(end, begin, allocator); graph.LinkNodes(begin, work, allocator);
//   graph.LinkNodes(work, end, allocator);  graph.SetEndNode(end);
//
// The scheduler holds graphs as object records; it reaches their readiness, instance and
// references through STaskGraphRecordOps: by default those of object records (the record's
// instance is the CTaskGraphObject, engine/core/data/graph/task_graph_types.h); tests install others.

#include "engine/core/task/task.h"

#include <atomic>
#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

namespace quon {

class CFrameMeter;
class CQuonSystem;
class CTaskGraphTask;
class CTaskScheduler;
class ITaskNodeTypeInfo;
struct CObjectRecord;

/// System state bits the frame boundary reads.
inline constexpr std::uint32_t kSystemStateEndGraph = 0x00100000u;      ///< bit 20
inline constexpr std::uint32_t kSystemStateFramePause = 0x01000000u;    ///< bit 24
/// Cancel bit of a graph task's state word; bits 0..23 hold its predecessor count.
inline constexpr std::uint32_t kGraphTaskCancel = 0x80000000u;
inline constexpr std::uint32_t kGraphTaskCountMask = 0x00FFFFFFu;

/// A task-node object: the work of one graph node.
class ITaskNode {
public:
    virtual ~ITaskNode() = default;
    /// Releases what the object holds (flag 1: it is being freed).
    virtual void Destroy(std::uint32_t flags) { (void)flags; }
    /// The node's work for one frame; `task` is the scheduling context for forks and waits.
    virtual void Run(CTaskGraphTask* task) = 0;
    /// True once the object is ready; false to be asked again. May set *error.
    virtual bool SetupStep(CTaskContext* context, CQuonSystem* system, std::uint8_t* error) {
        (void)context, (void)system, (void)error;
        return true;
    }
};

class CTaskGraphNode;

/// A cell of a node's successor or predecessor list.
struct CTaskGraphNodeLink {
    CTaskGraphNode* node = nullptr;
    CTaskGraphNodeLink* next = nullptr;
};

/// One node of a graph.
class CTaskGraphNode {
public:
    /// Untyped nodes have depth 1; a typed node max(2, 1 + each successor's depth) + bias.
    /// Recursive: for graphs built in code; the scheduler uses the `depth` Validate stores.
    std::int32_t GetDepth() const;
    /// Runs the node's object for one frame, timed into its profile slot when it has one.
    void RunObject(CTaskGraphTask* task);
    /// Whether the node has a task-node type (typed nodes carry objects).
    bool IsTyped() const { return typeHash != 0; }

    CTaskGraphNode* next = nullptr;               ///< next node of the graph's list
    CTaskGraphNodeLink* successors = nullptr;
    CTaskGraphNodeLink* predecessors = nullptr;
    const void* fileRecord = nullptr;             ///< the node's record in the graph file, if any
    const void* bindingEntry = nullptr;           ///< its binding record, if any
    ITaskNode* object = nullptr;                  ///< none for untyped nodes
    ITaskNodeTypeInfo* nodeType = nullptr;        ///< the type that made `object`, when a type did
    CTaskGraphTask* task = nullptr;               ///< the attached task while the graph runs
    CFrameMeter* profileSlot = nullptr;
    std::uint32_t typeHash = 0;                   ///< 0: untyped
    std::int32_t bias = 0;                        ///< priority bias added to the depth
    std::int32_t depth = 0;                       ///< GetDepth as Validate last computed it
};

/// The scheduler task of a graph node (flags bit 31 set).
class CTaskGraphTask final : public CTask {
public:
    CTask* Execute() override;
    /// Lowers each successor task's counter (setting its cancel bit first when `cancel` and
    /// it is not the root); pushes those reaching 0, except this task, which is returned.
    CTask* SignalSuccessors(bool cancel);
    /// Helps until only this task's own count is left, then detaches it from its node.
    void WaitAndDetach();

    /// Bits 0..23 predecessor count, bit 31 cancel.
    std::atomic<std::uint32_t> state{0};
    CTaskGraphNode* node = nullptr;
    CTaskScheduler* scheduler = nullptr;
};

/// The instance of a task graph object: its end node and all its nodes (newest first).
class CTaskGraphObject {
public:
    /// Makes a node (typed when `typeHash` is not 0; a typed node needs an object) at the
    /// head of the list; none when memory is short or a typed node has no object.
    CTaskGraphNode* CreateNode(ITaskNode* object, std::uint32_t typeHash, std::int32_t bias,
                               jxgl::IMemoryAllocator* allocator);
    /// Links source -> target (a successor cell and a predecessor cell); false, linking
    /// nothing, when either cell cannot be had.
    bool LinkNodes(CTaskGraphNode* source, CTaskGraphNode* target, jxgl::IMemoryAllocator* allocator);
    /// Makes `node` the end node when it is untyped; false otherwise.
    bool SetEndNode(CTaskGraphNode* node);
    /// Checks the graph rules (file comment); false, logged, for a graph that breaks them.
    /// On success every node's `depth` holds its GetDepth. Iterative: a graph from a file
    /// may be deep.
    bool Validate();
    /// Gives the first `count` meters to the nodes in list order (node k gets meters[k]),
    /// reset with Init(name, unit); nodes past the table get none. Answers how many.
    std::uint32_t AssignProfileSlots(CFrameMeter* meters, std::uint32_t count, std::uint64_t unit);
    /// Frees every node and link cell; objects go to `destroyObject` (may be null).
    void FreeNodes(jxgl::IMemoryAllocator* allocator, void (*destroyObject)(ITaskNode*, void*), void* user);

    CTaskGraphNode* GetEndNode() const { return m_endNode; }
    CTaskGraphNode* GetFirstNode() const { return m_nodes; }

private:
    CTaskGraphNode* m_endNode = nullptr;
    CTaskGraphNode* m_nodes = nullptr;
};

/// How the scheduler reaches the graph records it holds.
struct STaskGraphRecordOps {
    /// One set-up step of the record; true once it is ready (or its set-up failed).
    bool (*proceedSetup)(CObjectRecord* record, CTaskContext* context, CQuonSystem* system) = nullptr;
    /// The record's graph instance, or none (set-up failed).
    CTaskGraphObject* (*getInstance)(CObjectRecord* record) = nullptr;
    /// Adds one reference and one user.
    void (*addReference)(CObjectRecord* record) = nullptr;
    /// Releases one reference and one user (through the handle chain when it has one).
    void (*release)(CObjectRecord* record, CQuonSystem* system) = nullptr;
};

/// Installs the record operations (null: back to the object-record ones). Answers the
/// previous ones (null when the defaults were in force).
const STaskGraphRecordOps* SetTaskGraphRecordOps(const STaskGraphRecordOps* ops);
/// The record operations in force.
const STaskGraphRecordOps* GetTaskGraphRecordOps();
/// The record operations over object records: set-up through CObjectRecord::ProceedSetup, the
/// instance as the graph, references and users through the record.
const STaskGraphRecordOps* GetObjectRecordGraphOps();
/// Installs GetObjectRecordGraphOps for the scheduler; answers the previous operations.
const STaskGraphRecordOps* InstallObjectRecordGraphOps();

/// Names the task graph of the next frame boundary. Called from a task running on a scheduler
/// worker (`context` is that task): the object registered under `nameHash` becomes the
/// scheduler's pending graph with a reference of its own, or none (the graph stops at the
/// boundary) when its handle designates no object; a name that is not registered leaves the
/// pending graph as it is. Answers true in those cases, false when `context` is not a task
/// running on a scheduler worker.
bool SetNextTaskGraph(CTaskContext* context, CQuonSystem* system, std::uint32_t nameHash);

} // namespace quon
