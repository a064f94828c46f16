#pragma once
// ActiveHandles: the dope-sheet container whose handles keep effects, sounds and other
// emitters running at joints of a model after the motion that started them. A record of the
// ActiveHandles type (type path hash 0xD6E52252) carries an IActiveHandles as its instance.
// Models merge the containers their motions leave behind into one (MergeActiveHandles), and
// a merge may need a new container made from a table of handles: the dope-sheet layer
// installs that maker.
//
//   quon::SActiveHandle table[quon::kActiveHandlesTableSize];
//   std::uint32_t n = handles->CollectHandles(table, quon::kActiveHandlesTableSize);
//   if (!base->TakeTable(table, n)) ...
//   CObjectRecord* fresh = quon::CreateActiveHandles(context, system, table, n);   // may be null

#include <cstdint>

namespace quon {

class CQuonSystem;
class CTaskContext;
class IPlaceable;
struct CObjectRecord;

/// TypeInfo::Object::DopeSheet::ActiveHandles.
inline constexpr std::uint32_t kActiveHandlesObjectTypeHash = 0xD6E52252u;
/// Handles a table holds at most.
inline constexpr std::uint32_t kActiveHandlesTableSize = 32;

/// One handle (48 bytes).
struct SActiveHandle {
    /// Bit of `flags`: the entry is in use.
    static constexpr std::uint8_t kInUse = 0x1u;
    std::uint8_t flags = 0;
    std::uint8_t reserved0[3] = {};
    std::int32_t joint = -1;
    std::uint32_t targetHash = 0;
    std::uint32_t emitterId = 0;
    std::uint8_t state[32] = {};
};
static_assert(sizeof(SActiveHandle) == 48, "a handle entry is 48 bytes");

/// The instance of an ActiveHandles record. Each container implements what its users need;
/// the rest answer as an empty container would.
class IActiveHandles {
public:
    virtual ~IActiveHandles() = default;
    /// Copies up to `capacity` of its handles in use into `out`; answers how many.
    virtual std::uint32_t CollectHandles(SActiveHandle* /*out*/, std::uint32_t /*capacity*/) { return 0; }
    /// Handles it can hold.
    virtual std::uint32_t Capacity() const { return kActiveHandlesTableSize; }
    /// Replaces its handles with the whole table; false (nothing changed) when it refuses.
    virtual bool TakeTable(const SActiveHandle* /*table*/, std::uint32_t /*count*/) { return false; }
    /// Lets go of the emitters of every handle it holds.
    virtual void ReleaseEmitters() {}
    /// Stops, through the system's sound interface, every held handle marked active.
    virtual void StopActiveHandles(CQuonSystem* /*system*/) {}
    /// Hands every held handle id to the sound interface with a false flag.
    virtual void ReleaseHandleIds(CQuonSystem* /*system*/) {}
    /// A placeable (a model keeping it among its motion objects) now holds it.
    virtual void OnAttached(CQuonSystem* /*system*/, IPlaceable* /*placeable*/) {}
    /// The placeable that was told OnAttached lets go of it.
    virtual void OnDetached(CQuonSystem* /*system*/, IPlaceable* /*placeable*/) {}
};

/// The ActiveHandles of `record`, or null when it has no instance or is of another type.
IActiveHandles* AsActiveHandles(const CObjectRecord* record);

/// Makes an ActiveHandles object from a table (the record with one reference), or null.
using ActiveHandlesMaker = CObjectRecord* (*)(CTaskContext* context, CQuonSystem* system, const SActiveHandle* table,
                                              std::uint32_t count);
/// Installs the maker (null: no container can be made).
void SetActiveHandlesMaker(ActiveHandlesMaker maker);
/// A new ActiveHandles object holding the table, or null (no maker, an empty table or the
/// maker failed).
CObjectRecord* CreateActiveHandles(CTaskContext* context, CQuonSystem* system, const SActiveHandle* table,
                                   std::uint32_t count);

/// Lets go of one handle that nothing holds any more (its emitter stopped, its target told).
using ActiveHandleReleaser = void (*)(CTaskContext* context, CQuonSystem* system, const SActiveHandle& handle);
/// Installs the releaser (null: releasing a handle only forgets it).
void SetActiveHandleReleaser(ActiveHandleReleaser releaser);
/// Releases one handle through the installed releaser.
void ReleaseActiveHandle(CTaskContext* context, CQuonSystem* system, const SActiveHandle& handle);

} // namespace quon
