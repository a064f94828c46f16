// Call arena of a script run: bump allocation, handle arrays and the scratch block.

#include "engine/script/vm/call_arena.h"

#include "engine/script/vm/instance.h"
#include "engine/script/vm/script_value.h"

#include <cstring>
#include <new>

namespace zor {

namespace {

// The zero constant every run record points at.
alignas(16) const uint8_t kEmptyValue[16] = {};

bool IsPowerOfTwo(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

void* ArenaReserve(ScriptRunRecord* run, uint64_t size, uint64_t alignment) {
    if (run == nullptr || run->base == nullptr || !IsPowerOfTwo(alignment)) return nullptr;
    if (run->used > run->capacity) return nullptr;
    const uintptr_t base = reinterpret_cast<uintptr_t>(run->base);
    const uintptr_t end = base + run->used;
    const uintptr_t aligned = (end + (alignment - 1)) & ~static_cast<uintptr_t>(alignment - 1);
    if (aligned != end) {
        if (aligned - base > run->capacity) return nullptr;
        run->used = aligned - base;
    }
    if (size > run->capacity - run->used) return nullptr;
    void* result = run->base + run->used;
    run->used += size;
    return result;
}

// ---------------------------------------------------------------------------------------------
// CScriptCallArena

CScriptCallArena::CScriptCallArena(quon::CQuonSystem* system, void* base, uint64_t capacity, ScriptRunRecord* run,
                                   uint8_t argumentCapacity)
    : m_run(run) {
    run->base = static_cast<uint8_t*>(base);
    run->used = 0;
    run->capacity = base != nullptr ? capacity : 0;
    run->handles = nullptr;
    run->handleBits = nullptr;
    run->emptyValue = kEmptyValue;
    run->system = system;
    run->arena = this;
    if (run->argumentBuffer == nullptr && argumentCapacity != 0) {
        void* buffer = ArenaReserve(run, uint64_t{argumentCapacity} * sizeof(Value), 16);
        if (buffer != nullptr) {
            run->argumentBuffer = static_cast<Value*>(buffer);
            run->argumentCapacity = argumentCapacity;
        }
    }
    const uint64_t words = (run->capacity / 8 + 63) / 64;
    if (words != 0) {
        if (auto* bits = static_cast<uint64_t*>(ArenaReserve(run, words * 8, 16))) {
            std::memset(bits, 0, words * 8);
            run->handleBits = bits;
        }
    }
    // Offset 0 must never become a handle, even without an argument buffer or bitmap.
    if (run->used == 0) ArenaReserve(run, 16, 16);
}

CScriptCallArena::~CScriptCallArena() {
    if (m_instanceClone != nullptr) m_instanceClone->Destroy();
    m_instanceClone = nullptr;
}

uint64_t CScriptCallArena::GetLargestFreeSize() { return m_run->capacity - m_run->used; }
uint64_t CScriptCallArena::GetUsedSizeByTag(uint16_t /*requester*/) { return m_run->used; }
uint64_t CScriptCallArena::GetUsedSize() { return m_run->used; }
uint64_t CScriptCallArena::GetHeapSize() { return m_run->capacity; }

void* CScriptCallArena::Allocate(uint64_t size, const jxgl::SAllocTag& /*tag*/) {
    return ArenaReserve(m_run, size, 16);
}

void* CScriptCallArena::AllocateAligned(uint64_t size, uint64_t alignment, const jxgl::SAllocTag& /*tag*/) {
    return ArenaReserve(m_run, size, alignment);
}

void* CScriptCallArena::Reallocate(void* /*address*/, uint64_t /*size*/, const jxgl::SAllocTag& /*tag*/) {
    return nullptr;
}

void* CScriptCallArena::ReallocateAligned(void* /*address*/, uint64_t /*size*/, uint64_t /*alignment*/,
                                          const jxgl::SAllocTag& /*tag*/) {
    return nullptr;
}

void CScriptCallArena::Free(void* /*address*/) {}

jxgl::SAllocTag* CScriptCallArena::GetBlockTag(const void* address) {
    return static_cast<jxgl::SAllocTag*>(const_cast<void*>(address));
}

// ---------------------------------------------------------------------------------------------
// ScriptArenaScope

void* ScriptArenaScope::Reserve(uint64_t size) {
    if (run == nullptr) return nullptr;
    const uint64_t before = run->used;
    void* result = ArenaReserve(run, size, 16);
    taken += run->used - before;
    return result;
}

void ScriptArenaScope::Release() {
    if (run != nullptr && mark + taken == run->used) run->used = mark;
    taken = 0;
}

// ---------------------------------------------------------------------------------------------
// Handle arrays

ScriptHandleRecord* CreateHandleArray(ScriptRunRecord* run, const ScriptHandleSource& source, bool zeroFill) {
    if (run == nullptr) return nullptr;
    const uint32_t type = HandleTypeOf(source.typeCode);
    const uint32_t elementSize = HandleElementSize(type);
    if (elementSize == 0) return nullptr;
    ScriptHandleRecord* record = nullptr;
    void* data = source.data;
    if (data != nullptr) {
        record = static_cast<ScriptHandleRecord*>(ArenaReserve(run, sizeof(ScriptHandleRecord), 8));
        if (record == nullptr) return nullptr;
    } else {
        const uint64_t dataSize = uint64_t{HandleCountOf(source.typeCode)} * elementSize;
        const uint32_t alignment = HandleElementAlignment(type);
        if (alignment <= 8) {
            auto* block = static_cast<uint8_t*>(ArenaReserve(run, sizeof(ScriptHandleRecord) + dataSize, 8));
            if (block == nullptr) return nullptr;
            record = reinterpret_cast<ScriptHandleRecord*>(block);
            data = block + sizeof(ScriptHandleRecord);
        } else {
            // Whole elements keep the record behind the data at the data's alignment.
            auto* block = static_cast<uint8_t*>(ArenaReserve(run, dataSize + sizeof(ScriptHandleRecord), alignment));
            if (block == nullptr) return nullptr;
            data = block;
            record = reinterpret_cast<ScriptHandleRecord*>(block + dataSize);
        }
        if (zeroFill && dataSize != 0) std::memset(data, 0, dataSize);
    }
    record = new (record) ScriptHandleRecord;
    record->data = data;
    record->typeCode = source.typeCode;
    record->next = run->handles;
    run->handles = record;
    if (run->handleBits != nullptr) {
        const uint64_t slot = static_cast<uint64_t>(reinterpret_cast<uint8_t*>(record) - run->base) / 8;
        run->handleBits[slot / 64] |= uint64_t{1} << (slot % 64);
    }
    return record;
}

int32_t CreateHandleArrayUninitialised(ScriptRunRecord* run, const ScriptHandleSource& source) {
    ScriptHandleSource fresh{nullptr, source.typeCode};
    return HandleOf(run, CreateHandleArray(run, fresh, false));
}

int32_t HandleOf(const ScriptRunRecord* run, const ScriptHandleRecord* record) {
    if (run == nullptr || record == nullptr) return 0;
    return static_cast<int32_t>(reinterpret_cast<const uint8_t*>(record) - run->base);
}

ScriptHandleRecord* FindHandleRecordInList(const ScriptRunRecord* run, int64_t handle) {
    if (run == nullptr || run->base == nullptr || handle <= 0) return nullptr;
    const uint8_t* wanted = run->base + handle;
    for (ScriptHandleRecord* r = run->handles; r != nullptr; r = r->next) {
        if (reinterpret_cast<const uint8_t*>(r) == wanted) return r;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// ScriptScratchBlock

ScriptRunRecord* ScriptScratchBlock::Open(uint32_t p3, uint32_t p6, quon::CQuonSystem* system,
                                          jxgl::IMemoryAllocator* allocator, uint8_t argumentCapacity) {
    if (m_block != nullptr) return nullptr;
    const uint64_t size = ScriptScratchBlockSize(p3, p6);
    constexpr uint64_t kHead = (sizeof(ScriptRunRecord) + sizeof(CScriptCallArena) + 15) & ~uint64_t{15};
    if (size <= kHead) return nullptr;
    if (size <= kScriptStackScratchLimit) {
        m_block = m_storage;
        m_allocator = nullptr;
    } else {
        if (allocator == nullptr) return nullptr;
        m_block = static_cast<uint8_t*>(allocator->AllocateAligned(size, 16, jxgl::SAllocTag{kScriptScratchRequester, 0, nullptr}));
        if (m_block == nullptr) return nullptr;
        m_allocator = allocator;
    }
    m_run = new (m_block) ScriptRunRecord;
    uint8_t* arenaObject = m_block + sizeof(ScriptRunRecord);
    m_arena = new (arenaObject) CScriptCallArena(system, m_block + kHead, size - kHead, m_run, argumentCapacity);
    return m_run;
}

void ScriptScratchBlock::Close() {
    if (m_block == nullptr) return;
    m_arena->~CScriptCallArena();
    if (m_allocator != nullptr) m_allocator->Free(m_block);
    m_block = nullptr;
    m_allocator = nullptr;
    m_run = nullptr;
    m_arena = nullptr;
}

}  // namespace zor
