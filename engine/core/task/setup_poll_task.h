#pragma once
// A scheduler task that drives one object's set-up for an object type that sets up many
// objects at once. The creator sets a shared counter to the number of such tasks and pushes
// them; each task advances its object's set-up once per run and is run again until the
// set-up has ended, then lowers the counter (object ready with an instance) or stores -1 in
// it (object without instance). The creator reads the counter: 0 all ready, negative one
// missing. `finished` counts the tasks that have ended, so an owner that goes away while
// tasks still run waits until it equals the number it pushed before freeing the words.
//
//   std::atomic<std::int32_t> pending{n}, finished{0};
//   for (record : records) quon::PushReadyTask(worker, quon::NewTaskNode<quon::CSetupPollTask>(
//       {self, allocator, quon::kTaskCreateDetached}, system, record, &pending, &finished));
// (made from the waiting task, so they rank above it and its waits run them)

#include "engine/core/task/task.h"

#include <atomic>
#include <cstdint>

namespace quon {

class CQuonSystem;
struct CObjectRecord;

/// Polls one object's set-up until it ends.
class CSetupPollTask final : public CTask {
public:
    CSetupPollTask(CQuonSystem* system, CObjectRecord* record, std::atomic<std::int32_t>* pending,
                   std::atomic<std::int32_t>* finished = nullptr)
        : m_system(system), m_record(record), m_pending(pending), m_finished(finished) {}

    /// One set-up pass (without a task context: a set-up lock held elsewhere is spun on);
    /// re-arms itself while the set-up is not finished.
    CTask* Execute() override;

private:
    CQuonSystem* m_system;
    CObjectRecord* m_record;
    std::atomic<std::int32_t>* m_pending;
    std::atomic<std::int32_t>* m_finished;
};

} // namespace quon
