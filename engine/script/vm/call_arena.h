#pragma once
// The call arena: the one scratch block a run of a script function from native code works
// in. The block holds, in this order, the run record, the arena allocator and the arena's
// bytes; everything a run needs (the host functions' argument buffer, the virtual-machine
// objects of the run, the handle arrays) is bump-allocated from it and given back only by
// discarding the whole block.
//
//   zor::ScriptScratchBlock block;                         // 16 KiB of room on the stack
//   zor::ScriptRunRecord* run = block.Open(p3, p6, system, heap, 8);   // null on failure
//   zor::ScriptHandleSource objects{records, zor::MakeHandleTypeCode(zor::HANDLE_Object, 2)};
//   zor::ScriptHandleRecord* rec = zor::CreateHandleArray(run, objects, false);
//   int32_t handle = zor::HandleOf(run, rec);              // what the script receives
//   ...                                                    // the run
//   block.Close();
//
// A handle is the byte offset of a ScriptHandleRecord from the arena base. Handles come
// back from scripts as plain integers, so FindHandleRecord accepts one only when it names a
// record of the run's handle list; anything else designates no record.
//
// One run, one thread: nothing here locks.

#include "engine/core/memory/memory_allocator.h"

#include <cstddef>
#include <cstdint>

namespace quon {
class CQuonSystem;
}

namespace zor {

class CHostCallContext;
class CInstance;
class CScriptCallArena;
struct ScriptArgumentCursor;
struct Value;

/// Handle types (bits 24..30 of a handle type code); the script enumeration of handle
/// types gives the same numbers in the top byte.
enum E_HandleType : uint32_t {
    HANDLE_Object = 1,     ///< quon::CObjectRecord pointers, 8 bytes each
    HANDLE_Resource = 2,   ///< quon::CResourceHeader pointers, 8 bytes each
    HANDLE_Vector4 = 3,    ///< jxgl::S_FLOAT_VECTOR4, 16 bytes each, 16-byte aligned
    HANDLE_Float = 4,      ///< 32-bit floats
};

/// Type code of a handle array: handle type in bits 24..30, element count in bits 0..23.
constexpr uint32_t MakeHandleTypeCode(uint32_t handleType, uint32_t count) {
    return (handleType & 0x7Fu) << 24 | (count & 0xFFFFFFu);
}
constexpr uint32_t HandleTypeOf(uint32_t typeCode) { return (typeCode >> 24) & 0x7Fu; }
constexpr uint32_t HandleCountOf(uint32_t typeCode) { return typeCode & 0xFFFFFFu; }
/// Bytes of one element of a handle type; 0 for an unknown type.
constexpr uint32_t HandleElementSize(uint32_t handleType) {
    return handleType == HANDLE_Object || handleType == HANDLE_Resource ? 8u
           : handleType == HANDLE_Vector4                              ? 16u
           : handleType == HANDLE_Float                                ? 4u
                                                                       : 0u;
}
/// Alignment of one element of a handle type; 0 for an unknown type.
constexpr uint32_t HandleElementAlignment(uint32_t handleType) { return HandleElementSize(handleType); }

/// A handle array in the arena (24 bytes, 8-byte aligned).
struct ScriptHandleRecord {
    void* data = nullptr;                 ///< first element
    uint32_t typeCode = 0;                ///< handle type and element count
    ScriptHandleRecord* next = nullptr;   ///< the record created before this one
};
static_assert(sizeof(ScriptHandleRecord) == 24, "handle records are 24 bytes");

/// What CreateHandleArray wraps: caller data (kept, not copied) or, with no data, a fresh
/// array of the type code's count.
struct ScriptHandleSource {
    void* data = nullptr;
    uint32_t typeCode = 0;
};

/// The bookkeeping of one run, first in its scratch block. Host functions reach it through
/// CHostCallContext::GetUserData.
struct ScriptRunRecord {
    uint8_t* base = nullptr;                    ///< first arena byte; handles count from here
    uint64_t used = 0;                          ///< bytes handed out
    uint64_t capacity = 0;                      ///< bytes of the arena
    ScriptHandleRecord* handles = nullptr;      ///< newest handle record
    const void* emptyValue = nullptr;           ///< a shared zero constant
    quon::CQuonSystem* system = nullptr;
    void* callerContext = nullptr;              ///< the runner's caller's context, during the run
    CScriptCallArena* arena = nullptr;
    CHostCallContext* hostContext = nullptr;    ///< set by a host function for its own duration
    ScriptArgumentCursor* cursor = nullptr;     ///< set by a host function for its own duration
    Value* argumentBuffer = nullptr;            ///< argumentCapacity values, 16-byte aligned
    uint8_t argumentCapacity = 0;
    /// One bit per 8-byte arena offset, set where a handle record starts; lets a handle be
    /// checked without walking the list. Null when the arena had no room for it.
    uint64_t* handleBits = nullptr;
};

/// Bump allocation from the run's arena: moves `used` up to `alignment` (a power of two)
/// when the aligned end lies within the capacity, then takes `size` bytes when they fit.
/// The alignment step stays taken even when the size then does not fit. Null when the
/// arena cannot hold the bytes, the base is null or the alignment is not a power of two.
void* ArenaReserve(ScriptRunRecord* run, uint64_t size, uint64_t alignment);

/// The arena allocator of a run: an engine allocator over the arena's bytes whose Free
/// does nothing.
class CScriptCallArena final : public jxgl::IMemoryAllocator {
public:
    /// Lays the arena over [base, base + capacity) in `run` (used 0, no handles) and, when
    /// the record has no argument buffer yet, reserves one of `argumentCapacity` values,
    /// then the handle bitmap (capacity / 64 bytes, in 8-byte words). Something is always
    /// reserved at the start, so no handle is ever 0.
    CScriptCallArena(quon::CQuonSystem* system, void* base, uint64_t capacity, ScriptRunRecord* run,
                     uint8_t argumentCapacity);
    /// Destroys the instance clone it holds; frees no arena memory.
    ~CScriptCallArena() override;
    CScriptCallArena(const CScriptCallArena&) = delete;
    CScriptCallArena& operator=(const CScriptCallArena&) = delete;

    /// The run's instance clone, destroyed with the arena.
    void SetInstanceClone(CInstance* clone) { m_instanceClone = clone; }
    CInstance* GetInstanceClone() const { return m_instanceClone; }
    ScriptRunRecord* GetRunRecord() const { return m_run; }

    uint64_t GetLargestFreeSize() override;
    uint64_t GetUsedSizeByTag(uint16_t requester) override;
    uint64_t GetUsedSize() override;
    uint64_t GetHeapSize() override;
    void* Allocate(uint64_t size, const jxgl::SAllocTag& tag) override;
    void* AllocateAligned(uint64_t size, uint64_t alignment, const jxgl::SAllocTag& tag) override;
    /// Null: not supported.
    void* Reallocate(void* address, uint64_t size, const jxgl::SAllocTag& tag) override;
    /// Null: not supported.
    void* ReallocateAligned(void* address, uint64_t size, uint64_t alignment, const jxgl::SAllocTag& tag) override;
    /// Nothing: arena bytes return only with the whole block.
    void Free(void* address) override;
    uint32_t GetUsedBlockCount() override { return 0; }
    uint64_t GetPeakUsedSize() override { return 0; }
    uint64_t ResetPeakUsedSize() override { return 0; }
    uint64_t GetBlockSize(const void* /*address*/) override { return 0; }
    bool IsThreadSafe() override { return false; }
    /// The address itself: arena blocks carry no header.
    jxgl::SAllocTag* GetBlockTag(const void* address) override;

private:
    ScriptRunRecord* m_run;
    uint64_t m_cleared[2] = {0, 0};
    CInstance* m_instanceClone = nullptr;
};

/// A reservation scope of a host function: bytes reserved through it go back to the arena
/// on Release when nothing else was taken from the arena since the scope was opened.
struct ScriptArenaScope {
    uint64_t mark = 0;                   ///< the run's used size at opening
    uint64_t taken = 0;                  ///< how far reservations moved the used size
    ScriptRunRecord* run = nullptr;

    explicit ScriptArenaScope(ScriptRunRecord* r) : mark(r != nullptr ? r->used : 0), run(r) {}
    /// `size` bytes, 16-byte aligned, or null; `taken` also counts an alignment step taken
    /// before a size that does not fit.
    void* Reserve(uint64_t size);
    /// Gives the scope's bytes back when mark + taken is still the used size; otherwise
    /// nothing.
    void Release();
};

/// Wraps `source` in a new handle record linked in front of the run's list. With a data
/// pointer the record points at the caller's array; without one an array of the type
/// code's count is reserved behind the record (types 1, 2, 4) or in front of it at 16-byte
/// alignment (type 3), cleared when `zeroFill`. Null when the arena is full or the handle
/// type is unknown.
ScriptHandleRecord* CreateHandleArray(ScriptRunRecord* run, const ScriptHandleSource& source, bool zeroFill);
/// CreateHandleArray without a data pointer and without clearing; answers the handle, or 0.
int32_t CreateHandleArrayUninitialised(ScriptRunRecord* run, const ScriptHandleSource& source);
/// The handle of a record (its offset from the arena base); 0 for null.
int32_t HandleOf(const ScriptRunRecord* run, const ScriptHandleRecord* record);
/// The record a handle names by walking the run's handle list (runs without a bitmap).
ScriptHandleRecord* FindHandleRecordInList(const ScriptRunRecord* run, int64_t handle);

/// The record a handle names, or null: the handle must be positive, 8-byte aligned, below
/// the used size and name one of the run's handle records (checked in the run's bitmap,
/// which only CreateHandleArray writes and scripts cannot reach).
inline ScriptHandleRecord* FindHandleRecord(const ScriptRunRecord* run, int64_t handle) {
    if (run == nullptr || run->base == nullptr || handle <= 0 || (handle & 7) != 0) return nullptr;
    if (static_cast<uint64_t>(handle) + sizeof(ScriptHandleRecord) > run->used) return nullptr;
    if (run->handleBits == nullptr) return FindHandleRecordInList(run, handle);
    const uint64_t slot = static_cast<uint64_t>(handle) >> 3;
    if ((run->handleBits[slot >> 6] & (uint64_t{1} << (slot & 63))) == 0) return nullptr;
    return reinterpret_cast<ScriptHandleRecord*>(run->base + handle);
}

/// The address of element `index` when elements are taken `stride` bytes apart (4, 8 or
/// 16): null unless the handle names a record and the whole element lies within the
/// record's count of elements.
inline void* ResolveHandleElement(const ScriptRunRecord* run, int64_t handle, int64_t index, uint32_t stride) {
    if (index < 0 || stride == 0) return nullptr;
    const ScriptHandleRecord* record = FindHandleRecord(run, handle);
    if (record == nullptr || record->data == nullptr) return nullptr;
    const uint64_t bytes = uint64_t{HandleCountOf(record->typeCode)} * HandleElementSize(HandleTypeOf(record->typeCode));
    // Counts are 24-bit and elements at most 16 bytes, so a valid index stays below 2^28.
    if (index >= (int64_t{1} << 32) || static_cast<uint64_t>(index) * stride + stride > bytes) return nullptr;
    return static_cast<uint8_t*>(record->data) + static_cast<uint64_t>(index) * stride;
}

/// Bytes of the scratch block of a code object with evaluator parameters p3 and p6.
constexpr uint64_t ScriptScratchBlockSize(uint32_t p3, uint32_t p6) { return (uint64_t{p6} + p3) * 2048u; }
/// Scratch blocks up to this size live on the runner's stack.
inline constexpr uint64_t kScriptStackScratchLimit = 16384;
/// Requester of scratch blocks taken from the system's allocator.
inline constexpr uint32_t kScriptScratchRequester = 12393;

/// The scratch block of one run: on its own storage when it fits in 16384 bytes, otherwise
/// from the given allocator (requester 12393). Open lays the run record and the arena
/// allocator at its start; Close (or the destructor) tears the arena down and frees a
/// taken block.
class ScriptScratchBlock {
public:
    ScriptScratchBlock() = default;
    ~ScriptScratchBlock() { Close(); }
    ScriptScratchBlock(const ScriptScratchBlock&) = delete;
    ScriptScratchBlock& operator=(const ScriptScratchBlock&) = delete;

    /// The run record, or null when the block is already open, too small to hold the record
    /// and the allocator, or cannot be allocated.
    ScriptRunRecord* Open(uint32_t p3, uint32_t p6, quon::CQuonSystem* system, jxgl::IMemoryAllocator* allocator,
                          uint8_t argumentCapacity);
    void Close();
    /// Whether the open block lives in this object's own storage.
    bool OnStack() const { return m_block == m_storage; }
    ScriptRunRecord* Run() const { return m_run; }

private:
    alignas(16) uint8_t m_storage[kScriptStackScratchLimit];
    uint8_t* m_block = nullptr;
    jxgl::IMemoryAllocator* m_allocator = nullptr;
    ScriptRunRecord* m_run = nullptr;
    CScriptCallArena* m_arena = nullptr;
};

}  // namespace zor
