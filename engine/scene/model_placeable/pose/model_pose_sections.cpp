// Starting states of a model pose's simulation sections.

#include "engine/scene/model_placeable/pose/model_pose_sections.h"

#include "engine/scene/model_placeable/object/placeable/model_pose.h"

#include <new>

namespace quon::impl_jxgl {

namespace {

// Constructs a section of `bytes` (when it has room for its start) and moves `at` past it.
template <class T>
T* PlaceSection(unsigned char*& at, std::uint64_t bytes) {
    if (bytes == 0) return nullptr;
    T* section = bytes >= sizeof(T) ? new (at) T() : nullptr;
    at += (bytes + 15) & ~std::uint64_t{15};
    return section;
}

} // namespace

void InitPoseSections(ModelPose* pose, std::uint64_t dynamicsBytes, std::uint64_t swingBytes,
                      std::uint64_t softBodyBytes, std::uint64_t characterBytes) {
    unsigned char* at = pose->sectionBase;
    pose->dynamicsContext = PlaceSection<DynamicsContext>(at, dynamicsBytes);
    pose->swingSet = PlaceSection<SSwingSetSection>(at, swingBytes);
    pose->softBodyBinding = PlaceSection<SoftBodyBinding>(at, softBodyBytes);
    auto* character = PlaceSection<CharacterCollision>(at, characterBytes);
    if (character != nullptr) {
        character->allocator = pose->allocator;
        character->capacity = static_cast<std::uint32_t>((characterBytes - sizeof(CharacterCollision)) / 128);
    }
    pose->characterCollision = character;
}

void ReleasePoseSections(ModelPose* pose) {
    if (auto* dynamics = static_cast<DynamicsContext*>(pose->dynamicsContext)) {
        ReleaseDynamicsContext(dynamics);
        dynamics->~DynamicsContext();
    }
    if (auto* softBody = static_cast<SoftBodyBinding*>(pose->softBodyBinding)) {
        ReleaseSoftBodyBinding(softBody);
        softBody->~SoftBodyBinding();
    }
    if (auto* character = static_cast<CharacterCollision*>(pose->characterCollision)) {
        ReleaseCharacterCollision(character, nullptr, nullptr);
        character->~CharacterCollision();
    }
    pose->dynamicsContext = nullptr;
    pose->swingSet = nullptr;
    pose->softBodyBinding = nullptr;
    pose->characterCollision = nullptr;
}

} // namespace quon::impl_jxgl
