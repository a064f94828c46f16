// The act modules' model support (act_module_model_base.h).

#include "engine/scene/environment/act_module_model_base.h"

#include <new>

namespace quon::impl_jxgl {

CActModuleModelBase* CActModuleModelBase::Create(jxgl::IMemoryAllocator* allocator, jxgl::IMemoryAllocator* shared) {
    if (allocator == nullptr) return nullptr;
    void* memory = allocator->AllocateAligned(sizeof(CActModuleModelBase), alignof(CActModuleModelBase),
                                              SAllocTag{12393, 0, nullptr});
    return memory != nullptr ? new (memory) CActModuleModelBase(shared) : nullptr;
}

void CActModuleModelBase::Destroy(CActModuleModelBase*& object, jxgl::IMemoryAllocator* allocator) {
    if (object == nullptr) return;
    object->~CActModuleModelBase();
    allocator->Free(object);
    object = nullptr;
}

} // namespace quon::impl_jxgl
