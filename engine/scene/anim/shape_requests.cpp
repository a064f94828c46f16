// Blend-shape requests (see shape_requests.h).

#include "engine/scene/anim/shape_requests.h"

#include "engine/core/data/animation/animation_data_object.h"
#include "engine/core/data/animation/animation_data_type_info.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/services/core_services.h"
#include "engine/scene/anim/model_local_pose.h"

#include <algorithm>
#include <new>

namespace quon {

namespace shape_requests {

constexpr jxgl::SAllocTag kShapeRequestTag{12393u, 0, nullptr};

jxgl::IMemoryAllocator* AllocatorOf(const ModelLocalPose* pose) {
    if (pose->allocator != nullptr) return pose->allocator;
    return jxgl::EngineServices() != nullptr ? jxgl::EngineServices()->GetAllocator() : nullptr;
}

// A request of a shape animation: its record (held) and the time.
class CShapeAnimationRequest final : public IShapeRequest {
public:
    CShapeAnimationRequest(CObjectRecord* record, float time) : m_record(record), m_time(time) {}
    CObjectRecord* GetShapeRecord() override { return m_record; }
    float GetRequestTime() override { return m_time; }
    std::int32_t GetShapeSetId() override { return Shape() != nullptr ? Shape()->GetShapeSetId() : -1; }
    std::uint32_t FillWeights(float* out, std::uint32_t room) override {
        impl_jxgl::CG1AShapeAnimationDataObject* shape = Shape();
        if (shape == nullptr || out == nullptr) return 0;
        room = std::min(room, kMaxShapeWeights);
        std::uint32_t written = 0;
        const std::uint32_t channels = shape->GetChannelCount(m_time);
        for (std::uint32_t c = 0; c < channels && written < room; ++c) {
            written += shape->EvaluateShapeWeights(out + written, c, m_time, room - written);
        }
        return written;
    }

private:
    impl_jxgl::CG1AShapeAnimationDataObject* Shape() const {
        return static_cast<impl_jxgl::CG1AShapeAnimationDataObject*>(m_record->instance);
    }

    CObjectRecord* m_record;
    float m_time;
};

// The node and its request share one block.
struct SRequestBlock {
    ShapeRequestNode node;
    CShapeAnimationRequest request;
};

bool HoldsShapeAnimation(const CObjectRecord* record) {
    return record->instance != nullptr && (record->typeInfo == impl_jxgl::GetShapeG1AAnimationDataTypeInfo() ||
                                           record->typeInfo == impl_jxgl::GetShapeMemoryAnimationDataTypeInfo());
}

} // namespace shape_requests

bool AddShapeAnimationRequest(ModelLocalPose* pose, CTaskContext* /*context*/, CObjectRecord* record, float time) {
    using namespace shape_requests;
    if (pose == nullptr || record == nullptr || !HoldsShapeAnimation(record)) return false;
    jxgl::IMemoryAllocator* allocator = AllocatorOf(pose);
    void* memory = allocator != nullptr ? allocator->Allocate(sizeof(SRequestBlock), kShapeRequestTag) : nullptr;
    if (memory == nullptr) return false;
    record->AddRef();  // one reference and one instance use, in one step
    auto* block = new (memory) SRequestBlock{ShapeRequestNode{}, CShapeAnimationRequest(record, time)};
    block->node.request = &block->request;
    block->node.next = pose->shapeRequests;
    pose->shapeRequests = &block->node;
    return true;
}

void ReleaseShapeRequests(ModelLocalPose* pose, CTaskContext* context, CQuonSystem* system) {
    using namespace shape_requests;
    if (pose == nullptr) return;
    jxgl::IMemoryAllocator* allocator = AllocatorOf(pose);
    ShapeRequestNode* node = pose->shapeRequests;
    pose->shapeRequests = nullptr;
    while (node != nullptr) {
        ShapeRequestNode* next = node->next;
        auto* block = reinterpret_cast<SRequestBlock*>(node);
        if (CObjectRecord* record = block->request.GetShapeRecord()) record->Release(context, system);
        block->~SRequestBlock();
        if (allocator != nullptr) allocator->Free(block);
        node = next;
    }
}

} // namespace quon
