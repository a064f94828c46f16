#pragma once
// Test support for frame task nodes: runs a task graph built in code on the task scheduler
// until a frame count is reached, then stops it at the frame boundary. The graph's nodes,
// links and tasks live in one arena; the scheduler sees the graph as always ready.

#include "engine/core/data/graph/task_graph_types.h"
#include "engine/core/task/task_graph.h"
#include "engine/core/task/task_scheduler.h"
#include "tests/engine/core/task_test_arena.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace frame_graph_runner {

/// A node object that counts the frames it ran.
class CFrameCounterNode final : public quon::ITaskNode {
public:
    void Run(quon::CTaskGraphTask*) override { frames.fetch_add(1); }
    std::atomic<int> frames{0};
};

struct SBuiltRecord {
    quon::CTaskGraphObject graph;
};

inline const quon::STaskGraphRecordOps kBuiltOps{
    [](quon::CObjectRecord*, quon::CTaskContext*, quon::CQuonSystem*) { return true; },
    [](quon::CObjectRecord* record) { return &reinterpret_cast<SBuiltRecord*>(record)->graph; },
    [](quon::CObjectRecord*) {},
    [](quon::CObjectRecord*, quon::CQuonSystem*) {},
};

/// Builds begin -> chain[0] -> chain[1] -> ... -> counter -> end, end -> begin, and runs it
/// with `workers` workers until the counter saw `frames` frames (bounded by 30 s). Answers
/// the frames counted.
inline int RunChain(quon::CQuonSystem* system, test::TaskArena& arena, std::initializer_list<quon::ITaskNode*> chain,
                    int frames, std::uint32_t workers) {
    SBuiltRecord record;
    CFrameCounterNode counter;
    jxgl::IMemoryAllocator* allocator = arena.Get();
    quon::CTaskGraphNode* end = record.graph.CreateNode(nullptr, 0, 0, allocator);
    quon::CTaskGraphNode* previous = record.graph.CreateNode(nullptr, 0, 0, allocator);
    record.graph.LinkNodes(end, previous, allocator);
    std::uint32_t hash = 0x1000;
    for (quon::ITaskNode* object : chain) {
        quon::CTaskGraphNode* node = record.graph.CreateNode(object, ++hash, 0, allocator);
        record.graph.LinkNodes(previous, node, allocator);
        previous = node;
    }
    quon::CTaskGraphNode* last = record.graph.CreateNode(&counter, ++hash, 0, allocator);
    record.graph.LinkNodes(previous, last, allocator);
    record.graph.LinkNodes(last, end, allocator);
    record.graph.SetEndNode(end);
    if (!record.graph.Validate()) return -1;

    const quon::STaskGraphRecordOps* previousOps = quon::SetTaskGraphRecordOps(&kBuiltOps);
    quon::CTaskScheduler scheduler;
    quon::STaskSchedulerParams params;
    params.workerCount = workers;
    if (!scheduler.Start(system, allocator, reinterpret_cast<quon::CObjectRecord*>(&record), params, 0)) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (counter.frames.load() < frames && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    scheduler.SetPendingGraph(nullptr);
    while ((scheduler.GetState() & quon::kSchedulerFinished) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    scheduler.Stop();
    quon::SetTaskGraphRecordOps(previousOps);
    record.graph.FreeNodes(allocator, nullptr, nullptr);
    return counter.frames.load();
}

} // namespace frame_graph_runner
