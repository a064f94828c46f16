#pragma once
// Test support for the render-job hand-over and the main loop: a renderer that records what
// it is asked, and a render graph record (reached through the render graph record
// operations) whose instance makes jobs that record what happens to them. Safe to use from
// scheduler workers and the main loop at once.
//
//   test::FakeRenderGraphOps ops;                         // installs the fake record operations
//   test::FakeRenderGraph graph;                          // one reference, like a fresh object
//   test::FakeFrameRenderer renderer;
//   test::QuonSystemFixture fixture(0, &renderer);

#include "engine/core/task/render_job.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace test {

class FakeRenderJob final : public quon::IRenderJob {
public:
    explicit FakeRenderJob(std::uint8_t serial) : serial(serial) {}
    void Release(quon::CTaskContext*, quon::CQuonSystem*) override { releases.fetch_add(1); }
    std::uint8_t GetSerial() override { return serial; }
    void MarkTaken() override { taken.fetch_add(1); }
    void Reset() override { resets.fetch_add(1); }
    bool IsStillInUse(std::uint8_t, bool) override { return stillInUse.load(); }

    const std::uint8_t serial;
    std::atomic<int> releases{0};
    std::atomic<int> taken{0};
    std::atomic<int> resets{0};
    std::atomic<bool> stillInUse{false};
};

/// A render graph record: its reference count, set-up polls and the jobs its instance made.
class FakeRenderGraph final : public quon::IRenderJobSource {
public:
    quon::IRenderJob* CreateJob(quon::CTaskContext*, quon::CQuonSystem*, std::uint8_t serial) override {
        std::lock_guard<std::mutex> guard(m_lock);
        m_jobs.push_back(std::make_unique<FakeRenderJob>(serial));
        m_jobs.back()->stillInUse.store(jobsStayInUse.load());
        return m_jobs.back().get();
    }
    void PrepareReset() override { prepareResets.fetch_add(1); }
    void OnBecameCurrent() override { becameCurrent.fetch_add(1); }
    void RegisterProfilerCounters(quon::CQuonSystem*) override { profilerRegistrations.fetch_add(1); }

    quon::CObjectRecord* AsRecord() { return reinterpret_cast<quon::CObjectRecord*>(this); }
    static FakeRenderGraph* From(quon::CObjectRecord* record) { return reinterpret_cast<FakeRenderGraph*>(record); }

    std::vector<FakeRenderJob*> Jobs() {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<FakeRenderJob*> jobs;
        for (auto& job : m_jobs) jobs.push_back(job.get());
        return jobs;
    }
    /// Jobs released a number of times other than once.
    int JobsNotReleasedOnce() {
        int wrong = 0;
        for (FakeRenderJob* job : Jobs()) wrong += job->releases.load() != 1 ? 1 : 0;
        return wrong;
    }

    std::atomic<int> references{1};
    std::atomic<int> setupPolls{0};
    int pollsBeforeReady = 0;
    bool setupFails = false;
    bool makesJobs = true;
    std::atomic<bool> jobsStayInUse{false};
    std::atomic<int> prepareResets{0};
    std::atomic<int> becameCurrent{0};
    std::atomic<int> profilerRegistrations{0};

private:
    std::mutex m_lock;
    std::vector<std::unique_ptr<FakeRenderJob>> m_jobs;
};

/// Installs render graph record operations over FakeRenderGraph for its lifetime; `create`
/// answers `next` (none when null).
class FakeRenderGraphOps {
public:
    FakeRenderGraphOps() { m_previous = quon::SetRenderGraphRecordOps(&kOps); }
    ~FakeRenderGraphOps() {
        quon::SetRenderGraphRecordOps(m_previous);
        next = nullptr;
    }
    inline static FakeRenderGraph* next = nullptr;

private:
    static constexpr quon::SRenderGraphRecordOps kOps{
        [](quon::CQuonSystem*, std::uint32_t) { return next != nullptr ? next->AsRecord() : nullptr; },
        [](quon::CObjectRecord* record, quon::CTaskContext*, quon::CQuonSystem*) {
            FakeRenderGraph* graph = FakeRenderGraph::From(record);
            return graph->setupPolls.fetch_add(1) >= graph->pollsBeforeReady;
        },
        [](quon::CObjectRecord* record) { return !FakeRenderGraph::From(record)->setupFails; },
        [](quon::CObjectRecord* record) -> quon::IRenderJobSource* {
            FakeRenderGraph* graph = FakeRenderGraph::From(record);
            return graph->makesJobs ? graph : nullptr;
        },
        [](quon::CObjectRecord* record) { FakeRenderGraph::From(record)->references.fetch_add(1); },
        [](quon::CObjectRecord* record, quon::CTaskContext*, quon::CQuonSystem*) {
            FakeRenderGraph::From(record)->references.fetch_sub(1);
        },
    };
    const quon::SRenderGraphRecordOps* m_previous = nullptr;
};

/// One kick as the renderer saw it.
struct SKick {
    quon::IRenderJobSource* source = nullptr;
    std::uint8_t serial = 0;
    quon::IRenderJob* job = nullptr;
};

class FakeFrameRenderer final : public quon::CFrameRendererBase {
public:
    ~FakeFrameRenderer() = default;

    void Flush(bool full) override { (full ? fullFlushes : flushes).fetch_add(1); }
    bool TryLockRender() override {
        if (!lockFree.load()) return false;
        bool expected = false;
        return m_locked.compare_exchange_strong(expected, true);
    }
    void UnlockRender() override { m_locked.store(false); }
    void OnTypesRegistered(quon::CQuonSystem*) override {}
    void ReleaseFrameObjects(quon::CQuonSystem*) override { frameObjectReleases.fetch_add(1); }
    bool IsBusy() override { return busy.load(); }
    void OnRenderGraphSwitched() override { switches.fetch_add(1); }
    void Poll(quon::CQuonSystem*) override { polls.fetch_add(1); }
    bool KickRenderJob(quon::CQuonSystem*, quon::IRenderJobSource* source, std::uint8_t serial, quon::IRenderJob* job,
                       bool) override {
        std::lock_guard<std::mutex> guard(m_lock);
        m_kicks.push_back({source, serial, job});
        return job != nullptr && takesKicks.load();  // an empty kick is not taken
    }

    std::vector<SKick> Kicks() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_kicks;
    }
    std::size_t KickCount() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_kicks.size();
    }

    std::atomic<bool> lockFree{true};
    std::atomic<bool> busy{true};  ///< as the renderer base answers
    std::atomic<bool> takesKicks{true};
    std::atomic<int> flushes{0};
    std::atomic<int> fullFlushes{0};
    std::atomic<int> frameObjectReleases{0};
    std::atomic<int> switches{0};
    std::atomic<int> polls{0};

private:
    std::atomic<bool> m_locked{false};
    std::mutex m_lock;
    std::vector<SKick> m_kicks;
};

} // namespace test
