// G1MS and G1MM chunks and the joint matrix query.

#include "engine/scene/model/g1m/g1m_skeleton.h"

#include "engine/core/base/float_vector4.h"
#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/matrix_math.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/scene/model/g1m/g1m_chunk_io.h"

#include <cstring>

namespace jxgl {

namespace g1m {

bool ReadSkeletonChunk(LoadContext& context, uint32_t) {
    uint32_t jointDataOffset = 0;
    SkeletonHeader head{};
    if (!context.in.Value(&jointDataOffset) || !context.in.Read(&head, sizeof head)) return false;
    if (context.skeletons.count >= SkeletonSlots::kCount) return false;
    if (head.indexCountA < 0 || head.indexCountB < 0 || static_cast<int16_t>(head.jointCount) < 0) return false;
    const uint32_t entries = uint32_t(head.indexCountA) + uint32_t(head.indexCountB);
    const uint32_t tableBytes = entries * 2;
    const uint32_t tableRead = (tableBytes + 3u) & ~3u;
    // The joints cannot start inside the header or the index tables.
    if (jointDataOffset < 28u + tableRead) return false;
    auto* header = static_cast<SkeletonHeader*>(context.block.TakeBack((12u + tableBytes + 15u) & ~15u));
    if (header == nullptr) return false;
    *header = head;
    if (tableRead > 0 && !context.in.Read(header + 1, tableRead)) return false;
    if (!context.in.Skip(jointDataOffset - 28u - tableRead)) return false;

    uint16_t total = head.jointCount;
    const int16_t* second = header->Indices() + head.indexCountA;
    for (uint32_t k = ((head.flags >> 1) & 0x7FFFu) + 1u; k < uint32_t(head.indexCountB); ++k) {
        total = static_cast<uint16_t>(total + static_cast<uint16_t>(0xFFFFu - static_cast<uint16_t>(second[k])));
    }
    header->totalJointCount = total;

    JointRecord* joints = nullptr;
    if (head.jointCount > 0) {
        joints = static_cast<JointRecord*>(context.block.TakeBack(uint64_t{head.jointCount} * sizeof(JointRecord)));
        if (joints == nullptr || !context.in.Read(joints, uint64_t{head.jointCount} * sizeof(JointRecord))) return false;
    }
    context.skeletons.headers[context.skeletons.count] = header;
    context.skeletons.joints[context.skeletons.count] = joints;
    ++context.skeletons.count;
    return true;
}

bool ReadMatrixChunk(LoadContext& context, uint32_t) {
    uint32_t count = 0;
    if (!context.in.Value(&count)) return false;
    auto* table = static_cast<MatrixTable*>(context.block.TakeBack(uint64_t{count} * 64u + 16u));
    if (table == nullptr) return false;
    table->count = count;
    if (!context.in.Read(table + 1, uint64_t{count} * 64u)) return false;
    context.model->matrices = table;
    return true;
}

} // namespace g1m

namespace g1m_skeleton {

S_FLOAT_MATRIX44 JointMatrix(const SkeletonHeader& skeleton, const JointRecord& joint) {
    S_FLOAT_MATRIX44 m;
    const S_FLOAT_VECTOR4 q{joint.rotation[0], joint.rotation[1], joint.rotation[2], joint.rotation[3]};
    const S_FLOAT_VECTOR4 t{joint.translation[0], joint.translation[1], joint.translation[2], 1.0f};
    if ((skeleton.flags & 1u) != 0) {
        const S_FLOAT_VECTOR4 s{joint.scale[0], joint.scale[1], joint.scale[2], 1.0f};
        MatrixFromScaleRotationTranslation(&m, &s, &q, &t);
    } else {
        MatrixFromQuaternionTranslation(&m, &q, &t);
    }
    return m;
}

// Parent skeletons followed at most.
constexpr int kMaxSkeletonDepth = 16;

bool Compute(const ModelSkeletonRef& ref, int32_t jointIndex, S_FLOAT_MATRIX44* out, int depth) {
    *out = IdentityMatrix44();
    if (jointIndex == -1) return true;
    const CModelData* model = ref.model;
    if (model == nullptr || model->meshGroups == nullptr || jointIndex < 0) return false;
    const MeshGroupTable& table = *model->meshGroups;
    if (table.firstOfKind[0] == nullptr || ref.meshGroupIndex >= table.countOfKind[0]) return false;
    const MeshGroup* group = table.firstOfKind[0][ref.meshGroupIndex];
    if (group->skeleton == nullptr || group->joints == nullptr) return false;
    const uint32_t jointCount = group->skeleton->jointCount;
    if (uint32_t(jointIndex) >= jointCount) return false;
    uint32_t j = uint32_t(jointIndex);
    S_FLOAT_MATRIX44 m = JointMatrix(*group->skeleton, group->joints[j]);
    for (uint32_t steps = 0; steps < jointCount; ++steps) {
        const int32_t parent = group->joints[j].parent;
        if (parent < 0 || uint32_t(parent) >= jointCount) break;
        j = uint32_t(parent);
        m = MultiplyMatrix4x4(m, JointMatrix(*group->skeleton, group->joints[j]));
    }
    if (ref.parent != nullptr && depth < kMaxSkeletonDepth) {
        S_FLOAT_MATRIX44 above;
        if (Compute(*ref.parent, int32_t(j), &above, depth + 1)) m = MultiplyMatrix4x4(m, above);
    }
    *out = m;
    return true;
}

} // namespace g1m_skeleton

bool ComputeJointModelMatrix(const ModelSkeletonRef& ref, int32_t jointIndex, S_FLOAT_MATRIX44* out) {
    return g1m_skeleton::Compute(ref, jointIndex, out, 0);
}

} // namespace jxgl
