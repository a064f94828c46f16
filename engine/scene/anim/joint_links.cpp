// The joint link pass of mirrored playback.

#include "engine/scene/anim/joint_links.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/system/quon_system.h"
#include "engine/scene/anim/model_local_pose.h"

#include <algorithm>
#include <cstring>

namespace quon {

namespace {

// Joint counts up to this mark their joints on the stack.
constexpr std::int32_t kStackMarkCount = 16384;

// Hands the pass's copies and links to the model's link table.
class CLinkTableVisitor final : public IJointLinkVisitor {
public:
    explicit CLinkTableVisitor(ModelLocalPose* pose) : m_pose(pose) {}
    ModelLocalPose* GetPose() override { return m_pose; }
    void CopyJointPair(std::int32_t f, std::int32_t h, std::uint32_t parameter) override {
        m_pose->linkTable->CopyJointPair(m_pose, f, h, parameter);
    }
    void ApplyLink(std::int32_t l, std::uint32_t kind, std::uint32_t parameter) override {
        m_pose->linkTable->ApplyLink(m_pose, l, kind, parameter);
    }

private:
    ModelLocalPose* m_pose;
};

} // namespace

void RunJointLinks(CTaskContext*, IJointLinkVisitor* visitor) {
    ModelLocalPose* pose = visitor->GetPose();
    if (pose == nullptr || (pose->flags & kPoseOwnedByModel) == 0 || pose->model == nullptr ||
        pose->linkTable == nullptr || pose->skeleton == nullptr) {
        return;
    }
    const SkeletonHeader& skeleton = *pose->skeleton;
    const std::int32_t joints = skeleton.JointCount();
    if (joints <= 0) return;

    std::uint8_t stackMarks[kStackMarkCount];
    std::uint8_t* marks = stackMarks;
    if (joints > kStackMarkCount) {
        if (pose->allocator == nullptr) return;
        marks = static_cast<std::uint8_t*>(
            pose->allocator->Allocate(static_cast<std::uint64_t>(joints), jxgl::SAllocTag{kObjectSystemRequester, 0, nullptr}));
        if (marks == nullptr) return;
    }
    std::memset(marks, 0, static_cast<std::size_t>(joints));

    const std::int32_t mapSize = skeleton.MapSize();
    for (std::int32_t id = 0; id < mapSize; ++id) {
        const std::int32_t f = skeleton.PoseIndexOf(id);
        if (f < 1 || marks[f] != 0) continue;
        std::int32_t linked = -1;
        std::uint32_t kind = 0;
        std::uint32_t parameter = 0;
        pose->linkTable->GetLink(id, &linked, &kind, &parameter);
        if (linked == -1 || linked == id || kind >= 3) continue;
        const std::int32_t h = skeleton.PoseIndexOf(linked);  // -1 for an id outside the map
        if (h < 1 || marks[h] != 0) continue;
        visitor->CopyJointPair(f, h, parameter);
        marks[f] = 1;
        marks[h] = 1;
    }
    for (std::int32_t id = 0; id < mapSize; ++id) {
        std::int32_t linked = -1;
        std::uint32_t kind = 0;
        std::uint32_t parameter = 0;
        pose->linkTable->GetLink(id, &linked, &kind, &parameter);
        const std::int32_t l = skeleton.PoseIndexOf(id);
        if (linked == -1 || kind >= 3 || l < 1) continue;
        visitor->ApplyLink(l, kind, std::min<std::uint32_t>(parameter, 3));
    }
    if (marks != stackMarks) pose->allocator->Free(marks);
}

void RunPoseJointLinks(CTaskContext* context, ModelLocalPose* pose) {
    if (pose == nullptr || pose->linkTable == nullptr) return;
    CLinkTableVisitor visitor(pose);
    RunJointLinks(context, &visitor);
}

} // namespace quon
