// Script instances: variable tables and callback lists.

#include "engine/script/vm/instance.h"

#include "engine/script/vm/environment.h"
#include "engine/script/vm/program.h"
#include "engine/script/vm/script_memory.h"

#include <cstring>
#include <new>

namespace zor {

CInstance* CInstance::Allocate(jxgl::IMemoryAllocator* allocator, CProgram* program, uint16_t callbackCapacity,
                               uint8_t storageMode, uint32_t slotCount) {
    if (allocator == nullptr || slotCount > 0xFFFFu) return nullptr;
    void* memory = ScriptAllocate(allocator, sizeof(CInstance));
    if (memory == nullptr) return nullptr;
    auto* instance = new (memory) CInstance();
    instance->m_allocator = allocator;
    instance->m_program = program;
    instance->m_builtins = program->GetEnvironment()->GetBuiltins();
    instance->m_storage = &instance->m_ownStorage;
    instance->m_growable = (storageMode & 1) != 0;
    instance->m_storageMode = storageMode;
    InstanceStorage& s = instance->m_ownStorage;
    if (callbackCapacity != 0) {
        s.callbacks = static_cast<HostFunction*>(ScriptAllocate(allocator, uint64_t{callbackCapacity} * sizeof(HostFunction)));
        if (s.callbacks == nullptr) {
            instance->Destroy();
            return nullptr;
        }
    }
    s.callbackCapacity = callbackCapacity;
    s.slotCount = static_cast<uint16_t>(slotCount);
    s.slots = static_cast<Slot*>(ScriptAllocate(allocator, uint64_t{slotCount} * sizeof(Slot), 128));
    if (s.slots == nullptr) {
        instance->Destroy();
        return nullptr;
    }
    // Slots not filled from the image start zeroed (no variable type), never stale memory.
    std::memset(static_cast<void*>(s.slots), 0, uint64_t{slotCount} * sizeof(Slot));
    return instance;
}

CInstance* CInstance::Create(const InstanceCreateInfo& info) {
    CProgram* program = info.program;
    if (program == nullptr || !program->IsLoaded() || info.allocator == nullptr) return nullptr;
    if (info.storage != nullptr) {
        void* memory = ScriptAllocate(info.allocator, sizeof(CInstance));
        if (memory == nullptr) return nullptr;
        auto* instance = new (memory) CInstance();
        instance->m_allocator = info.allocator;
        instance->m_program = program;
        instance->m_builtins = program->GetEnvironment()->GetBuiltins();
        instance->m_storage = info.storage;
        instance->m_callerStorage = true;
        return instance;
    }
    const uint16_t g = program->GetGlobalCount();
    const uint32_t n = uint32_t{g} + info.extraSlotCount;
    CInstance* instance = Allocate(info.allocator, program, info.callbackCapacity, info.storageMode, n);
    if (instance == nullptr) return nullptr;
    InstanceStorage& s = instance->m_ownStorage;
    s.globals = ScopeEntry{0, g, program->GetCodeWindow().begin};
    const uint8_t* initial = program->GetInitialSlots();
    const uint64_t blockEnd = uint64_t{program->GetCodeBlockOffset()} + program->GetCodeBlockSize();
    if (initial == nullptr ||
        static_cast<uint64_t>(initial - program->GetImageBase()) + uint64_t{g} * 8 > blockEnd) {
        instance->Destroy();
        return nullptr;
    }
    std::memcpy(static_cast<void*>(s.slots), initial, uint64_t{g} * 8);
    instance->ApplyBuiltinBindings();
    return instance;
}

void CInstance::ApplyBuiltinBindings() {
    const ScriptArray<BuiltinBindingEntry>& bindings = m_program->GetBuiltinBindings();
    const uint16_t g = m_storage->globals.count;
    for (uint32_t i = 0; i < bindings.count; ++i) {
        const BuiltinBindingEntry& b = bindings.data[i];
        if (b.globalIndex >= g) break;
        Slot& slot = m_storage->slots[b.globalIndex];
        slot.type = VT_NativeFunction;
        slot.payload = b.builtinIndex << 16;
    }
}

CInstance* CInstance::Clone(const CInstance* source, uint16_t extraSlotCount, jxgl::IMemoryAllocator* allocator) {
    if (source == nullptr) return nullptr;
    if (allocator == nullptr) allocator = source->m_allocator;
    const InstanceStorage& from = *source->m_storage;
    const uint32_t n = uint32_t{from.slotCount} + extraSlotCount;
    const uint8_t mode = source->m_callerStorage ? 0 : source->m_storageMode;
    CInstance* clone = Allocate(allocator, source->m_program, from.callbackCapacity, mode, n);
    if (clone == nullptr) return nullptr;
    InstanceStorage& s = clone->m_ownStorage;
    s.globals = from.globals;
    std::memcpy(static_cast<void*>(s.slots), from.slots, uint64_t{from.slotCount} * sizeof(Slot));
    if (from.callbackCount != 0) {
        std::memcpy(static_cast<void*>(s.callbacks), from.callbacks, uint64_t{from.callbackCount} * sizeof(HostFunction));
    }
    s.callbackCount = from.callbackCount;
    return clone;
}

void CInstance::Destroy() {
    jxgl::IMemoryAllocator* allocator = m_allocator;
    if (!m_callerStorage) {
        ScriptFree(allocator, m_ownStorage.callbacks);
        ScriptFree(allocator, m_ownStorage.slots);
    }
    this->~CInstance();
    ScriptFree(allocator, this);
}

uint16_t CInstance::AddCallback(HostFunction callback) {
    InstanceStorage& s = *m_storage;
    if (s.callbackCount >= s.callbackCapacity) {
        if (!m_growable || m_callerStorage) return 0xFFFF;
        uint32_t n = uint32_t{s.callbackCapacity} * 2 + 2;
        if (n > 0xFFFFu - kBuiltinSlotCount) n = 0xFFFFu - kBuiltinSlotCount;
        if (n <= s.callbackCapacity) return 0xFFFF;
        auto* fresh = static_cast<HostFunction*>(ScriptAllocate(m_allocator, uint64_t{n} * sizeof(HostFunction)));
        if (fresh == nullptr) return 0xFFFF;
        if (s.callbackCount != 0) std::memcpy(static_cast<void*>(fresh), s.callbacks, uint64_t{s.callbackCount} * sizeof(HostFunction));
        ScriptFree(m_allocator, s.callbacks);
        s.callbacks = fresh;
        s.callbackCapacity = static_cast<uint16_t>(n);
    }
    if (uint32_t{s.callbackCount} + kBuiltinSlotCount >= 0xFFFFu) return 0xFFFF;
    s.callbacks[s.callbackCount] = callback;
    return static_cast<uint16_t>(kBuiltinSlotCount + s.callbackCount++);
}

bool CInstance::FindCallable(uint32_t index, HostFunction* out) const {
    if (index < kBuiltinSlotCount) {
        *out = m_builtins[index];
        return true;
    }
    const uint32_t position = index - kBuiltinSlotCount;
    if (position >= m_storage->callbackCount) return false;
    *out = m_storage->callbacks[position];
    return true;
}

}  // namespace zor
