// The model's attached-object lists, point lists and display-proxy settings.

#include "engine/scene/model_placeable/object/placeable/model_attached_lists.h"

#include "engine/core/math/math_quaternion.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"
#include "engine/scene/model_placeable/object/placeable/model_placeable.h"
#include "engine/scene/model_placeable/object/records/model_placeable_types.h"
#include "engine/scene/model_placeable/object/records/object_list.h"
#include "engine/scene/setting/type_kind_tests.h"

#include <atomic>
#include <cmath>

namespace quon::impl_jxgl {

namespace model_attached_lists {

constexpr jxgl::SAllocTag kPointTag{kModelRequesterTag, 0, nullptr};
constexpr float kDegrees = 3.14159265358979f / 180.0f;

std::atomic<DisplayProxySink> g_proxySink{nullptr};

std::uint32_t HashOf(const CObjectRecord* record) {
    return record != nullptr && record->typeInfo != nullptr ? record->typeInfo->GetHash() : 0;
}

// Releases the entries of `list` whose kind is in `filter`.
void ReleaseKinds(ObjectList* list, CTaskContext* context, CQuonSystem* system, std::uint32_t filter) {
    if (list == nullptr) return;
    for (std::uint32_t i = list->count; i-- > 0;) {
        if ((AttachedKindBit(HashOf(list->items[i])) & filter) != 0) list->ClearAt(i, context, system);
    }
}

void ClearSlot(ObjectList* list, CTaskContext* context, CQuonSystem* system, std::uint32_t index) {
    if (list != nullptr) list->ClearAt(index, context, system);
}

bool GrowRow(SPointLists::Row& row, jxgl::IMemoryAllocator* allocator) {
    const std::uint32_t grown = row.capacity + SPointLists::kGrowth;
    void* memory = allocator->Reallocate(row.entries, std::uint64_t{grown} * sizeof(SPointListEntry), kPointTag);
    if (memory == nullptr) {
        if (row.entries != nullptr) allocator->Free(row.entries);
        row = SPointLists::Row{};
        return false;
    }
    row.entries = static_cast<SPointListEntry*>(memory);
    row.capacity = grown;
    return true;
}

} // namespace model_attached_lists

std::uint32_t AttachedKindBit(std::uint32_t typeHash) {
    switch (typeHash) {
    case kEffectWorldPQTypeHash: return kAttachedKindEffect;
    case kModelPlaceableTypeHash: return kAttachedKindModel;
    case kPointLightTypeHash: return kAttachedKindPointLight;
    case kSpotLightTypeHash: return kAttachedKindSpotLight;
    case kPointWindTypeHash: return kAttachedKindPointWind;
    case kSpotWindTypeHash: return kAttachedKindSpotWind;
    case kAreaWindTypeHash: return kAttachedKindAreaWind;
    case kPlaceableEmptyTypeHash: return kAttachedKindEmpty;
    default: return 0;
    }
}

void ReleaseAttachedObjectsByKind(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system,
                                  std::uint32_t filter) {
    if (filter == kAttachedKindAll) {
        if (model->attachedObjects != nullptr) model->attachedObjects->ReleaseAll(context, system);
        if (model->indexedAttachments != nullptr) model->indexedAttachments->ReleaseAll(context, system);
    } else {
        model_attached_lists::ReleaseKinds(model->attachedObjects, context, system, filter);
        model_attached_lists::ReleaseKinds(model->indexedAttachments, context, system, filter);
    }
    if ((filter & kAttachedKindEffect) != 0 && model->lingeringEffects != nullptr) {
        model->lingeringEffects->ReleaseAll(context, system);
    }
}

void OnAttachedObjectRemovedA(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system, std::uint32_t index,
                              std::uint32_t typeHash) {
    if (typeHash == kActiveHandlesTypeHash) {
        model_attached_lists::ClearSlot(model->indexedHandles, context, system, index);
        return;
    }
    constexpr std::uint32_t kinds = kAttachedKindEffect | kAttachedKindModel | kAttachedKindPointLight | kAttachedKindSpotLight;
    if ((AttachedKindBit(typeHash) & kinds) != 0) {
        model_attached_lists::ClearSlot(model->indexedAttachments, context, system, index);
    }
}

void OnAttachedObjectRemovedB(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system, std::uint32_t index,
                              std::uint32_t typeHash) {
    if (typeHash == kActiveHandlesTypeHash) {
        model_attached_lists::ClearSlot(model->animationObjects, context, system, index);
    } else if (AttachedKindBit(typeHash) != 0) {
        model_attached_lists::ClearSlot(model->attachedObjects, context, system, index);
    }
}

Vector4 DirectionFromAngles(float elevationDegrees, float azimuthDegrees) {
    const float e = elevationDegrees * model_attached_lists::kDegrees;
    const float a = azimuthDegrees * model_attached_lists::kDegrees;
    return Vector4{std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a), 0.0f};
}

bool SetPointListEntry(SPointLists* lists, jxgl::IMemoryAllocator* allocator, float angle1, float angle2, float length,
                       std::int32_t row, bool keyed, std::uint32_t key, bool add, const Quaternion& rotation) {
    if (lists == nullptr || row < 0 || row >= static_cast<std::int32_t>(SPointLists::kRows)) return false;
    SPointLists::Row& r = lists->rows[row];
    if (r.entries == nullptr && !model_attached_lists::GrowRow(r, allocator)) return false;
    SPointListEntry* found = nullptr;
    for (std::uint32_t i = 0; i < r.count && found == nullptr; ++i) {
        const bool isKeyed = (r.entries[i].flags & 1u) != 0;
        if (keyed ? isKeyed && r.entries[i].key == key : !isKeyed) found = &r.entries[i];
    }
    const Vector4 d = DirectionFromAngles(angle1, angle2);
    const Vector4 scaled{d.x * length, d.y * length, d.z * length, 0.0f};
    Vector4 value;
    jxgl::RotateVectorByQuaternion(&value, &rotation, &scaled);
    if (found != nullptr) {
        found->x = add ? found->x + value.x : value.x;
        found->y = add ? found->y + value.y : value.y;
        found->z = add ? found->z + value.z : value.z;
        return true;
    }
    if (r.count == r.capacity && !model_attached_lists::GrowRow(r, allocator)) return false;
    r.entries[r.count++] = SPointListEntry{value.x, value.y, value.z, key, keyed ? 1u : 0u};
    return true;
}

void ReleasePointLists(SPointLists* lists, jxgl::IMemoryAllocator* allocator) {
    for (SPointLists::Row& row : lists->rows) {
        if (row.entries != nullptr) allocator->Free(row.entries);
        row = SPointLists::Row{};
    }
}

DisplayProxySink SetDisplayProxySink(DisplayProxySink sink) { return model_attached_lists::g_proxySink.exchange(sink); }

bool ForwardDisplayProxySetting(CModelPlaceable* model, CQuonSystem* system, const SDisplayProxySetting& setting) {
    const DisplayProxySink sink = model_attached_lists::g_proxySink.load();
    if ((model->stateFlags & kStateFlagDestructionDisplayset) == 0 || model->destructionDisplaysetRecord == nullptr ||
        sink == nullptr) {
        return false;
    }
    sink(model->destructionDisplaysetRecord, system, setting);
    return true;
}

bool ProxySetThreeValues(CModelPlaceable* model, CQuonSystem* system, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    SDisplayProxySetting setting;
    setting.kind = SDisplayProxySetting::Kind::ThreeValues;
    setting.words[0] = a;
    setting.words[1] = b;
    setting.words[2] = c;
    return ForwardDisplayProxySetting(model, system, setting);
}

bool ProxySetDestructionParams(CModelPlaceable* model, CQuonSystem* system, const float values[11]) {
    SDisplayProxySetting setting;
    setting.kind = SDisplayProxySetting::Kind::DestructionParams;
    for (int i = 0; i < 11; ++i) setting.values[i] = values[i];
    return ForwardDisplayProxySetting(model, system, setting);
}

bool ProxySetElementParams(CModelPlaceable* model, CQuonSystem* system, std::uint32_t element, const float values[7]) {
    SDisplayProxySetting setting;
    setting.kind = SDisplayProxySetting::Kind::ElementParams;
    setting.element = element;
    for (int i = 0; i < 7; ++i) setting.values[i] = values[i];
    return ForwardDisplayProxySetting(model, system, setting);
}

bool ProxySetTimeRange(CModelPlaceable* model, CQuonSystem* system, float a, float b, float c, float d) {
    SDisplayProxySetting setting;
    setting.kind = SDisplayProxySetting::Kind::TimeRange;
    setting.values[0] = a;
    setting.values[1] = b - a;
    setting.values[2] = c;
    setting.values[3] = d - c;
    return ForwardDisplayProxySetting(model, system, setting);
}

bool ProxySetElementBit(CModelPlaceable* model, CQuonSystem* system, std::uint32_t element, bool on) {
    SDisplayProxySetting setting;
    setting.kind = SDisplayProxySetting::Kind::ElementBit;
    setting.element = element;
    setting.words[0] = on ? 1u : 0u;
    return ForwardDisplayProxySetting(model, system, setting);
}

bool ProxySetElementFlag(CModelPlaceable* model, CQuonSystem* system, std::uint32_t element, std::uint8_t enable,
                         float value) {
    SDisplayProxySetting setting;
    setting.kind = SDisplayProxySetting::Kind::ElementFlag;
    setting.element = element;
    setting.words[0] = enable;
    setting.values[1] = value;
    return ForwardDisplayProxySetting(model, system, setting);
}

bool ProxySetScalar(CModelPlaceable* model, CQuonSystem* system, float value) {
    SDisplayProxySetting setting;
    setting.kind = SDisplayProxySetting::Kind::Scalar;
    setting.values[0] = value;
    return ForwardDisplayProxySetting(model, system, setting);
}

} // namespace quon::impl_jxgl
