#pragma once
// ModelPose: a model's pose block. One allocation holds a 176-byte header, three joint arrays
// of jointCount records (the local records an animation writes, then two world buffers used in
// turn) and the model's simulation sections (dynamics context, swing set, soft-body binding,
// character collision). A joint record is a VectorSRT whose scale w holds the index of the
// joint's parent (negative: the root transform). Joints are stored parents first.
//
//   quon::impl_jxgl::BindModelAttachments(model, system, context, record);   // set-up step 0
//   quon::VectorSRT* local = model->pose->LocalJoints();
//   quon::impl_jxgl::ReleaseModelPose(model, context, system);               // the destroy path

#include "engine/scene/placeable/vector_srt.h"

#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

namespace quon {

struct ModelLocalPose;
class CQuonSystem;
class CTaskContext;
struct CObjectRecord;

namespace impl_jxgl {
class CModelPlaceable;
}

/// One entry of a pose attachment table: the deformation rows a simulation writes for the
/// meshes whose deformation id selects it.
struct SPoseAttachmentEntry {
    /// Bit of `flags`: the entry supplies no rows.
    static constexpr std::uint32_t kDisabled = 0x2u;
    std::uint32_t flags = 0;
    std::uint32_t tag = 0;            ///< a value the game sets on every entry of a table
    const float* rows = nullptr;      ///< four floats a row
    std::uint32_t rowCount = 0;
};

/// A pose attachment table, indexed by deformation id.
struct SPoseAttachmentTable {
    SPoseAttachmentEntry* entries = nullptr;
    std::uint32_t count = 0;
};

/// The header of a pose block (176 bytes), followed in the same block by the joint arrays
/// and the sections.
struct ModelPose {
    /// Bit of `flags` that marks world buffer 1 as the current one.
    static constexpr std::uint32_t kFlipBit = 0x1u;

    const std::int16_t* skeleton = nullptr;       ///< skeleton header of the first mesh group
    const void* modelResource = nullptr;          ///< the model resource's second member
    VectorSRT* joints[3] = {nullptr, nullptr, nullptr};  ///< local, world 0, world 1
    impl_jxgl::CModelPlaceable* owner = nullptr;
    void* dynamicsContext = nullptr;
    void* swingSet = nullptr;
    void* softBodyBinding = nullptr;
    void* characterCollision = nullptr;
    void* collisionShapeCopies = nullptr;
    jxgl::IMemoryAllocator* allocator = nullptr;  ///< the block's allocator
    std::uint32_t flags = 0;
    std::int32_t jointCount = 0;
    std::uint32_t collisionShapeCopyCount = 0;
    float catchUpTime = 0.0f;
    float stepTimeOverride = -1.0f;
    std::uint32_t blockSize = 0;
    const VectorSRT* reference = nullptr;         ///< the skeleton's reference joints
    ModelLocalPose* animation = nullptr;          ///< the animation core's view of the local records
    unsigned char* sectionBase = nullptr;         ///< the first section byte behind the joints
    /// The three attachment tables the simulations fill (null while absent; not owned by the
    /// header).
    SPoseAttachmentTable* attachmentTables[3] = {nullptr, nullptr, nullptr};
    std::uint8_t reserved[8] = {};

    /// The local records an animation writes.
    VectorSRT* LocalJoints() const { return joints[0]; }
    /// The world buffer last evaluated.
    VectorSRT* CurrentWorld() const { return joints[(flags & kFlipBit) != 0 ? 2 : 1]; }
    /// The world buffer the next evaluation writes.
    VectorSRT* NextWorld() const { return joints[(flags & kFlipBit) != 0 ? 1 : 2]; }
};
static_assert(sizeof(ModelPose) == 176, "the pose header is 176 bytes");

namespace impl_jxgl {

/// Ancestors a single-bone or subtree walk follows at most.
inline constexpr std::uint32_t kMaxBoneAncestors = 128;
/// Releases the model's own pose (its sections first, the block last); a borrowed `poseAlt`
/// is only forgotten.
void ReleaseModelPose(CModelPlaceable* model, CTaskContext* context, CQuonSystem* system);

} // namespace impl_jxgl
} // namespace quon
