// The task graph at run time: nodes and links, depth, graph tasks, the frame boundary
// (switch, cancel wave, pause, stop) and the graph rules check.

#include "engine/core/task/task_graph.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/base/bit_lock.h"
#include "engine/core/services/core_services.h"
#include "engine/core/services/engine_primitives.h"
#include "engine/core/services/frame_meter.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/services/spin_lock_scope.h"
#include "engine/core/task/task_scheduler.h"
#include "platform/base/log.h"

#include <new>
#include <unordered_map>
#include <vector>

namespace quon {

namespace {

constexpr SAllocTag kGraphTag{kTaskAllocRequester, 0, nullptr};

// Relaxed: the pointer names functions installed once at start-up, before any graph runs.
std::atomic<const STaskGraphRecordOps*> g_recordOps{nullptr};

const STaskGraphRecordOps kObjectRecordGraphOps{
    [](CObjectRecord* record, CTaskContext* context, CQuonSystem* system) { return record->ProceedSetup(context, system); },
    [](CObjectRecord* record) { return static_cast<CTaskGraphObject*>(record->instance); },
    [](CObjectRecord* record) { record->AddRef(); },
    [](CObjectRecord* record, CQuonSystem* system) { record->ReleaseResolved(nullptr, system); },
};

} // namespace

const STaskGraphRecordOps* SetTaskGraphRecordOps(const STaskGraphRecordOps* ops) {
    return g_recordOps.exchange(ops, std::memory_order_acq_rel);
}

const STaskGraphRecordOps* GetTaskGraphRecordOps() {
    const STaskGraphRecordOps* ops = g_recordOps.load(std::memory_order_acquire);
    return ops != nullptr ? ops : GetObjectRecordGraphOps();
}

// --- nodes -------------------------------------------------------------------------------

std::int32_t CTaskGraphNode::GetDepth() const {
    if (!IsTyped()) return 1;
    std::int32_t depth = 2;
    for (const CTaskGraphNodeLink* link = successors; link != nullptr; link = link->next) {
        const std::int32_t through = 1 + link->node->GetDepth();
        if (through > depth) depth = through;
    }
    return depth + bias;
}

void CTaskGraphNode::RunObject(CTaskGraphTask* task) {
    if (profileSlot == nullptr) {
        object->Run(task);
        return;
    }
    const std::int64_t start = jxgl::GetTimeCounter();
    object->Run(task);
    const std::int64_t end = jxgl::GetTimeCounter();
    profileSlot->AddSample(static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(end));
}

CTaskGraphNode* CTaskGraphObject::CreateNode(ITaskNode* object, std::uint32_t typeHash, std::int32_t bias,
                                             jxgl::IMemoryAllocator* allocator) {
    if (allocator == nullptr || (typeHash != 0 && object == nullptr)) return nullptr;
    void* memory = allocator->Allocate(sizeof(CTaskGraphNode), kGraphTag);
    if (memory == nullptr) return nullptr;
    CTaskGraphNode* node = ::new (memory) CTaskGraphNode();
    node->object = typeHash != 0 ? object : nullptr;
    node->typeHash = typeHash;
    node->bias = bias;
    node->next = m_nodes;
    m_nodes = node;
    return node;
}

bool CTaskGraphObject::LinkNodes(CTaskGraphNode* source, CTaskGraphNode* target, jxgl::IMemoryAllocator* allocator) {
    if (source == nullptr || target == nullptr || allocator == nullptr) return false;
    void* a = allocator->Allocate(sizeof(CTaskGraphNodeLink), kGraphTag);
    void* b = allocator->Allocate(sizeof(CTaskGraphNodeLink), kGraphTag);
    if (a == nullptr || b == nullptr) {
        allocator->Free(a);
        allocator->Free(b);
        return false;
    }
    source->successors = ::new (a) CTaskGraphNodeLink{target, source->successors};
    target->predecessors = ::new (b) CTaskGraphNodeLink{source, target->predecessors};
    return true;
}

bool CTaskGraphObject::SetEndNode(CTaskGraphNode* node) {
    if (node == nullptr || node->IsTyped()) return false;
    m_endNode = node;
    return true;
}

bool CTaskGraphObject::Validate() {
    auto refuse = [](const char* why) {
        platform::Log(platform::LogLevel::Error, std::string("task graph refused: ") + why);
        return false;
    };
    if (m_endNode == nullptr || m_endNode->IsTyped()) return refuse("no untyped end node");
    std::vector<CTaskGraphNode*> nodes;
    for (CTaskGraphNode* node = m_nodes; node != nullptr; node = node->next) nodes.push_back(node);
    std::unordered_map<const CTaskGraphNode*, std::size_t> indices;
    for (std::size_t i = 0; i < nodes.size(); ++i) indices.emplace(nodes[i], i);
    auto indexOf = [&](const CTaskGraphNode* node) -> std::size_t {
        const auto found = indices.find(node);
        return found != indices.end() ? found->second : nodes.size();
    };
    for (const CTaskGraphNode* node : nodes) {
        if (node == m_endNode) continue;
        if (!node->IsTyped()) {
            const CTaskGraphNodeLink* only = node->predecessors;
            if (only == nullptr || only->next != nullptr || only->node != m_endNode) {
                return refuse("an untyped node in the middle of the graph");
            }
        } else if (node->predecessors == nullptr) {
            return refuse("a typed node without predecessors");
        }
    }
    // Every typed node lies upstream of the end node.
    std::vector<std::uint8_t> upstream(nodes.size(), 0);
    std::vector<const CTaskGraphNode*> stack{m_endNode};
    while (!stack.empty()) {
        const CTaskGraphNode* node = stack.back();
        stack.pop_back();
        for (const CTaskGraphNodeLink* link = node->predecessors; link != nullptr; link = link->next) {
            const std::size_t i = indexOf(link->node);
            if (i == nodes.size()) return refuse("a link to a node of another graph");
            if (upstream[i] == 0 && link->node->IsTyped()) {
                upstream[i] = 1;
                stack.push_back(link->node);
            }
        }
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i]->IsTyped() && upstream[i] == 0) return refuse("a typed node that never reaches the end node");
    }
    // Cycles may pass through untyped nodes only: search typed-to-typed edges for a cycle.
    // A node's depth is known once all its successors are done (post-order).
    for (CTaskGraphNode* node : nodes) node->depth = 1;
    std::vector<std::uint8_t> colour(nodes.size(), 0);  // 0 new, 1 on the path, 2 done
    for (std::size_t root = 0; root < nodes.size(); ++root) {
        if (!nodes[root]->IsTyped() || colour[root] != 0) continue;
        std::vector<std::pair<std::size_t, const CTaskGraphNodeLink*>> path{{root, nodes[root]->successors}};
        colour[root] = 1;
        while (!path.empty()) {
            auto& [index, link] = path.back();
            if (link == nullptr) {
                CTaskGraphNode* done = nodes[index];
                std::int32_t depth = 2;
                for (const CTaskGraphNodeLink* s = done->successors; s != nullptr; s = s->next) {
                    if (1 + s->node->depth > depth) depth = 1 + s->node->depth;
                }
                done->depth = depth + done->bias;
                colour[index] = 2;
                path.pop_back();
                continue;
            }
            const CTaskGraphNode* next = link->node;
            link = link->next;
            if (!next->IsTyped()) continue;
            const std::size_t j = indexOf(next);
            if (j == nodes.size()) return refuse("a link to a node of another graph");
            if (colour[j] == 1) return refuse("a cycle through typed nodes");
            if (colour[j] == 0) {
                colour[j] = 1;
                path.push_back({j, next->successors});
            }
        }
    }
    return true;
}

std::uint32_t CTaskGraphObject::AssignProfileSlots(CFrameMeter* meters, std::uint32_t count, std::uint64_t unit) {
    std::uint32_t given = 0;
    for (CTaskGraphNode* node = m_nodes; node != nullptr; node = node->next) {
        if (given < count && meters != nullptr) {
            CFrameMeter& meter = meters[given++];
            meter.Init(node->bindingEntry != nullptr ? nullptr : "UnknownTaskNode", unit);
            node->profileSlot = &meter;
        } else {
            node->profileSlot = nullptr;
        }
    }
    return given;
}

void CTaskGraphObject::FreeNodes(jxgl::IMemoryAllocator* allocator, void (*destroyObject)(ITaskNode*, void*), void* user) {
    CTaskGraphNode* node = m_nodes;
    while (node != nullptr) {
        CTaskGraphNode* next = node->next;
        for (CTaskGraphNodeLink* list : {node->successors, node->predecessors}) {
            while (list != nullptr) {
                CTaskGraphNodeLink* following = list->next;
                allocator->Free(list);
                list = following;
            }
        }
        node->profileSlot = nullptr;
        if (node->object != nullptr && destroyObject != nullptr) destroyObject(node->object, user);
        node->~CTaskGraphNode();
        allocator->Free(node);
        node = next;
    }
    m_nodes = nullptr;
    m_endNode = nullptr;
}

// --- graph tasks -------------------------------------------------------------------------

CTask* CTaskGraphTask::Execute() {
    std::uint32_t state = this->state.load(std::memory_order_acquire);
    if ((state & kGraphTaskCancel) != 0) {
        // Part of a cancel wave: pass it on, leave the node, and be freed (mode 0).
        CTask* self = SignalSuccessors(true);
        (void)self;
        if (node != nullptr) node->task = nullptr;
        node = nullptr;
        this->state.fetch_and(~kGraphTaskCountMask, std::memory_order_acq_rel);
        scheduler->OnGraphTaskDetached();
        return nullptr;
    }
    if (node->object != nullptr) {
        node->RunObject(this);
    } else if (this == scheduler->GetRootTask()) {
        if (scheduler->EndOfFrame(this)) {
            // The graph has stopped: the root leaves and is freed.
            this->state.fetch_or(kGraphTaskCancel, std::memory_order_acq_rel);
            if (node != nullptr) node->task = nullptr;
            node = nullptr;
            scheduler->ForgetRootTask();
            return nullptr;
        }
        state = this->state.load(std::memory_order_acquire);
    }
    // The extra 1 keeps the task from being pushed before its own completion (mode 1 removes
    // it), so it becomes ready again exactly when its predecessors have run the next frame.
    counter.store(static_cast<std::int32_t>(state & kGraphTaskCountMask) + 1, std::memory_order_release);
    SetCompletionMode(kTaskCompleteRearm);
    return SignalSuccessors(false);
}

CTask* CTaskGraphTask::SignalSuccessors(bool cancel) {
    CTask* self = nullptr;
    if (node == nullptr) return nullptr;
    for (CTaskGraphNodeLink* link = node->successors; link != nullptr; link = link->next) {
        CTaskGraphTask* successor = link->node->task;
        if (successor == nullptr) continue;
        if (cancel && successor != scheduler->GetRootTask()) {
            successor->state.fetch_or(kGraphTaskCancel, std::memory_order_acq_rel);
        }
        if (successor->counter.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            if (successor == this) {
                self = successor;
            } else {
                PushReadyTask(worker, successor);
            }
        }
    }
    return self;
}

void CTaskGraphTask::WaitAndDetach() {
    std::uint8_t wake = 1;
    while (counter.load(std::memory_order_acquire) > 1) {
        CTaskScheduler::HelpWhileWaiting(worker, this, &wake, false);
    }
    if (node != nullptr) node->task = nullptr;
    node = nullptr;
    state.fetch_and(~kGraphTaskCountMask, std::memory_order_acq_rel);
}

// --- scheduler: root, slots and the frame boundary ----------------------------------------

void CTaskScheduler::ReleaseRecord(CObjectRecord* record) {
    const STaskGraphRecordOps* ops = GetTaskGraphRecordOps();
    if (record != nullptr && ops != nullptr && ops->release != nullptr) ops->release(record, m_system);
}

void CTaskScheduler::ReleaseGraphSlots() {
    CObjectRecord* pending = nullptr;
    CObjectRecord* current = nullptr;
    {
        jxgl::CSpinLockScope lock(m_graphLock);
        pending = m_pendingGraph;
        current = m_currentGraph;
        m_pendingGraph = nullptr;
        m_currentGraph = nullptr;
    }
    ReleaseRecord(pending);
    ReleaseRecord(current);
}

void CTaskScheduler::SetPendingGraph(CObjectRecord* graph) {
    CObjectRecord* old = nullptr;
    {
        jxgl::CSpinLockScope lock(m_graphLock);
        old = m_pendingGraph;
        m_pendingGraph = graph;
    }
    if (old != graph) {
        ReleaseRecord(old);
    } else if (graph != nullptr) {
        ReleaseRecord(graph);  // the same graph again: the slot already holds a reference
    }
}

void CTaskScheduler::MirrorAttachedCount(std::int32_t count) {
    const std::uint32_t bits = static_cast<std::uint32_t>(count > 0 ? count : 0) & kSchedulerAttachedMask;
    std::uint32_t state = m_state.load(std::memory_order_seq_cst);
    while (!m_state.compare_exchange_weak(state, (state & ~kSchedulerAttachedMask) | bits, std::memory_order_seq_cst)) {
    }
}

void CTaskScheduler::OnGraphTaskDetached() {
    MirrorAttachedCount(m_attachedTasks.fetch_sub(1, std::memory_order_seq_cst) - 1);
}

template <typename Done>
void CTaskScheduler::HelpUntil(CTaskGraphTask* root, Done done) {
    std::uint8_t wake = 1;
    while (!done()) HelpWhileWaiting(root->worker, root, &wake, false);
}

std::uint32_t CTaskScheduler::BuildTasksUpstream(CTaskGraphTask* root, CTaskGraphNode* node, bool* failed) {
    (void)root;
    // Walks the predecessors with a stack of its own: a graph from a file may be deep.
    std::uint32_t created = 0;
    std::vector<CTaskGraphNode*> pending{node};
    while (!pending.empty()) {
        CTaskGraphNode* current = pending.back();
        pending.pop_back();
        std::uint32_t predecessors = 0;
        for (CTaskGraphNodeLink* link = current->predecessors; link != nullptr; link = link->next) {
            ++predecessors;
            CTaskGraphNode* predecessor = link->node;
            if (predecessor->task != nullptr) continue;
            CTaskGraphTask* task = NewTaskNode<CTaskGraphTask>(STaskNodeRequest{nullptr, m_allocator, kTaskCreateDetached});
            if (task == nullptr) {
                *failed = true;
                continue;
            }
            task->flags |= kTaskFlagGraphTask;
            task->scheduler = this;
            task->node = predecessor;
            task->priority = m_basePriority + predecessor->depth;
            predecessor->task = task;
            ++created;
            pending.push_back(predecessor);
        }
        CTaskGraphTask* own = current->task;
        own->state.store(predecessors & kGraphTaskCountMask, std::memory_order_relaxed);
        // Every task, begin nodes included, becomes ready when its predecessors have
        // signalled; the begin nodes of the first frame are released by the root's signal.
        own->counter.store(static_cast<std::int32_t>(predecessors), std::memory_order_relaxed);
    }
    return created;
}

bool CTaskScheduler::AttachGraph(CTaskGraphTask* root, CTaskGraphObject* graph) {
    CTaskGraphNode* end = graph->GetEndNode();
    if (end == nullptr || end->IsTyped() || end->task != nullptr || !graph->Validate()) return false;
    end->task = root;
    root->node = end;
    root->priority = m_basePriority + end->depth;
    bool failed = false;
    const std::uint32_t created = BuildTasksUpstream(root, end, &failed);
    if (failed) {
        for (CTaskGraphNode* node = graph->GetFirstNode(); node != nullptr; node = node->next) {
            if (node->task != nullptr && node->task != root) FreeTaskNode(node->task);
            node->task = nullptr;
        }
        root->node = nullptr;
        root->state.fetch_and(~kGraphTaskCountMask, std::memory_order_relaxed);
        platform::Log(platform::LogLevel::Error, "task graph: no memory for the graph's tasks");
        return false;
    }
    m_attachedTasks.store(static_cast<std::int32_t>(created), std::memory_order_seq_cst);
    MirrorAttachedCount(static_cast<std::int32_t>(created));
    return true;
}

bool CTaskScheduler::EndOfFrame(CTaskGraphTask* root) {
    const STaskGraphRecordOps* ops = GetTaskGraphRecordOps();
    // A quit cleared the running bit: stop the graph now, so its tasks are freed and the
    // workers can leave.
    if ((m_state.load(std::memory_order_seq_cst) & kSchedulerRunning) == 0) SetPendingGraph(nullptr);

    CObjectRecord* pending = nullptr;
    CObjectRecord* current = nullptr;
    {
        jxgl::CSpinLockScope lock(m_graphLock);
        pending = m_pendingGraph;
        current = m_currentGraph;
        // The current slot takes its own reference, so the pending slot may change meanwhile.
        if (pending != nullptr && pending != current && ops != nullptr && ops->addReference != nullptr) {
            ops->addReference(pending);
        }
    }
    bool result = false;
    if (pending == nullptr && current == nullptr) {
        // No graph was given and none is coming: there is nothing to run.
        m_state.fetch_or(kSchedulerFinished, std::memory_order_seq_cst);
        return true;
    }
    if (pending != current) {
        // a. Cancel wave: the begin nodes pass the cancel bit through the old graph.
        root->counter.store(static_cast<std::int32_t>(root->state.load() & kGraphTaskCountMask) + 1,
                            std::memory_order_release);
        for (CTaskGraphNodeLink* link = root->node->successors; link != nullptr; link = link->next) {
            CTaskGraphTask* task = link->node->task;
            if (task == nullptr) continue;
            if (task != root) task->state.fetch_or(kGraphTaskCancel, std::memory_order_acq_rel);
            if (task->counter.fetch_sub(1, std::memory_order_acq_rel) == 1) PushReadyTask(root->worker, task);
        }
        // b., c. The wave reaches the end node; every cancelled task detaches.
        root->WaitAndDetach();
        root->counter.store(0, std::memory_order_release);
        HelpUntil(root, [this] { return m_attachedTasks.load(std::memory_order_seq_cst) <= 0; });

        CObjectRecord* attached = nullptr;
        if (pending != nullptr) {
            // d. Attach the new graph once it is set up.
            HelpUntil(root, [&] {
                return ops == nullptr || ops->proceedSetup == nullptr || ops->proceedSetup(pending, root, m_system);
            });
            CTaskGraphObject* graph = ops != nullptr && ops->getInstance != nullptr ? ops->getInstance(pending) : nullptr;
            if (graph != nullptr && AttachGraph(root, graph)) {
                attached = pending;
            } else {
                m_state.fetch_or(kSchedulerFinished, std::memory_order_seq_cst);
                bool wasPending = false;
                {
                    jxgl::CSpinLockScope lock(m_graphLock);
                    wasPending = m_pendingGraph == pending;
                    if (wasPending) m_pendingGraph = nullptr;
                }
                if (wasPending) ReleaseRecord(pending);
                ReleaseRecord(pending);  // the current slot's reference taken above
                result = true;
            }
        } else {
            // e. No next graph: the graph has stopped for good.
            m_state.fetch_or(kSchedulerFinished, std::memory_order_seq_cst);
            result = true;
        }
        // f., 2. The old graph goes; the new one is current.
        {
            jxgl::CSpinLockScope lock(m_graphLock);
            m_currentGraph = attached;
        }
        ReleaseRecord(current);
    }

    // 3. Requests of the system: end the graph, or park the workers at this boundary.
    if (m_currentGraph != nullptr && m_systemState != nullptr) {
        std::uint32_t system = m_systemState->load(std::memory_order_seq_cst);
        if ((system & kSystemStateEndGraph) != 0) {
            SetPendingGraph(nullptr);
        } else if ((system & kSystemStateFramePause) != 0) {
            m_state.fetch_or(kSchedulerPauseRequested, std::memory_order_seq_cst);
            while (!WorkersParkedOrGone(static_cast<std::int32_t>(m_workerCount) - 1)) YieldThread();
            m_state.fetch_or(kSchedulerPaused, std::memory_order_seq_cst);
            while (((system = m_systemState->load(std::memory_order_seq_cst)) & kSystemStateFramePause) != 0 &&
                   (system & kSystemStateEndGraph) == 0 &&
                   (m_state.load(std::memory_order_seq_cst) & kSchedulerRunning) != 0) {
                SleepMicroseconds(1000);
            }
            m_state.fetch_and(~(kSchedulerPaused | kSchedulerPauseRequested), std::memory_order_seq_cst);
            if ((system & kSystemStateEndGraph) != 0) SetPendingGraph(nullptr);
        }
    }
    return result;
}

bool SetNextTaskGraph(CTaskContext* context, CQuonSystem* system, std::uint32_t nameHash) {
    CTask* task = dynamic_cast<CTask*>(context);
    CTaskWorker* worker = task != nullptr ? task->worker : nullptr;
    CTaskScheduler* scheduler = worker != nullptr ? worker->scheduler : nullptr;
    if (scheduler == nullptr || system == nullptr) return false;
    CObjectHandle* handle = system->FindObject(context, nameHash);
    if (handle == nullptr) return true;  // not registered: the pending graph stays
    CObjectRecord* record = GetHandleTarget(handle);
    const STaskGraphRecordOps* ops = GetTaskGraphRecordOps();
    if (record != nullptr) ops->addReference(record);  // the pending slot's own
    scheduler->SetPendingGraph(record);
    ReleaseObjectHandle(handle, context, system);
    return true;
}

const STaskGraphRecordOps* GetObjectRecordGraphOps() { return &kObjectRecordGraphOps; }

const STaskGraphRecordOps* InstallObjectRecordGraphOps() { return SetTaskGraphRecordOps(&kObjectRecordGraphOps); }

} // namespace quon
