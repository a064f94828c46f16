#pragma once
// The RenderGraph object type: the passes of a frame come from a render-graph file resource
// (engine/core/data/graph/render_graph_file.h) whose entries are render nodes of their own
// types and whose links are the edges between them. The object holds the file, builds one
// node record per entry in its set-up, orders the nodes and runs them through a renderer.
//
//   quon::CRenderGraphTypeInfo type;                        // registered at start-up
//   CObjectRecord* record = system.CreateRenderGraphObject(nullptr, fileHash);
//   while (!record->ProceedSetup(nullptr, &system)) ...;    // file loaded, nodes ready
//   auto* graph = static_cast<quon::CRenderGraphObject*>(record->instance);  // null: failed
//   graph->SortNodes();
//   quon::RunRenderGraph(&renderer, &system, graph->GetFirstInRunOrder(), pass, argument, 0, profile);
//
// Set-up: step 0 waits for the file, makes a node record per entry (a node instance through
// the entry's type, an IRenderNodeTypeInfo; the type-0 entry is the root and has none) and
// connects the links; step 1 polls every node instance's set-up until all are ready. A link
// cycle, an unknown node type or a node whose creation fails sets the set-up's error flag.
//
// Run order: depth first from the root, a node placed once its last predecessor is placed,
// so a node runs only after all its predecessors ran. Sorting and running allocate nothing
// and recurse nowhere: the walks keep their own stacks in the node records.
//
// Profiling: the per-node timings go to a table of frame meters (SRenderProfileTable). Records
// 0, 1, 2 and 4 time a whole run; node n (0..50) takes record n + 5 when the table has it.
//
// Threads: set-up, sorting and running happen on the thread that drives the renderer for the
// graph; the node instances are only touched through the graph.

#include "engine/core/object/object_type_info_base.h"
#include "engine/core/object/type_info.h"

#include <cstdint>

namespace quon {

class CFrameMeter;
class CRenderGraphFile;
struct CResourceHeader;
struct SNameRecord;
struct SRenderGraphNode;

/// The frame meters that serve as profiling records.
struct SRenderProfileTable {
    CFrameMeter* records = nullptr;
    std::uint32_t count = 0;  ///< at most 255 are used
};

/// Profiling records a graph's nodes may take: records 5 .. 55.
inline constexpr std::uint32_t kMaxProfiledRenderNodes = 51;
/// The first record given to a node.
inline constexpr std::uint32_t kFirstNodeProfileRecord = 5;
/// Node-record flag: the node runs inside a debug marker.
inline constexpr std::uint32_t kRenderNodeMarkerFlag = 0x80000000u;
/// Entries whose node pointers live on the stack during set-up; more use the second allocator.
inline constexpr std::uint32_t kRenderGraphStackNodes = 2048;
/// Properties decoded on the stack when a node is made; more use the second allocator.
inline constexpr std::uint32_t kRenderGraphStackProperties = 511;

/// A render node instance, made by its type's CreateNode.
class IRenderNodeInstance {
public:
    virtual ~IRenderNodeInstance() = default;
    /// The node's work for one run; answers whether it ran.
    virtual bool Run(CQuonSystem* system, std::uint32_t pass, void* argument) = 0;
    /// True once the instance is ready; may set *error to give the graph up.
    virtual bool SetupStep(CTaskContext* context, CQuonSystem* system, std::uint8_t* error) = 0;
    /// First query: true for a node that takes no profiling record (and no marker).
    virtual bool SkipsProfiling() = 0;
    /// Second query: true for a node that wants no debug marker.
    virtual bool SkipsMarker() = 0;
    /// Registration with the renderer; a node with a nested graph assigns its nodes' records
    /// from `*counter` on.
    virtual void Register(CQuonSystem* system, SRenderProfileTable* profile, std::uint32_t* counter,
                          std::uint64_t timeBase) = 0;
    /// Called at the start of each frame.
    virtual void BeginFrame(CQuonSystem* system) = 0;
};

/// The type info of a render node kind.
class IRenderNodeTypeInfo : public ITypeInfo {
public:
    /// Makes an instance from the entry's property values; `memoryKind` is the graph record's.
    /// Null on failure.
    virtual IRenderNodeInstance* CreateNode(CTaskContext* context, CQuonSystem* system,
                                            const PropertyValueList* values, std::uint32_t memoryKind) = 0;
    /// Destroys an instance CreateNode made.
    virtual void DestroyNode(CTaskContext* context, CQuonSystem* system, IRenderNodeInstance* node) = 0;
};

/// What a graph run asks of the renderer.
class IRenderGraphRenderer {
public:
    virtual ~IRenderGraphRenderer() = default;
    /// Start hook: false skips the run.
    virtual bool BeginRun(CQuonSystem* system, std::uint32_t pass, void* argument) = 0;
    /// Per-node filter: false skips the node.
    virtual bool AcceptNode(const SRenderGraphNode* node) = 0;
    /// After-node hook (also for skipped nodes).
    virtual void AfterNode(const SRenderGraphNode* node) = 0;
    /// Called after every fourth node that ran.
    virtual void Flush() = 0;
    /// True when no markers are wanted for this run.
    virtual bool MarkersOff(CQuonSystem* system, std::uint32_t pass, void* argument) = 0;
    virtual void BeginMarker(const char* label) = 0;
    virtual void EndMarker() = 0;
    /// Frame-start hook (BeginRenderGraphFrame).
    virtual void BeginFrame(CQuonSystem* system) = 0;
    /// Ticks per second of the renderer's own clock (profiling record 0's unit).
    virtual std::uint64_t GetClockFrequency() = 0;
    /// Starts and stops the renderer's own timing into profiling record 0.
    virtual void StartTiming(CFrameMeter* record) = 0;
    virtual void StopTiming(CFrameMeter* record) = 0;
    /// The renderer's own measured span in time-counter ticks (profiling record 4); false: none.
    virtual bool GetMeasuredSpan(std::int64_t* start, std::int64_t* end) = 0;
    /// End hooks with the number of nodes that ran, and with the run's flags.
    virtual void EndRun(CQuonSystem* system, std::uint32_t pass, std::uint32_t nodesRun, void* argument) = 0;
    virtual void EndRunFlags(CQuonSystem* system, std::uint32_t pass, void* argument, std::uint32_t flags) = 0;
};

/// An edge cell of a node's outgoing or incoming list.
struct SRenderGraphEdge {
    SRenderGraphNode* node = nullptr;
    SRenderGraphEdge* next = nullptr;
};

/// One node record.
struct SRenderGraphNode {
    // Both counts are 32-bit: a file may give a node more than 65535 predecessors.
    std::uint32_t height = 0;        ///< longest path to the end of the graph, in nodes
    std::uint32_t pendingInputs = 0; ///< predecessors not placed yet (while sorting)
    std::uint32_t flags = 0;         ///< kRenderNodeMarkerFlag
    SRenderGraphNode* nextInChain = nullptr;
    SRenderGraphEdge* outgoing = nullptr;
    SRenderGraphEdge* incoming = nullptr;
    const std::uint8_t* entry = nullptr;   ///< the node's entry in the graph file
    std::uint32_t typeHash = 0;            ///< the entry's type hash (0: root)
    const SNameRecord* name = nullptr;     ///< its record in the graph's name database, or none
    IRenderNodeInstance* instance = nullptr;
    IRenderNodeTypeInfo* type = nullptr;   ///< the type that made the instance
    SRenderGraphNode* nextInRunOrder = nullptr;
    std::uint32_t cleared = 0;
    CFrameMeter* profile = nullptr;        ///< the profiling record assigned to the node
    // Walk state of sorting: the edge the walk continues with and the node it came from.
    SRenderGraphEdge* walkEdge = nullptr;
    SRenderGraphNode* walkParent = nullptr;
};

/// The instance of a RenderGraph object.
class CRenderGraphObject {
public:
    /// The root record, or null.
    SRenderGraphNode* GetRoot() const { return m_root; }
    /// The newest record of the chain of all records (entries in reverse order).
    SRenderGraphNode* GetChain() const { return m_chain; }
    /// The first node of the run order (the root's successor in it), or null.
    SRenderGraphNode* GetFirstInRunOrder() const { return m_root != nullptr ? m_root->nextInRunOrder : nullptr; }
    /// Records in the chain.
    std::uint32_t GetNodeCount() const { return m_nodeCount; }
    /// The loaded file (null before set-up step 0).
    const CRenderGraphFile* GetFile() const { return m_file; }

    /// Computes every height and the run order (nothing without a root).
    void SortNodes();
    /// Makes the node of `entry` (a node instance for a typed entry) at the head of the chain;
    /// null when the type is unknown or not a render node type, or creation fails.
    SRenderGraphNode* CreateNode(CTaskContext* context, CQuonSystem* system, const std::uint8_t* entry,
                                 std::uint64_t entryBytes, const SNameRecord* name, std::uint32_t memoryKind);
    /// Edge a -> b; false, with the graph unchanged, when memory is short.
    bool Connect(CQuonSystem* system, SRenderGraphNode* a, SRenderGraphNode* b);
    /// Whether the edges form a cycle (such a graph never becomes ready).
    bool HasCycle() const;
    /// Releases every node (instances, edges, profiling records) and empties the chain.
    void DestroyNodes(CTaskContext* context, CQuonSystem* system);

private:
    friend class CRenderGraphTypeInfo;

    SRenderGraphNode* m_root = nullptr;
    SRenderGraphNode* m_chain = nullptr;
    std::uint32_t m_nodeCount = 0;
    CResourceHeader* m_fileEntry = nullptr;   // one reference, from creation to destruction
    CResourceHeader* m_namesEntry = nullptr;  // one reference while the names are used, or none
    const CRenderGraphFile* m_file = nullptr;
    jxgl::IMemoryAllocator* m_allocator = nullptr;
};

/// Height of a node as the sort leaves it: 1 for the root kind (type hash 0); otherwise the
/// largest successor height + 1, at least 2. Valid after SortNodes.
std::uint32_t GetRenderGraphNodeHeight(const SRenderGraphNode* node);

/// Gives the graph's nodes their markers and profiling records from `*counter` on (see file
/// comment) and lets each instance register.
void AssignRenderNodeProfileSlots(CRenderGraphObject* graph, CQuonSystem* system, SRenderProfileTable* profile,
                                  std::uint32_t* counter, std::uint64_t timeBase);
/// Assigns from 0 with the services' counter frequency and clears the record after the last used.
void ResetRenderGraphProfileSlots(CRenderGraphObject* graph, CQuonSystem* system, SRenderProfileTable* profile);
/// The renderer's frame-start hook, then every instance's BeginFrame.
void BeginRenderGraphFrame(CRenderGraphObject* graph, IRenderGraphRenderer* renderer, CQuonSystem* system);
/// Runs the nodes from `first` along the run order; false when the renderer's start hook refused.
bool RunRenderGraph(IRenderGraphRenderer* renderer, CQuonSystem* system, SRenderGraphNode* first, std::uint32_t pass,
                    void* argument, std::uint32_t flags, SRenderProfileTable* profile);
/// Runs one node (marker and timing around its instance); false without an instance.
bool RunRenderGraphNode(IRenderGraphRenderer* renderer, SRenderGraphNode* node, CQuonSystem* system,
                        std::uint32_t pass, void* argument);
/// The marker label of a node into `out` (at least 11 bytes): its name, else "0x" and the
/// eight lowercase hexadecimal digits of its type hash. Answers the label.
const char* GetRenderNodeLabel(const SRenderGraphNode* node, char* out, std::uint32_t capacity);

/// TypeInfo::Object::System::RenderGraph (parent TypeInfo::Object::System).
class CRenderGraphTypeInfo final : public TObjectTypeInfoBase<0x60985F9Eu, 0x60040AD6u, false> {
public:
    /// "RenderGraphFileResourceHash".
    static constexpr std::uint32_t kFileHashProperty = 0x20A95090u;

    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    const char** GetName(const char** out) override;
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override;

private:
    bool BuildNodes(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, CRenderGraphObject* graph,
                    std::uint8_t* failed);
};

} // namespace quon
