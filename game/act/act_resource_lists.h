#pragma once
// The characters' process-wide objects: the resource lists that hold the motions, models and
// actions of the character kinds in use (made by the late start-up from heap 1), and the
// character manager of a battle with its limits (made by the battle start-up).
//
//   CreateCharacterResourceLists();            // motions, 370 models, 70 actions
//   CActDataMgr::Create(limits);  GetCharacterManager()->Start();   (act_data_mgr.h)
//   ... GetCharacterManager()->Stop();  CActDataMgr::Destroy();
//   DestroyCharacterResourceLists();
//
// Main thread only.

#include "game/act/act_data_mgr.h"
#include "game/memory/app_memory_allocator.h"

#include <cstdint>

/// One resource list: the character kinds (0..149) it holds loaded.
struct SActResourceList {
    uint32_t capacity = 0;
    uint32_t count = 0;
    uint8_t loaded[150] = {};
    /// Forgets every entry (the loaded kinds stay marked until unloaded).
    void Clear() { count = 0; }
    /// Unloads character kind `kind` (0..149).
    void Unload(uint32_t kind) {
        if (kind < 150) loaded[kind] = 0;
    }
};

/// The character resource lists (heap 1).
struct SCharacterResourceLists : public CMemoryBase<1> {
    SActResourceList motions;   ///< CActMotionRscMgr
    SActResourceList models;    ///< 370 entries
    SActResourceList actions;   ///< 70 entries
    void* keptObject = nullptr;  ///< the start-up object the lists keep
};

namespace quon {
class CQuonSystem;
}

/// The object database resource and the entry of the object the lists keep for the run.
inline constexpr uint32_t kCharacterDatabaseResource = 0x43AE6F41u;
inline constexpr uint32_t kCharacterSharedObject = 0x5F773EABu;
/// Creates the kept object: resource 0x43AE6F41 is referenced and waited for, the object of
/// its entry 0x5F773EAB is created and waited for, and kept when it has an instance (released
/// otherwise); the resource reference is dropped. Nothing without a system or the resource,
/// or when an object is kept already.
void KeepCharacterSharedObject(SCharacterResourceLists& lists, quon::CQuonSystem* system);
/// Releases the kept object (its reference is dropped through `system`).
void ReleaseCharacterSharedObject(SCharacterResourceLists& lists, quon::CQuonSystem* system);

/// Makes the process-wide lists; false when they cannot be allocated. Nothing when made.
bool CreateCharacterResourceLists();
void DestroyCharacterResourceLists();
SCharacterResourceLists* GetCharacterResourceLists();

