#pragma once
// A script instance: the variable table of one program (globals first, then room for the
// local variables of open scopes) and the native callbacks registered for it. Callable
// indices 0..14 name the environment's built-ins, 15 upward this instance's callbacks.
//
//   zor::InstanceCreateInfo info;
//   info.allocator = heap; info.program = program; info.callbackCapacity = 4;
//   info.extraSlotCount = 256;                 // room for locals of open scopes
//   zor::CInstance* instance = zor::CInstance::Create(info);

#include "engine/script/vm/script_value.h"

#include <cstdint>

namespace zor {

class CProgram;

/// {base, count, code offset at entry} of one lexical scope; also the globals scope.
struct ScopeEntry {
    uint16_t base = 0;
    uint16_t count = 0;
    uint32_t codeOffset = 0;
};

/// The variable storage of an instance; a caller may supply one to share slots.
struct InstanceStorage {
    HostFunction* callbacks = nullptr;
    uint16_t callbackCount = 0;
    uint16_t callbackCapacity = 0;
    ScopeEntry globals;
    Slot* slots = nullptr;
    uint16_t slotCount = 0;
};

/// Creation record of an instance.
struct InstanceCreateInfo {
    jxgl::IMemoryAllocator* allocator = nullptr;
    jxgl::IMemoryAllocator* secondAllocator = nullptr;   ///< accepted, not used
    CProgram* program = nullptr;                          ///< required, loaded
    uint16_t callbackCapacity = 0;
    InstanceStorage* storage = nullptr;                   ///< caller-supplied storage, used as is
    uint16_t extraSlotCount = 0;
    uint8_t storageMode = 0;                              ///< bit 0: the callback list grows
};

class CInstance {
public:
    /// Null when the program is missing or not loaded, the slot count would pass 65535, or
    /// an allocation fails.
    static CInstance* Create(const InstanceCreateInfo& info);
    /// A copy of `source` with `extraSlotCount` more (zeroed) slots and the same callbacks.
    static CInstance* Clone(const CInstance* source, uint16_t extraSlotCount,
                            jxgl::IMemoryAllocator* allocator = nullptr);
    void Destroy();

    /// Appends a callback; answers its callable index (15 + position) or 0xFFFF when full.
    uint16_t AddCallback(HostFunction callback);
    /// The callable at `index`: 0..14 the environment slot (may be null), 15.. a callback.
    bool FindCallable(uint32_t index, HostFunction* out) const;

    Slot* GetSlots() const { return m_storage->slots; }
    uint16_t GetSlotCount() const { return m_storage->slotCount; }
    Slot* SlotAt(uint32_t index) const {
        return index < m_storage->slotCount ? m_storage->slots + index : nullptr;
    }
    const ScopeEntry& GetGlobalsScope() const { return m_storage->globals; }
    uint16_t GetCallbackCount() const { return m_storage->callbackCount; }
    uint16_t GetCallbackCapacity() const { return m_storage->callbackCapacity; }
    CProgram* GetProgram() const { return m_program; }

private:
    CInstance() = default;
    ~CInstance() = default;
    static CInstance* Allocate(jxgl::IMemoryAllocator* allocator, CProgram* program, uint16_t callbackCapacity,
                               uint8_t storageMode, uint32_t slotCount);
    void ApplyBuiltinBindings();

    jxgl::IMemoryAllocator* m_allocator = nullptr;
    CProgram* m_program = nullptr;
    const HostFunction* m_builtins = nullptr;
    InstanceStorage* m_storage = nullptr;
    InstanceStorage m_ownStorage;
    bool m_callerStorage = false;
    bool m_growable = false;
    uint8_t m_storageMode = 0;
};

}  // namespace zor
