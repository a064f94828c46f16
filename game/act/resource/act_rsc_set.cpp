// The character resource set and the chara-editor resource lists (act_rsc_set.h).

#include "game/act/resource/act_rsc_set.h"

#include "game/memory/app_memory_allocator.h"

#include <new>

namespace act_rsc_set {

CActRscSet* g_set = nullptr;

} // namespace act_rsc_set

CActCharaEditorRsc* CActCharaEditorRscMgr::Create(const void*, uint32_t, int32_t id) {
    if (id < 0 || id >= kCharaEditorRscNone) return nullptr;
    void* memory = GetAppHeap(1).AllocateZeroed(sizeof(CActCharaEditorRsc), SAllocTag{kGameRequester, 0, nullptr});
    if (memory == nullptr) return nullptr;
    return new (memory) CActCharaEditorRsc{id, nullptr};
}

void CActCharaEditorRscMgr::Release(CActCharaEditorRsc* resource, int32_t) {
    if (resource == nullptr) return;
    resource->~CActCharaEditorRsc();
    GetAppHeap(1).Free(resource);
}

bool CActRscSet::Init(CLinkDataArchive* archive) {
    Shutdown();
    const bool made = models.InitList(CActCharaEditorModelRscMgr::kCapacity) &&
                      actions.InitList(CActCharaEditorActionRscMgr::kCapacity) &&
                      motions.Init(CActMotionRscMgr::kCapacity, kMotionHeapSize) &&
                      motions.LoadSharedSets(archive);
    if (!made) {
        Shutdown();
        return false;
    }
    ready = true;
    return true;
}

void CActRscSet::Shutdown() {
    ready = false;
    motions.Shutdown();
    actions.RemoveAll();
    actions.FreeList();
    models.RemoveAll();
    models.FreeList();
}

CActRscSet* CreateActRscSet() {
    if (act_rsc_set::g_set == nullptr) act_rsc_set::g_set = new (std::nothrow) CActRscSet();
    return act_rsc_set::g_set;
}

void DestroyActRscSet() {
    if (act_rsc_set::g_set != nullptr) act_rsc_set::g_set->Shutdown();
    delete act_rsc_set::g_set;
    act_rsc_set::g_set = nullptr;
}

CActRscSet* GetActRscSet() { return act_rsc_set::g_set; }
