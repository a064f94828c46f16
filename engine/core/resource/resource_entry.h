#pragma once
// The resource entry: one slot of the resource manager's table per resource the object
// system can load. Code never loads a resource directly: it takes a reference on the entry
// (the first reference requests loading), polls for the loaded data, and drops the
// reference (the last one queues the release). The resource scheduler does the work.
//
//   quon::CResourceHeader* entry = system.FindResourceByHash(nameHash);
//   if (entry != nullptr) {
//       quon::AddResourceRef(entry, &system);                 // 0 -> 1 requests the load
//       while (quon::GetResourceIfReady(entry, &system) == nullptr) quon::YieldThread();
//       ...
//       quon::ReleaseResourceRef(entry, &system);             // 1 -> 0 queues the release
//   }
//
// Control word: bits 0..23 reference count; bits 24..27 the package (0..15) the resource was
// found in; bit 28 a loose file; bit 29 read through the package section analyzer; neither:
// inline in its package. Count changes rebuild the word from the upper byte and the new
// count in one compare-exchange, so the package and storage bits survive every change, and
// only the thread whose change produced 1 (or 0) makes the request (or the release).

#include <atomic>
#include <cstdint>

namespace quon {

class CQuonSystem;
class CTaskContext;
class ITypeInfo;
struct SNameRecord;

/// One resource entry (32 bytes; two per 64-byte line of the table).
struct CResourceHeader {
    /// Reference count, package index and storage mode (see above). Atomic.
    std::atomic<std::uint32_t> control{0};
    /// Type path hash of the resource's type info.
    std::uint32_t typeHash = 0;
    /// The entry's position in the table and its bit in the manager's bitmaps.
    std::uint32_t id = 0;
    /// What the type's Load produced; null while not loaded. Published with release order
    /// by the loader before it clears the entry's busy bit.
    std::atomic<void*> data{nullptr};
    /// Database generation the data was created with; 0 while not loaded.
    std::int32_t generation = 0;

    /// Mask of the reference count in the control word.
    static constexpr std::uint32_t kCountMask = 0x00FFFFFFu;
    /// Shift and mask of the package index.
    static constexpr std::uint32_t kPackageShift = 24;
    static constexpr std::uint32_t kPackageMask = 0x0F000000u;
    /// Storage-mode bits: a loose file; read through the package section analyzer.
    static constexpr std::uint32_t kLooseFile = 0x10000000u;
    static constexpr std::uint32_t kAnalyzerPackage = 0x20000000u;

    /// The reference count as it is now.
    std::uint32_t GetRefCount() const { return control.load(std::memory_order_acquire) & kCountMask; }
    /// Storage mode: 0 inline in its package, 1 loose file, 2 package section analyzer.
    std::uint32_t GetStorageMode() const { return (control.load(std::memory_order_relaxed) >> 28) & 3u; }
    /// The package index (0..15).
    std::uint32_t GetPackageIndex() const {
        return (control.load(std::memory_order_relaxed) & kPackageMask) >> kPackageShift;
    }
    /// The resource type info registered under the entry's type hash, or null.
    ITypeInfo* GetTypeInfo(CQuonSystem* system) const;
    /// Returns once the entry is ready or a load has failed, or at once when the entry has no
    /// reference (nothing would load it): a task context runs other tasks meanwhile, a plain
    /// thread (null) yields.
    void WaitLoaded(CTaskContext* context, CQuonSystem* system);
    /// Development mode: the entry's record in the name database its package names, or null
    /// (no such database, not loaded, or no record). Takes no reference on the database.
    const SNameRecord* FindNameRecord(CQuonSystem* system) const;
    /// The entry's display name (text 0 of its name record), or null.
    const char* GetName(CQuonSystem* system) const;
};
static_assert(sizeof(CResourceHeader) == 32, "resource entries are 32 bytes");

/// The name the object-system layer gives the same record.
using CResourceEntry = CResourceHeader;

/// Adds one reference and answers the new count; the step from 0 to 1 marks the entry
/// requested. A count already at 0xFFFFFF is left there (an error is logged), never wrapped.
std::uint32_t AddResourceRef(CResourceHeader* entry, CQuonSystem* system);

/// Drops one reference and answers the new count; the step from 1 to 0 queues the release.
/// A count already at 0 is left there (an error is logged), never wrapped.
std::uint32_t ReleaseResourceRef(CResourceHeader* entry, CQuonSystem* system);

/// The loaded data without waiting, or null: null while the count is 0, while the entry's
/// load is pending, or while no data is there. While the main loop is not running a null
/// answer for an unreferenced or unloaded entry also wakes the resource scheduler, so that
/// start-up code that polls makes progress.
void* GetResourceIfReady(CResourceHeader* entry, CQuonSystem* system);

} // namespace quon
