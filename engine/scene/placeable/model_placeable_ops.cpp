// Operations on a model placeable (model_placeable_ops.h).

#include "engine/scene/placeable/model_placeable_ops.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"
#include "engine/core/object_ops/property_ops.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/task/list_container.h"
#include "engine/scene/placeable/effect_placeable_ops.h"

#include <algorithm>
#include <cmath>

namespace quon {

namespace model_placeable_ops {

/// A variant index moves the holder only past this distance.
constexpr float kVariantEpsilon = 1.1920929e-5f;

/// The models on the path from the root to the model being visited.
struct SPath {
    const SModelPlaceableParts* models[kMaxModelAttachmentDepth + 1] = {};
    std::uint32_t depth = 0;

    bool Contains(const SModelPlaceableParts* model) const {
        return std::find(models, models + depth, model) != models + depth;
    }
};

/// Visits `model` and, when `recursive`, depth first every model attached below it that is
/// not already on the path.
template <class Visit>
void Walk(SModelPlaceableParts* model, bool recursive, SPath& path, const Visit& visit) {
    if (model == nullptr || path.depth > kMaxModelAttachmentDepth || path.Contains(model)) return;
    visit(*model);
    if (!recursive || model->children.records == nullptr) return;
    path.models[path.depth++] = model;
    for (std::uint32_t i = 0; i < model->children.count; ++i) {
        CObjectRecord* child = model->children.records[i];
        if (child != nullptr) Walk(static_cast<SModelPlaceableParts*>(child->instance), true, path, visit);
    }
    --path.depth;
}

template <class Visit>
void Walk(SModelPlaceableParts* model, bool recursive, const Visit& visit) {
    SPath path;
    Walk(model, recursive, path, visit);
}

/// The variant table of the model's resource (null without variants or instance).
const SModelVariantTable* VariantTable(const SModelPlaceableParts* model) {
    if ((model->flags & SModelPlaceableParts::kHasVariants) == 0 || model->resource == nullptr) return nullptr;
    return static_cast<const SModelVariantTable*>(model->resource->instance);
}

std::uint32_t TypeHashOf(const CObjectRecord* record) {
    return record->typeInfo != nullptr ? record->typeInfo->GetHash() : 0;
}

/// Removes every effect placeable from `slots` (the others close up in order): `keep` says
/// whether it goes to the container, which takes its own reference; the list's reference is
/// given back either way.
template <class Keep>
void ReleaseEffects(SModelRecordSlots& slots, CQuonSystem* system, CArrayListContainerObject* container,
                    const Keep& keep) {
    if (slots.records == nullptr) return;
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < slots.count; ++i) {
        CObjectRecord* record = slots.records[i];
        if (record == nullptr || TypeHashOf(record) != kEffectWorldPQTypeHash) {
            slots.records[kept++] = record;
            continue;
        }
        const auto* effect = static_cast<const SEffectPlaceableParts*>(record->instance);
        if (container != nullptr && effect != nullptr && keep(*effect)) container->AddObjectOnce(nullptr, system, record);
        record->ReleaseResolved(nullptr, system);
    }
    std::fill(slots.records + kept, slots.records + slots.count, nullptr);
    slots.count = kept;
}

/// Stops and releases an ActiveHandles object (or one derived from it); true when it did.
bool StopAndRelease(CObjectRecord* record, CQuonSystem* system) {
    if (record == nullptr || record->instance == nullptr || record->typeInfo == nullptr ||
        !IsSoundActiveHandlesType(record->typeInfo, system)) {
        return false;
    }
    auto* handles = static_cast<IActiveHandles*>(record->instance);
    handles->StopActiveHandles(system);
    handles->ReleaseHandleIds(system);
    record->ReleaseResolved(nullptr, system);
    return true;
}

} // namespace model_placeable_ops

CObjectRecord* GetModelDrawResource(const SModelPlaceableParts* model, CTaskContext* /*context*/,
                                    const SModelDrawPass* pass) {
    if (model == nullptr) return nullptr;
    const bool forcesBase =
        pass != nullptr && (pass->flags & SModelDrawPass::kForceBase) != 0 && model->variantHolder != nullptr;
    if ((model->flags & SModelPlaceableParts::kOverrideAllowed) != 0 &&
        (model->flags2 & SModelPlaceableParts::kOverrideSelected) != 0 && !forcesBase) {
        return model->overrideRecord;
    }
    if (model->resource == nullptr) return nullptr;
    if ((model->flags & SModelPlaceableParts::kHasVariants) == 0) return model->resource;
    const SModelVariantTable* table = model_placeable_ops::VariantTable(model);
    if (table == nullptr || table->drawRecords == nullptr || !(model->variantIndex >= 0.0f)) return nullptr;
    const auto variant = static_cast<std::uint32_t>(model->variantIndex);
    return variant < table->variantCount ? table->drawRecords[variant] : nullptr;
}

void SetModelVariantIndex(SModelPlaceableParts* model, CTaskContext* /*context*/, float x) {
    if (model == nullptr) return;
    const SModelVariantTable* table = model_placeable_ops::VariantTable(model);
    const bool hasVariants = (model->flags & SModelPlaceableParts::kHasVariants) != 0;
    const std::uint32_t count = table != nullptr ? table->variantCount : 0;
    const float last = hasVariants && count > 0 ? static_cast<float>(count - 1) : 0.0f;
    // A NaN counts as the first variant.
    const float index = x >= last ? last : (x > 0.0f ? x : 0.0f);
    const float old = model->variantIndex;
    model->variantIndex = index;
    if (!hasVariants || table == nullptr || count == 0) return;
    const auto variant = static_cast<std::uint32_t>(index);
    if (table->holderEntries != nullptr && table->holderEntries[variant] != nullptr && model->variantHolder != nullptr) {
        model->variantHolder->currentEntry = table->holderEntries[variant];
    }
    if (model->variantHolder != nullptr && std::fabs(index - old) > model_placeable_ops::kVariantEpsilon) {
        model->variantHolder->OnVariantChanged(variant);
    }
}

void SetModelValueTriple(SModelPlaceableParts* model, std::uint32_t a, std::uint32_t b, std::uint32_t c, bool recursive) {
    model_placeable_ops::Walk(model, recursive, [&](SModelPlaceableParts& visited) {
        visited.values[0] = a;
        visited.values[1] = b;
        visited.values[2] = c;
    });
}

void SetModelClampedFactor(SModelPlaceableParts* model, CTaskContext* /*context*/, float x, bool recursive,
                           std::uint32_t index) {
    const float value = x >= 1.0f ? 1.0f : (x > 0.0f ? x : 0.0f);
    model_placeable_ops::Walk(model, recursive, [&](SModelPlaceableParts& visited) {
        if (visited.factors != nullptr && index < visited.factorCount) visited.factors[index] = value;
    });
}

void ReleaseModelAttachments(SModelPlaceableParts* model, CQuonSystem* system, std::uint32_t flags) {
    if (model == nullptr) return;
    if ((flags & kReleaseEffects) != 0 && (model->effects[0].records != nullptr || model->effects[1].records != nullptr)) {
        CObjectRecord* containerRecord = nullptr;
        if (system != nullptr) {
            if (CObjectHandle* handle = system->FindObject(nullptr, kLingeringEffectContainerName)) {
                CObjectRecord* found = GetHandleTarget(handle);
                if (found != nullptr && found->instance != nullptr) {
                    found->AddRef();
                    containerRecord = found;
                }
                ReleaseObjectHandle(handle, nullptr, system);
            }
        }
        // Without the container nothing can keep an effect playing: every one is released.
        auto* container =
            containerRecord != nullptr ? static_cast<CArrayListContainerObject*>(containerRecord->instance) : nullptr;
        model_placeable_ops::ReleaseEffects(model->effects[0], system, container,
                                            [](const SEffectPlaceableParts& effect) { return IsEffectPlaceableStillActive(&effect); });
        model_placeable_ops::ReleaseEffects(model->effects[1], system, container, [](const SEffectPlaceableParts& effect) {
            return IsEffectPlaceableStillActive(&effect) && (effect.flags & SEffectPlaceableParts::kDiesWithModel) == 0;
        });
        if (containerRecord != nullptr) containerRecord->Release(nullptr, system);
    }
    if ((flags & kReleaseSoundHandles) != 0) {
        for (SModelRecordSlots& slots : model->soundLists) {
            if (slots.records == nullptr) continue;
            for (std::uint32_t i = 0; i < slots.count; ++i) {
                if (model_placeable_ops::StopAndRelease(slots.records[i], system)) slots.records[i] = nullptr;
            }
        }
        if (model_placeable_ops::StopAndRelease(model->activeHandles, system)) model->activeHandles = nullptr;
    }
}

} // namespace quon
