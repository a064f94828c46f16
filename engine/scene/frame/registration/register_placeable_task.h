#pragma once
// Registering placeables with a view, one record at a time: RegisterPlaceableForView draws a
// record into the view's current job through its timed view hook, inside a profiling scope
// named after the object while task profiling is on; CRegisterPlaceableTask is the scheduler
// task that does this for one record, so that a model registers its parts in parallel
// (RegisterPlaceablesInParallel: one task per part, all children of the caller's task).
//
//   quon::RegisterPlaceablesInParallel(task, system, view, parts, partCount, opaque, alpha, shadow);
//
// The view's registration operations accept concurrent calls for different records.

#include "engine/core/task/task.h"

#include <cstddef>
#include <cstdint>

namespace quon {

class CFrameView;
class CQuonSystem;
struct CObjectRecord;

/// Longest profiling label of one registration (with its terminating zero).
inline constexpr std::size_t kRegistrationLabelSize = 128;

/// The profiling label of `record`'s registration: "Reg(type,xxxxxxxx)" with the name hash of
/// its linked record when it has one, else "Reg(type)" ("?" for a type without a name);
/// cut to `size` - 1 characters.
void FormatRegistrationLabel(const CObjectRecord* record, char* out, std::size_t size);

/// Draws `record` into `view`'s current job with the three masks (the view's layer masks
/// ORed in) and hands the placeable its draw time; nothing for an empty record or one
/// without an instance.
void RegisterPlaceableForView(CQuonSystem* system, CFrameView* view, CObjectRecord* record, std::uint32_t opaqueMask,
                              std::uint32_t alphaMask, std::uint32_t shadowMask);

/// The scheduler task that registers one record with one view.
class CRegisterPlaceableTask final : public CTask {
public:
    CRegisterPlaceableTask(CQuonSystem* system, CFrameView* view, CObjectRecord* record, std::uint32_t opaqueMask,
                           std::uint32_t alphaMask, std::uint32_t shadowMask)
        : m_system(system), m_view(view), m_record(record), m_masks{opaqueMask, alphaMask, shadowMask} {}

    /// One RegisterPlaceableForView.
    CTask* Execute() override;

private:
    CQuonSystem* m_system;
    CFrameView* m_view;
    CObjectRecord* m_record;  // held by the caller until the task has run
    std::uint32_t m_masks[3];
};

/// Registers `count` records with `view`: one CRegisterPlaceableTask per record as children
/// of `task`, then waits for them (running other ready tasks). Without a running task, or for
/// a child whose memory cannot be had, the record is registered in place.
void RegisterPlaceablesInParallel(CTask* task, CQuonSystem* system, CFrameView* view, CObjectRecord* const* records,
                                  std::uint32_t count, std::uint32_t opaqueMask, std::uint32_t alphaMask,
                                  std::uint32_t shadowMask);

} // namespace quon
