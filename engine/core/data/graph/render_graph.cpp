// The RenderGraph object type (see render_graph.h).

#include "engine/core/data/graph/render_graph.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/services/core_services.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/services/frame_meter.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/io/name_database.h"
#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/data/graph/render_graph_file.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/io/resource_record.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace quon {

namespace render_graph {

constexpr SAllocTag kGraphTag{kObjectSystemRequester, 0, nullptr};
// Default of the file-hash property.
constexpr std::uint32_t kRenderGraphZero[4] = {};
// Height of a node whose walk has begun but not finished.
constexpr std::uint32_t kHeightInProgress = 0xFFFFFFFFu;
const char kUnknownNodeLabel[] = "UnknownRenderNode";

std::uint32_t ListLength(const SRenderGraphEdge* edge) {
    std::uint32_t length = 0;
    for (; edge != nullptr; edge = edge->next) ++length;
    return length;
}

void FreeEdges(SRenderGraphEdge* edge, jxgl::IMemoryAllocator* allocator) {
    while (edge != nullptr) {
        SRenderGraphEdge* next = edge->next;
        allocator->Free(edge);
        edge = next;
    }
}

CFrameMeter* ProfileRecord(SRenderProfileTable* profile, std::uint32_t index) {
    // The table's count is an 8-bit field of the system: at most 255 records take part.
    if (profile == nullptr || profile->records == nullptr) return nullptr;
    return index < std::min<std::uint32_t>(profile->count, 255) ? &profile->records[index] : nullptr;
}

std::uint64_t CounterFrequency() {
    const jxgl::CCoreServices* services = jxgl::EngineServices();
    return services != nullptr && services->GetCounterFrequency() > 0
               ? static_cast<std::uint64_t>(services->GetCounterFrequency())
               : 1000;
}

// Heights of every node reachable from `start` whose height is not known yet: a post-order walk
// on the node records' own walk fields. An edge back to a node still on the walk (a cycle)
// adds nothing, so the walk always ends.
void ComputeHeights(SRenderGraphNode* start) {
    if (start->height != 0) return;
    start->height = kHeightInProgress;
    start->walkParent = nullptr;
    start->walkEdge = start->typeHash != 0 ? start->outgoing : nullptr;
    SRenderGraphNode* current = start;
    while (current != nullptr) {
        if (SRenderGraphEdge* edge = current->walkEdge) {
            current->walkEdge = edge->next;
            SRenderGraphNode* next = edge->node;
            if (next->height == 0) {
                next->height = kHeightInProgress;
                next->walkParent = current;
                next->walkEdge = next->typeHash != 0 ? next->outgoing : nullptr;
                current = next;
            }
            continue;
        }
        current->height = GetRenderGraphNodeHeight(current);
        current = current->walkParent;
    }
}

} // namespace render_graph

using namespace render_graph;

std::uint32_t GetRenderGraphNodeHeight(const SRenderGraphNode* node) {
    if (node->typeHash == 0) return 1;
    std::uint32_t height = 2;
    for (const SRenderGraphEdge* edge = node->outgoing; edge != nullptr; edge = edge->next) {
        const std::uint32_t successor = edge->node->height;
        if (successor != kHeightInProgress) height = std::max(height, successor + 1);
    }
    return height;
}

// --- building ------------------------------------------------------------------------------

SRenderGraphNode* CRenderGraphObject::CreateNode(CTaskContext* context, CQuonSystem* system, const std::uint8_t* entry,
                                                 std::uint64_t entryBytes, const SNameRecord* name,
                                                 std::uint32_t memoryKind) {
    if (entry == nullptr || entryBytes < kRenderGraphEntryHeadSize) return nullptr;
    const std::uint32_t typeHash = LoadDataWord(entry + 16);
    IRenderNodeTypeInfo* type = nullptr;
    if (typeHash != 0) {
        type = dynamic_cast<IRenderNodeTypeInfo*>(system->FindTypeInfo(typeHash));
        if (type == nullptr) {
            jxgl::DebugPrintf("render graph: entry type 0x%08x is not a registered render node type\n", typeHash);
            return nullptr;
        }
    }
    jxgl::IMemoryAllocator* shared = system->GetMainAllocator();
    void* memory = shared->AllocateAligned(sizeof(SRenderGraphNode), alignof(SRenderGraphNode), kGraphTag);
    if (memory == nullptr) return nullptr;

    IRenderNodeInstance* instance = nullptr;
    if (type != nullptr) {
        const std::uint32_t propertyCount = LoadDataWord(entry + 24);
        alignas(16) std::uint8_t stackList[sizeof(PropertyValueList) + kRenderGraphStackProperties * sizeof(PropertyValue)];
        std::size_t listBytes = PropertyListBufferSize(propertyCount);
        void* list = stackList;
        jxgl::IMemoryAllocator* scratch = system->GetSecondAllocator();
        // The property count was checked against the entry when the file loaded, so this is
        // bounded by the file's own size.
        if (propertyCount > kRenderGraphStackProperties) {
            list = scratch != nullptr ? scratch->AllocateAligned(listBytes, 16, kGraphTag) : nullptr;
            if (list == nullptr) {
                shared->Free(memory);
                return nullptr;
            }
        }
        // Texts 2.. of the node's name record name its properties.
        const char* texts[kRenderGraphStackProperties + 2];
        SPropertyNames names;
        if (name != nullptr) {
            const std::uint32_t textCount = std::min<std::uint32_t>(name->textCount, kRenderGraphStackProperties + 2);
            for (std::uint32_t i = 0; i < textCount; ++i) texts[i] = GetNameRecordText(name, i);
            names.names = texts;
            names.count = textCount;
        }
        const PropertyValueList* values =
            DecodeObjectProperties(entry, entryBytes, type, list, listBytes, name != nullptr ? &names : nullptr);
        if (values != nullptr) instance = type->CreateNode(context, system, values, memoryKind);
        if (list != stackList) scratch->Free(list);
        if (instance == nullptr) {
            jxgl::DebugPrintf("render graph: node 0x%08x of type 0x%08x could not be made\n", LoadDataWord(entry + 12),
                              typeHash);
            shared->Free(memory);
            return nullptr;
        }
    }
    auto* node = new (memory) SRenderGraphNode;
    node->entry = entry;
    node->typeHash = typeHash;
    node->name = name;
    node->instance = instance;
    node->type = type;
    node->nextInChain = m_chain;
    m_chain = node;
    ++m_nodeCount;
    if (typeHash == 0) m_root = node;
    return node;
}

bool CRenderGraphObject::Connect(CQuonSystem* system, SRenderGraphNode* a, SRenderGraphNode* b) {
    jxgl::IMemoryAllocator* shared = system->GetMainAllocator();
    void* first = shared->AllocateAligned(sizeof(SRenderGraphEdge), alignof(SRenderGraphEdge), kGraphTag);
    void* second = shared->AllocateAligned(sizeof(SRenderGraphEdge), alignof(SRenderGraphEdge), kGraphTag);
    if (first == nullptr || second == nullptr) {
        if (first != nullptr) shared->Free(first);
        if (second != nullptr) shared->Free(second);
        return false;
    }
    a->outgoing = new (first) SRenderGraphEdge{b, a->outgoing};
    b->incoming = new (second) SRenderGraphEdge{a, b->incoming};
    return true;
}

bool CRenderGraphObject::HasCycle() const {
    // Peels nodes without unplaced predecessors off the graph; what cannot be peeled lies on
    // or behind a cycle. The stack of ready nodes runs through walkParent.
    SRenderGraphNode* ready = nullptr;
    for (SRenderGraphNode* node = m_chain; node != nullptr; node = node->nextInChain) {
        node->pendingInputs = ListLength(node->incoming);
        if (node->pendingInputs == 0) {
            node->walkParent = ready;
            ready = node;
        }
    }
    std::uint32_t peeled = 0;
    while (ready != nullptr) {
        SRenderGraphNode* node = ready;
        ready = node->walkParent;
        ++peeled;
        for (SRenderGraphEdge* edge = node->outgoing; edge != nullptr; edge = edge->next) {
            if (--edge->node->pendingInputs == 0) {
                edge->node->walkParent = ready;
                ready = edge->node;
            }
        }
    }
    return peeled != m_nodeCount;
}

void CRenderGraphObject::SortNodes() {
    if (m_root == nullptr) return;
    for (SRenderGraphNode* node = m_chain; node != nullptr; node = node->nextInChain) {
        node->nextInRunOrder = nullptr;
        node->height = 0;
        node->pendingInputs = ListLength(node->incoming);
    }
    for (SRenderGraphNode* node = m_chain; node != nullptr; node = node->nextInChain) ComputeHeights(node);

    // Depth first from the root: a typed node is appended once its last predecessor has been
    // placed, and its successors are walked before the next edge of the node it came from.
    SRenderGraphNode* tail = m_root;
    m_root->walkEdge = m_root->outgoing;
    m_root->walkParent = nullptr;
    SRenderGraphNode* current = m_root;
    while (current != nullptr) {
        SRenderGraphEdge* edge = current->walkEdge;
        if (edge == nullptr) {
            current = current->walkParent;
            continue;
        }
        current->walkEdge = edge->next;
        SRenderGraphNode* next = edge->node;
        if (next->pendingInputs == 0 || --next->pendingInputs != 0 || next->typeHash == 0) continue;
        tail->nextInRunOrder = next;
        tail = next;
        next->walkEdge = next->outgoing;
        next->walkParent = current;
        current = next;
    }
}

void CRenderGraphObject::DestroyNodes(CTaskContext* context, CQuonSystem* system) {
    jxgl::IMemoryAllocator* shared = system->GetMainAllocator();
    SRenderGraphNode* node = m_chain;
    while (node != nullptr) {
        SRenderGraphNode* next = node->nextInChain;
        FreeEdges(node->outgoing, shared);
        FreeEdges(node->incoming, shared);
        if (node->profile != nullptr) {
            node->profile->Init(nullptr, node->profile->GetUnit());
            node->profile = nullptr;
        }
        if (node->instance != nullptr && node->type != nullptr) node->type->DestroyNode(context, system, node->instance);
        node->~SRenderGraphNode();
        shared->Free(node);
        node = next;
    }
    m_root = nullptr;
    m_chain = nullptr;
    m_nodeCount = 0;
}

// --- profiling and running -----------------------------------------------------------------

const char* GetRenderNodeLabel(const SRenderGraphNode* node, char* out, std::uint32_t capacity) {
    if (const char* name = GetNameRecordText(node->name, 0)) return name;
    if (out == nullptr || capacity == 0) return "";
    std::snprintf(out, capacity, "0x%08x", node->typeHash);
    return out;
}

void AssignRenderNodeProfileSlots(CRenderGraphObject* graph, CQuonSystem* system, SRenderProfileTable* profile,
                                  std::uint32_t* counter, std::uint64_t timeBase) {
    if (graph == nullptr || counter == nullptr) return;
    for (SRenderGraphNode* node = graph->GetChain(); node != nullptr; node = node->nextInChain) {
        IRenderNodeInstance* instance = node->instance;
        if (instance == nullptr) continue;
        const bool skipsProfiling = instance->SkipsProfiling();
        const bool skipsMarker = instance->SkipsMarker();
        if (!skipsProfiling && !skipsMarker) node->flags |= kRenderNodeMarkerFlag;
        instance->Register(system, profile, counter, timeBase);
        if (skipsProfiling) continue;
        const std::uint32_t n = *counter;
        if (n >= kMaxProfiledRenderNodes) continue;
        CFrameMeter* record = ProfileRecord(profile, n + kFirstNodeProfileRecord);
        if (record == nullptr) continue;
        const char* name = GetNameRecordText(node->name, 0);
        record->Init(name != nullptr ? name : kUnknownNodeLabel, timeBase);
        if (node->profile != nullptr && node->profile != record) node->profile->Init(nullptr, node->profile->GetUnit());
        node->profile = record;
        *counter = n + 1;
    }
}

void ResetRenderGraphProfileSlots(CRenderGraphObject* graph, CQuonSystem* system, SRenderProfileTable* profile) {
    std::uint32_t n = 0;
    const std::uint64_t frequency = CounterFrequency();
    AssignRenderNodeProfileSlots(graph, system, profile, &n, frequency);
    if (n < kMaxProfiledRenderNodes) {
        if (CFrameMeter* after = ProfileRecord(profile, n + kFirstNodeProfileRecord)) after->Init(nullptr, frequency);
    }
}

void BeginRenderGraphFrame(CRenderGraphObject* graph, IRenderGraphRenderer* renderer, CQuonSystem* system) {
    if (renderer != nullptr) renderer->BeginFrame(system);
    if (graph == nullptr) return;
    for (SRenderGraphNode* node = graph->GetChain(); node != nullptr; node = node->nextInChain) {
        if (node->instance != nullptr) node->instance->BeginFrame(system);
    }
}

bool RunRenderGraphNode(IRenderGraphRenderer* renderer, SRenderGraphNode* node, CQuonSystem* system,
                        std::uint32_t pass, void* argument) {
    if (node == nullptr || node->instance == nullptr) return false;
    const bool marker = (node->flags & kRenderNodeMarkerFlag) != 0 && renderer != nullptr &&
                        !renderer->MarkersOff(system, pass, argument);
    if (marker) {
        char label[16];
        renderer->BeginMarker(GetRenderNodeLabel(node, label, sizeof(label)));
    }
    const std::int64_t start = node->profile != nullptr ? jxgl::GetTimeCounter() : 0;
    const bool ran = node->instance->Run(system, pass, argument);
    if (node->profile != nullptr) {
        node->profile->AddSample(static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(jxgl::GetTimeCounter()));
    }
    if (marker) renderer->EndMarker();
    return ran;
}

bool RunRenderGraph(IRenderGraphRenderer* renderer, CQuonSystem* system, SRenderGraphNode* first, std::uint32_t pass,
                    void* argument, std::uint32_t flags, SRenderProfileTable* profile) {
    if (renderer == nullptr || !renderer->BeginRun(system, pass, argument)) return false;
    CFrameMeter* renderTiming = ProfileRecord(profile, 0);
    CFrameMeter* loopSpan = ProfileRecord(profile, 1);
    CFrameMeter* runSpan = ProfileRecord(profile, 2);
    CFrameMeter* rendererSpan = ProfileRecord(profile, 4);
    if (renderTiming != nullptr) {
        renderTiming->Init(renderTiming->GetName(), renderer->GetClockFrequency());
        renderer->StartTiming(renderTiming);
    }
    const std::int64_t runStart = jxgl::GetTimeCounter();
    std::uint32_t ran = 0;
    for (SRenderGraphNode* node = first; node != nullptr; node = node->nextInRunOrder) {
        if (renderer->AcceptNode(node)) {
            if (RunRenderGraphNode(renderer, node, system, pass, argument)) {
                ++ran;
                if (ran % 4 == 0) renderer->Flush();
            }
        }
        renderer->AfterNode(node);
    }
    if (loopSpan != nullptr) loopSpan->AddSample(std::uint64_t(runStart), std::uint64_t(jxgl::GetTimeCounter()));
    if (renderTiming != nullptr) renderer->StopTiming(renderTiming);
    std::int64_t spanStart = 0;
    std::int64_t spanEnd = 0;
    if (rendererSpan != nullptr && renderer->GetMeasuredSpan(&spanStart, &spanEnd)) {
        rendererSpan->AddSample(std::uint64_t(spanStart), std::uint64_t(spanEnd));
    }
    renderer->EndRun(system, pass, ran, argument);
    renderer->EndRunFlags(system, pass, argument, flags);
    if (runSpan != nullptr) runSpan->AddSample(std::uint64_t(runStart), std::uint64_t(jxgl::GetTimeCounter()));
    return true;
}

// --- type info -----------------------------------------------------------------------------

std::uint32_t CRenderGraphTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                                   std::uint32_t first) {
    if (out == nullptr || maxCount == 0 || first != 0) return 0;
    *out = {MakeTypeCode(E_PropertyUInt32, 1), kFileHashProperty, "RenderGraphFileResourceHash",
            reinterpret_cast<std::uintptr_t>(kRenderGraphZero)};
    return 1;
}

const char** CRenderGraphTypeInfo::GetName(const char** out) {
    *out = "RenderGraph";
    return out;
}

bool CRenderGraphTypeInfo::Create(CTaskContext*, CQuonSystem* system, CObjectRecord* record,
                                  const PropertyValueList* values) {
    record->instance = nullptr;
    jxgl::IMemoryAllocator* allocator = GetTypeAllocatorOfKind(this, system, record->memoryKind);
    if (allocator == nullptr) return false;
    const std::uint32_t fileHash = CopyFirstWordValue(this, values);
    CResourceHeader* file = fileHash != 0 ? system->FindResourceByHash(fileHash) : nullptr;
    if (file == nullptr) {
        jxgl::DebugPrintf("render graph: no render graph file resource 0x%08x\n", fileHash);
        return false;
    }
    void* memory = allocator->AllocateAligned(sizeof(CRenderGraphObject), alignof(CRenderGraphObject), kGraphTag);
    if (memory == nullptr) return false;
    auto* graph = new (memory) CRenderGraphObject;
    graph->m_allocator = allocator;
    AddResourceRef(file, system);
    graph->m_fileEntry = file;
    record->instance = graph;
    // Two set-up steps remain: steps 2..7 are marked done, 0 and 1 not.
    record->state.fetch_and(~CObjectRecord::kStepMask, std::memory_order_acq_rel);
    record->state.fetch_or(0x3Fu << (CObjectRecord::kStepShift + 2), std::memory_order_acq_rel);
    return true;
}

bool CRenderGraphTypeInfo::BuildNodes(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                      CRenderGraphObject* graph, std::uint8_t* failed) {
    CResourceManager& manager = system->GetResourceManager();
    void* data = GetResourceIfReady(graph->m_fileEntry, system);
    if (data == nullptr) {
        // A failed load never delivers the file: give up instead of polling for ever.
        if ((manager.GetFlags() & CResourceManager::kLoadFailed) != 0) {
            jxgl::DebugPrintf("render graph: its file failed to load\n");
            *failed = 1;
        }
        return false;
    }
    if (graph->m_fileEntry->typeHash != kRenderGraphFileTypeHash) {
        jxgl::DebugPrintf("render graph: resource type 0x%08x is not a render graph file\n", graph->m_fileEntry->typeHash);
        *failed = 1;
        return false;
    }
    const auto* file = static_cast<const CRenderGraphFile*>(data);

    // The name database, when the file names one that is loaded: held while the nodes point
    // into it.
    const CNameDatabase* names = nullptr;
    if (graph->m_namesEntry == nullptr && file->GetNameDatabaseHash() != 0) {
        CResourceHeader* entry = system->FindResourceByHash(file->GetNameDatabaseHash());
        if (entry != nullptr && entry->typeHash == kNameDatabaseFileTypeHash && GetResourceIfReady(entry, system) != nullptr) {
            AddResourceRef(entry, system);
            names = static_cast<const CNameDatabase*>(GetResourceIfReady(entry, system));
            if (names != nullptr) {
                graph->m_namesEntry = entry;
            } else {
                ReleaseResourceRef(entry, system);
            }
        }
    }

    const std::uint32_t count = file->GetEntryCount();
    SRenderGraphNode* stackNodes[kRenderGraphStackNodes];
    SRenderGraphNode** nodes = stackNodes;
    jxgl::IMemoryAllocator* scratch = system->GetSecondAllocator();
    if (count > kRenderGraphStackNodes) {
        nodes = scratch != nullptr ? static_cast<SRenderGraphNode**>(scratch->AllocateAligned(
                                         std::uint64_t{count} * sizeof(SRenderGraphNode*), 16, kGraphTag))
                                   : nullptr;
        if (nodes == nullptr) return false;
    }
    const auto freeNodes = [&] {
        if (nodes != stackNodes) scratch->Free(nodes);
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        SRenderGraphEntryView view;
        file->GetEntryView(i, view);
        const SNameRecord* name = names != nullptr ? names->FindRecord(view.nameHash) : nullptr;
        nodes[i] = graph->CreateNode(context, system, view.bytes, view.size, name, record->memoryKind);
        if (nodes[i] == nullptr) {
            *failed = 1;
            freeNodes();
            return false;
        }
    }
    for (std::uint32_t j = 0; j < count; ++j) {
        SRenderGraphEntryView view;
        file->GetEntryView(j, view);
        for (std::uint32_t k = 0; k < view.linkCount; ++k) {
            // Link indices were checked against the entry count when the file loaded. A lost
            // edge would run nodes out of order, so it fails the graph.
            if (!graph->Connect(system, nodes[j], nodes[view.links[k]])) {
                jxgl::DebugPrintf("render graph: no memory for the edges of entry %u\n", j);
                *failed = 1;
                freeNodes();
                return false;
            }
        }
    }
    freeNodes();
    if (graph->HasCycle()) {
        jxgl::DebugPrintf("render graph refused: the links of its file form a cycle\n");
        *failed = 1;
        return false;
    }
    graph->m_file = file;
    return true;
}

bool CRenderGraphTypeInfo::ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                        std::uint32_t* step, std::uint8_t* failed) {
    auto* graph = static_cast<CRenderGraphObject*>(record->instance);
    if (graph == nullptr) {
        *failed = 1;
        return false;
    }
    if (*step == 0) {
        if (!BuildNodes(context, system, record, graph, failed)) return false;
        *step = 1;
    }
    for (SRenderGraphNode* node = graph->GetChain(); node != nullptr; node = node->nextInChain) {
        if (node->instance == nullptr) continue;
        if (!node->instance->SetupStep(context, system, failed)) return *step == 2;
        if (*failed != 0) break;
    }
    *step += 1;
    return *step == 2;
}

void CRenderGraphTypeInfo::Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    auto* graph = static_cast<CRenderGraphObject*>(record->instance);
    if (graph == nullptr) return;
    graph->DestroyNodes(context, system);
    if (graph->m_namesEntry != nullptr) ReleaseResourceRef(graph->m_namesEntry, system);
    if (graph->m_fileEntry != nullptr) ReleaseResourceRef(graph->m_fileEntry, system);
    jxgl::IMemoryAllocator* allocator = graph->m_allocator;
    graph->~CRenderGraphObject();
    allocator->Free(graph);
    record->instance = nullptr;
}

} // namespace quon
