// The model placeable's attachment walks (model_placeable_links.h).

#include "engine/scene/placeable/model_placeable_links.h"

#include "engine/core/object/object_record.h"

namespace quon {

namespace model_placeable_links {

/// The models on the path from the root to the model being visited.
struct SPath {
    const SModelPlaceableLinks* models[kMaxModelAttachmentDepth + 1] = {};
    uint32_t depth = 0;

    bool Contains(const SModelPlaceableLinks* model) const {
        for (uint32_t i = 0; i < depth; ++i) {
            if (models[i] == model) return true;
        }
        return false;
    }
};

/// The child model of entry `i`, or null.
SModelPlaceableLinks* Child(const SModelPlaceableLinks* model, uint32_t i) {
    CObjectRecord* record = model->children != nullptr ? model->children[i] : nullptr;
    return record != nullptr ? static_cast<SModelPlaceableLinks*>(record->instance) : nullptr;
}

/// Visits `model` and, depth first, every model below it that is not already on the path.
template <class Visit>
void Walk(const SModelPlaceableLinks* model, SPath& path, const Visit& visit) {
    if (model == nullptr || path.depth > kMaxModelAttachmentDepth || path.Contains(model)) return;
    visit(model);
    path.models[path.depth++] = model;
    for (uint32_t i = 0; i < model->childCount; ++i) Walk(Child(model, i), path, visit);
    --path.depth;
}

/// The per-shape value `index` of the model's collision resource (0 where there is none).
uint32_t PerShapeValue(const SModelPlaceableLinks* model, uint32_t index) {
    CObjectRecord* record = model->collisionResource;
    if (record == nullptr || record->instance == nullptr) return 0;
    const auto* source = static_cast<const ICollisionValueSource*>(record->instance);
    if (source->Forwards()) {
        record = source->ForwardTarget();
        if (record == nullptr || record->instance == nullptr) return 0;
        source = static_cast<const ICollisionValueSource*>(record->instance);
    }
    uint32_t count = 0;
    const uint32_t* values = source->Values(&count);
    return values != nullptr && index < count ? values[index] : 0;
}

/// Shape `index` of the model's own shapes with its value.
jxgl::CCollisionShape* OwnShape(const SModelPlaceableLinks* model, uint32_t index, uint32_t* value) {
    if (value != nullptr) *value = PerShapeValue(model, index);
    return model->shapes != nullptr ? model->shapes[index] : nullptr;
}

} // namespace model_placeable_links

void SetModelFlagWord(SModelPlaceableLinks* model, uint32_t value) {
    model_placeable_links::SPath path;
    model_placeable_links::Walk(model, path, [value](const SModelPlaceableLinks* visited) {
        const_cast<SModelPlaceableLinks*>(visited)->flagWord = value;
    });
}

jxgl::CCollisionShape* GetModelCollisionShape(SModelPlaceableLinks* model, uint32_t index, uint32_t* value) {
    if (model == nullptr) return nullptr;
    if (index < model->shapeCount) return model_placeable_links::OwnShape(model, index, value);
    // Only the first level of attachments is numbered.
    uint64_t base = model->shapeCount;
    for (uint32_t i = 0; i < model->childCount; ++i) {
        const SModelPlaceableLinks* child = model_placeable_links::Child(model, i);
        if (child == nullptr) continue;
        const uint64_t end = base + child->shapeCount;
        if (index < end) return model_placeable_links::OwnShape(child, static_cast<uint32_t>(index - base), value);
        base = end;
    }
    return nullptr;
}

uint32_t SumModelCountRecursive(const SModelPlaceableLinks* model) {
    uint32_t total = 0;
    model_placeable_links::SPath path;
    model_placeable_links::Walk(model, path, [&total](const SModelPlaceableLinks* visited) {
        total += visited->shapeCount;
    });
    return total;
}

} // namespace quon
