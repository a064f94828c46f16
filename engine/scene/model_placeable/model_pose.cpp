// Releasing a model's pose block.

#include "engine/scene/model_placeable/model_pose.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/scene/model_placeable/model_placeable.h"

namespace quon::impl_jxgl {

void ReleaseModelPose(CModelPlaceable* model, CTaskContext*, CQuonSystem*) {
    model->poseAlt = nullptr;
    ModelPose* pose = model->pose;
    model->pose = nullptr;
    if (pose == nullptr) return;
    jxgl::IMemoryAllocator* allocator = pose->allocator;
    if (pose->collisionShapeCopies != nullptr) allocator->Free(pose->collisionShapeCopies);
    pose->~ModelPose();
    allocator->Free(pose);
}

} // namespace quon::impl_jxgl
