// A model's child links (model_child_links.h).

#include "engine/scene/model_placeable/object/links/model_child_links.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"
#include "engine/scene/model_placeable/object/placeable/model_placeable.h"

#include <cstring>
#include <new>

namespace quon::impl_jxgl {

namespace model_child_links {

constexpr jxgl::SAllocTag kLinksTag{0x3069, 0, nullptr};

// The active slot of `key`, or -1.
int SlotOf(const SModelChildLinks* links, std::uint32_t key) {
    for (std::uint32_t s = 0; links != nullptr && s < kActiveChildKeySlots; ++s) {
        if (links->activeUsed[s] && links->activeKeys[s] == key) return static_cast<int>(s);
    }
    return -1;
}

bool InKeyList(const SModelChildLinks* links, std::uint32_t key) {
    for (std::uint32_t i = 0; links != nullptr && i < links->keyCount; ++i) {
        if (links->keys[i] == key) return true;
    }
    return false;
}

void DropLink(SModelChildLinks* links, int slot, CTaskContext* context, CQuonSystem* system) {
    CObjectRecord* child = links->links[slot];
    links->links[slot] = nullptr;
    if (child != nullptr) child->ReleaseResolved(context, system);
}

void ClearTable(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system) {
    SModelChildLinks* links = model->childLinks;
    if (links == nullptr) return;
    for (std::uint32_t s = 0; s < kActiveChildKeySlots; ++s) DropLink(links, static_cast<int>(s), context, system);
    if (links->keys != nullptr) model->allocator->Free(links->keys);
    links->~SModelChildLinks();
    model->allocator->Free(links);
    model->childLinks = nullptr;
}

} // namespace model_child_links

using namespace model_child_links;

bool SetChildLinkKeys(CModelPlaceable* model, const std::uint32_t* keys, std::uint32_t count, CTaskContext* context,
                      CQuonSystem* system) {
    ClearTable(model, context, system);
    void* memory = model->allocator->AllocateZeroed(sizeof(SModelChildLinks), kLinksTag);
    if (memory == nullptr) return false;
    auto* links = new (memory) SModelChildLinks();
    if (count > 0) {
        links->keys = static_cast<std::uint32_t*>(model->allocator->Allocate(sizeof(std::uint32_t) * count, kLinksTag));
        if (links->keys == nullptr) {
            links->~SModelChildLinks();
            model->allocator->Free(memory);
            return false;
        }
        std::memcpy(links->keys, keys, sizeof(std::uint32_t) * count);
        links->keyCount = count;
    }
    model->childLinks = links;
    return true;
}

bool ToggleChildLink(CModelPlaceable* model, CQuonSystem* system, CTaskContext* context, std::uint32_t key, bool on) {
    SModelChildLinks* links = model->childLinks;
    if (!InKeyList(links, key)) return false;
    const int slot = SlotOf(links, key);
    if (slot < 0) {
        if (!on) return true;
        for (std::uint32_t s = 0; s < kActiveChildKeySlots; ++s) {
            if (links->activeUsed[s]) continue;
            links->activeUsed[s] = true;
            links->activeKeys[s] = key;
            return true;
        }
        return false;
    }
    CObjectRecord* child = links->links[slot];
    if (on) {
        const bool effect = child != nullptr && child->typeInfo != nullptr &&
                            child->typeInfo->GetHash() == kEffectWorldPQTypeHash;
        if (child != nullptr && (effect || child->instance == nullptr)) DropLink(links, slot, context, system);
        return true;
    }
    DropLink(links, slot, context, system);
    links->activeUsed[slot] = false;
    links->activeKeys[slot] = 0;
    return true;
}

bool SetChildLink(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system, std::uint32_t key,
                  CObjectRecord* child) {
    const int slot = SlotOf(model->childLinks, key);
    if (slot < 0) return false;
    if (child != nullptr) child->AddRef();
    DropLink(model->childLinks, slot, context, system);
    model->childLinks->links[slot] = child;
    return true;
}

CObjectRecord* GetChildLink(const CModelPlaceable* model, std::uint32_t key) {
    const int slot = SlotOf(model->childLinks, key);
    return slot >= 0 ? model->childLinks->links[slot] : nullptr;
}

bool IsChildKeyActive(const CModelPlaceable* model, std::uint32_t key) { return SlotOf(model->childLinks, key) >= 0; }

void ReleaseChildLinks(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system) {
    ClearTable(model, context, system);
}

} // namespace quon::impl_jxgl
