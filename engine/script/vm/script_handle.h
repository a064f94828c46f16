#pragma once
// Handles through which the rest of the engine holds script objects: a small allocated
// record {allocator, object, owned}. Destroying a handle destroys an owned object and frees
// the record.
//
//   auto* program = zor::MakeScriptHandle(heap, zor::CProgram::Create(info));
//   program->object->Load(reader);
//   zor::DestroyScriptHandle(program);

#include "engine/script/vm/script_memory.h"

#include <new>

namespace zor {

class CDebugInfo;

template <class T>
struct ScriptHandle {
    jxgl::IMemoryAllocator* allocator = nullptr;
    T* object = nullptr;
    bool owned = true;
};

/// A handle holding `object` (which may be null); null when the record cannot be allocated,
/// in which case an owned object is destroyed.
template <class T>
ScriptHandle<T>* MakeScriptHandle(jxgl::IMemoryAllocator* allocator, T* object, bool owned = true) {
    void* memory = ScriptAllocate(allocator, sizeof(ScriptHandle<T>));
    if (memory == nullptr) {
        if (owned && object != nullptr) object->Destroy();
        return nullptr;
    }
    return new (memory) ScriptHandle<T>{allocator, object, owned};
}

/// Destroys the owned object and frees the record; null is ignored.
template <class T>
void DestroyScriptHandle(ScriptHandle<T>* handle) {
    if (handle == nullptr) return;
    if (handle->owned && handle->object != nullptr) handle->object->Destroy();
    jxgl::IMemoryAllocator* allocator = handle->allocator;
    handle->~ScriptHandle<T>();
    ScriptFree(allocator, handle);
}

}  // namespace zor
