// The model's dynamics context: building the chains from the model data, their usage flags and
// starting states, the per-frame step with wind and queued forces, and the release.
//
// What a chain takes of its source record (the rest is the solver's): header word 0 is the
// skeleton id of its root joint; cloth, verlet and second-cloth records keep their 16-byte
// points (count word 1) and 48-byte point records (count word 2) behind their first and third
// array pointers, skinned cloth its points behind the first and its 48-byte records (count
// word 4) behind the fifth; a ponytail's 32-byte node records (count word 2) start with the
// joint id each node drives; a bone-cloth chain counts its nodes in word 2; a second-cloth
// record asks for mutual collision with bit 0 of word 4.

#include "engine/scene/model_placeable/object/simulation/model_dynamics.h"

#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/math_quaternion.h"
#include "engine/core/math/matrix_math.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/engine_primitives.h"
#include "engine/scene/model/data/model_data.h"
#include "engine/core/object/object_record.h"
#include "engine/scene/model_placeable/object/records/model_object_refs.h"
#include "engine/scene/model_placeable/object/placeable/model_placeable.h"
#include "engine/scene/model_placeable/object/placeable/model_pose.h"
#include "engine/scene/model_placeable/object/simulation/model_soft_body.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

namespace quon::impl_jxgl {

namespace model_dynamics {

constexpr jxgl::SAllocTag kDynamicsTag{0x3069, 0, nullptr};
constexpr float kWindAngleUnset = 1e20f;
constexpr std::uint32_t kWindFlagVector = 0x1u | 0x4u;

// Per kind: the record size in memory and where its array pointers start.
struct SKindLayout {
    std::uint32_t entryBytes;
    std::uint32_t pointerOffset;
};
constexpr SKindLayout kLayouts[jxgl::kChainKindCount] = {
    {160, 120},  // cloth
    {112, 96},   // ponytail
    {152, 120},  // verlet
    {256, 192},  // skinned cloth
    {280, 216},  // second cloth (clothNuno3; clothNuno5 entries are 48-byte headers)
    {160, 104},  // bone cloth
};
constexpr std::uint32_t kNuno5EntryBytes = 48;
// Kind bit of each chain kind.
constexpr std::uint32_t kKindBits[jxgl::kChainKindCount] = {kDynamicsKindCloth,        kDynamicsKindPonytail,
                                                           kDynamicsKindVerlet,       kDynamicsKindSkinnedCloth,
                                                           kDynamicsKindCloth2,       kDynamicsKindBoneCloth};

std::uint32_t Word(const std::uint8_t* entry, std::uint32_t n) {
    std::uint32_t w;
    std::memcpy(&w, entry + 4 * n, sizeof(w));
    return w;
}

const std::uint8_t* ArrayAt(const std::uint8_t* entry, std::uint32_t pointerOffset, std::uint32_t index) {
    const std::uint8_t* at;
    std::memcpy(&at, entry + pointerOffset + 8 * index, sizeof(at));
    return at;
}

std::uint32_t ListCount(const jxgl::EntryList* list) { return list != nullptr ? list->count : 0; }
std::uint64_t Round4(std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; }

// What a chain of `kind` takes from `entry`.
jxgl::SClothChainSource SourceOf(jxgl::EClothChainKind kind, const std::uint8_t* entry, bool nuno5) {
    jxgl::SClothChainSource s;
    s.record = entry;
    if (nuno5) return s;  // sub-chain sets keep their own layout; the chain takes the record only
    s.rootJointId = static_cast<std::int32_t>(Word(entry, 0));
    const std::uint32_t at = kLayouts[kind].pointerOffset;
    switch (kind) {
    case jxgl::kChainCloth:
    case jxgl::kChainVerlet:
    case jxgl::kChainCloth2:
        s.points = reinterpret_cast<const float*>(ArrayAt(entry, at, 0));
        s.pointCount = Word(entry, 1);
        s.records = reinterpret_cast<const jxgl::SClothPointRecord*>(ArrayAt(entry, at, 2));
        s.recordCount = Word(entry, 2);
        s.mutualCollision = kind == jxgl::kChainCloth2 && (Word(entry, 4) & 1u) != 0;
        break;
    case jxgl::kChainSkinnedCloth:
        s.points = reinterpret_cast<const float*>(ArrayAt(entry, at, 0));
        s.pointCount = Word(entry, 1);
        s.records = reinterpret_cast<const jxgl::SClothPointRecord*>(ArrayAt(entry, at, 4));
        s.recordCount = Word(entry, 4);
        break;
    case jxgl::kChainPonytail:
        s.nodeJointIds = reinterpret_cast<const std::int32_t*>(ArrayAt(entry, at, 0));
        s.nodeStride = 32;
        s.nodeCount = s.nodeJointIds != nullptr ? Word(entry, 2) : 0;
        break;
    case jxgl::kChainBoneCloth:
        s.nodeCount = Word(entry, 2);
        break;
    default:
        break;
    }
    return s;
}

// The source lists of each kind (second cloth: clothNuno3, then clothNuno5).
const jxgl::EntryList* SourceList(const jxgl::CModelData& data, jxgl::EClothChainKind kind) {
    switch (kind) {
    case jxgl::kChainCloth: return data.clothNuno1;
    case jxgl::kChainPonytail: return data.clothNuno2;
    case jxgl::kChainVerlet: return data.clothNunv1;
    case jxgl::kChainSkinnedCloth: return data.clothNuns1;
    case jxgl::kChainCloth2: return data.clothNuno3;
    case jxgl::kChainBoneCloth: return data.clothNuno4;
    default: return nullptr;
    }
}

// Entries too small for their kind's record would be read past their end.
bool ListFits(const jxgl::EntryList* list, std::uint32_t entryBytes) {
    return list == nullptr || list->count == 0 || list->entryBytes >= entryBytes;
}

std::uint32_t WidestIndex(const DynamicsContext* c) {
    return std::max({c->counts[jxgl::kChainCloth], c->counts[jxgl::kChainVerlet], c->counts[jxgl::kChainSkinnedCloth],
                     c->counts[jxgl::kChainCloth2]});
}

// A joint record from a 4x4 matrix: scale the row lengths, rotation the normalised rows'
// quaternion, translation row 3. The parent index in scale w is kept.
void WriteJoint(VectorSRT* joint, const float m[4][4]) {
    jxgl::S_FLOAT_MATRIX44 rows = jxgl::IdentityMatrix44();
    float lengths[3];
    for (int r = 0; r < 3; ++r) {
        lengths[r] = std::sqrt(m[r][0] * m[r][0] + m[r][1] * m[r][1] + m[r][2] * m[r][2]);
        const float inverse = lengths[r] > 0.0f ? 1.0f / lengths[r] : 0.0f;
        rows.r[r] = jxgl::S_FLOAT_VECTOR4{m[r][0] * inverse, m[r][1] * inverse, m[r][2] * inverse, 0.0f};
    }
    jxgl::S_FLOAT_VECTOR4 q;
    jxgl::QuaternionFromMatrix(&q, &rows);
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    joint->rotation = n > 0.0f ? Quaternion{q.x / n, q.y / n, q.z / n, q.w / n} : Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    joint->scale = Vector4{lengths[0], lengths[1], lengths[2], joint->scale.w};
    joint->position = Vector4{m[3][0], m[3][1], m[3][2], 1.0f};
}

// The joint of skeleton id `id`, or -1.
std::int32_t JointOfId(const ModelPose* pose, std::int32_t id) {
    const auto* skeleton = reinterpret_cast<const jxgl::SkeletonHeader*>(pose->skeleton);
    if (skeleton == nullptr || id < 0 || id >= skeleton->indexCountA) return -1;
    const std::int32_t joint = skeleton->Indices()[id];
    return joint < pose->jointCount ? joint : -1;
}

void WritePonytailJoints(const jxgl::CClothChain* chain, ModelPose* pose) {
    if (chain->nodes == nullptr || pose == nullptr) return;
    VectorSRT* current = pose->CurrentWorld();
    for (std::uint32_t n = 0; n < chain->nodeCount; ++n) {
        const std::int32_t joint = JointOfId(pose, chain->nodes[n].jointId);
        if (joint >= 0) WriteJoint(&current[joint], chain->nodes[n].matrix);
    }
}

// The chains of every kind, in kind order, then `each(chain)`.
template <class F>
void ForEachChain(DynamicsContext* c, F each) {
    for (std::uint32_t k = 0; k < jxgl::kChainKindCount; ++k) {
        for (std::uint32_t i = 0; i < c->counts[k]; ++i) {
            if (c->chains[k][i] != nullptr) each(c->chains[k][i]);
        }
    }
}

// Force-queue kind -> chain kind (-1: none).
constexpr int kForceKindChains[kForceKinds] = {jxgl::kChainCloth, jxgl::kChainVerlet, jxgl::kChainSkinnedCloth,
                                               jxgl::kChainPonytail, -1, -1, jxgl::kChainCloth2, jxgl::kChainBoneCloth};

} // namespace model_dynamics

using namespace model_dynamics;

void CPoseJointAttachment::GetMatrix(std::uint32_t node, jxgl::S_FLOAT_MATRIX44* out) {
    *out = jxgl::IdentityMatrix44();
    if (pose == nullptr) return;
    const std::int32_t joint = JointOfId(pose, static_cast<std::int32_t>(node & 0x7FFFFFFFu));
    if (joint < 0) return;
    const VectorSRT& r = pose->CurrentWorld()[joint];
    jxgl::MatrixFromScaleRotationTranslation(out, &r.scale, &r.rotation, &r.position);
}

void CPoseJointAttachment::GetInverseMatrix(std::uint32_t node, jxgl::S_FLOAT_MATRIX44* out) {
    jxgl::S_FLOAT_MATRIX44 m;
    GetMatrix(node, &m);
    if (!jxgl::InvertAffineMatrix(out, &m)) *out = jxgl::IdentityMatrix44();
}

void CPoseJointAttachment::GetTransformedMatrix(std::uint32_t node, jxgl::S_FLOAT_MATRIX44* out,
                                                const jxgl::S_FLOAT_MATRIX44* m) {
    jxgl::S_FLOAT_MATRIX44 frame;
    GetMatrix(node, &frame);
    *out = jxgl::MultiplyMatrix4x4(*m, frame);
}

void ChainUsageFlags(DynamicsContext* c, const jxgl::CModelData& data) {
    if (c->usageFlags == nullptr) return;
    std::fill(c->usageFlags, c->usageFlags + c->usageCount, 0u);
    const std::uint32_t skinned = std::min(c->counts[jxgl::kChainSkinnedCloth], c->usageCount);
    for (std::uint32_t i = 0; i < skinned; ++i) c->usageFlags[i] |= kDynamicsKindSkinnedCloth;
    auto mark = [c](std::uint32_t index, jxgl::EClothChainKind kind) {
        if (index < c->counts[kind] && index < c->usageCount) c->usageFlags[index] |= kKindBits[kind];
    };
    const jxgl::MeshGroup* group =
        data.meshGroups != nullptr && data.meshGroups->groupCount > 0 ? data.meshGroups->Groups()[0] : nullptr;
    for (std::uint32_t m = 0; group != nullptr && m < group->MeshCount(); ++m) {
        const jxgl::Mesh* mesh = group->Meshes()[m];
        if (mesh == nullptr) continue;
        const std::uint32_t field = mesh->w10;
        const std::uint32_t v = field & 0x7FFFu;
        if (mesh->meshType == 1) {
            if (v >= 20000 && v <= 29999) {
                mark(v - 20000, jxgl::kChainCloth2);
            } else if (v >= 10000 && v <= 19999) {
                mark(v - 10000, jxgl::kChainVerlet);
            } else {
                mark(field, jxgl::kChainCloth);
            }
        } else if (mesh->meshType == 2) {
            if (v >= 10000 && v <= 19999) {
                mark(v - 10000, jxgl::kChainBoneCloth);
            } else {
                mark(field, jxgl::kChainPonytail);
            }
        }
    }
    const std::uint32_t widest = std::min(WidestIndex(c), c->usageCount);
    constexpr std::uint32_t kSimulated = kDynamicsKindCloth | kDynamicsKindVerlet | kDynamicsKindSkinnedCloth |
                                         kDynamicsKindCloth2;
    for (std::uint32_t i = 0; i < widest; ++i) {
        if ((c->usageFlags[i] & kSimulated) == 0) c->usageFlags[i] |= kDynamicsKindCloth2;
    }
}

bool BuildDynamicsContext(DynamicsContext* c, const jxgl::CModelData& data, ModelPose* pose,
                          jxgl::IMemoryAllocator* allocator, std::uint64_t sectionBytes) {
    ReleaseDynamicsContext(c);
    if (allocator == nullptr) return false;
    std::uint32_t sourceCounts[jxgl::kChainKindCount];
    for (std::uint32_t k = 0; k < jxgl::kChainKindCount; ++k) {
        const jxgl::EntryList* list = SourceList(data, static_cast<jxgl::EClothChainKind>(k));
        if (!ListFits(list, kLayouts[k].entryBytes)) return false;
        sourceCounts[k] = ListCount(list);
    }
    if (!ListFits(data.clothNuno5, kNuno5EntryBytes)) return false;
    const std::uint32_t nuno5 = ListCount(data.clothNuno5);
    const std::uint64_t secondCloth = std::uint64_t{sourceCounts[jxgl::kChainCloth2]} + nuno5;
    const std::uint32_t blobs = data.collisionBlobs != nullptr ? data.collisionBlobs->count : 0;
    const std::uint64_t usage = std::max({std::uint64_t{sourceCounts[jxgl::kChainCloth]},
                                          std::uint64_t{sourceCounts[jxgl::kChainPonytail]},
                                          std::uint64_t{sourceCounts[jxgl::kChainVerlet]},
                                          std::uint64_t{sourceCounts[jxgl::kChainSkinnedCloth]}, secondCloth,
                                          std::uint64_t{sourceCounts[jxgl::kChainBoneCloth]}});
    // Lay the lists out behind the context, refusing a section that cannot hold them.
    std::uint64_t need = 208;
    for (std::uint32_t k = 0; k < jxgl::kChainKindCount; ++k) {
        need += 8 * Round4(k == jxgl::kChainCloth2 ? secondCloth : sourceCounts[k]);
    }
    need += 8 * Round4(blobs) + 4 * Round4(usage);
    if (need > sectionBytes) return false;
    auto* at = reinterpret_cast<std::uint8_t*>(c) + 208;
    for (std::uint32_t k = 0; k < jxgl::kChainKindCount; ++k) {
        c->chains[k] = reinterpret_cast<jxgl::CClothChain**>(at);
        at += 8 * Round4(k == jxgl::kChainCloth2 ? secondCloth : sourceCounts[k]);
    }
    c->blobObjects = reinterpret_cast<jxgl::SCollisionBlobObject**>(at);
    at += 8 * Round4(blobs);
    c->usageFlags = reinterpret_cast<std::uint32_t*>(at);
    c->usageCount = static_cast<std::uint32_t>(usage);
    c->allocator = allocator;
    c->pose = pose;
    c->attachment.pose = pose;
    c->index = -1;
    // The usage flags need the final counts: they are the source counts unless a creation fails.
    for (std::uint32_t k = 0; k < jxgl::kChainKindCount; ++k) {
        c->counts[k] = k == jxgl::kChainCloth2 ? static_cast<std::uint32_t>(secondCloth) : sourceCounts[k];
    }
    ChainUsageFlags(c, data);
    std::fill(std::begin(c->counts), std::end(c->counts), 0u);

    bool ok = true;
    for (std::uint32_t k = 0; ok && k < jxgl::kChainKindCount; ++k) {
        const auto kind = static_cast<jxgl::EClothChainKind>(k);
        const jxgl::EntryList* list = SourceList(data, kind);
        const std::uint32_t total = k == jxgl::kChainCloth2 ? static_cast<std::uint32_t>(secondCloth) : sourceCounts[k];
        for (std::uint32_t i = 0; ok && i < total; ++i) {
            const bool fromNuno5 = k == jxgl::kChainCloth2 && i >= sourceCounts[k];
            const std::uint8_t* entry = fromNuno5 ? data.clothNuno5->Entry(i - sourceCounts[k]) : list->Entry(i);
            const jxgl::SClothChainSource source = SourceOf(kind, entry, fromNuno5);
            jxgl::CClothChain* chain = jxgl::CreateClothChain(kind, source, allocator, &c->attachment);
            if (chain != nullptr && kind == jxgl::kChainBoneCloth &&
                !jxgl::InitBoneClothChain(chain, source, &c->attachment)) {
                jxgl::ReleaseClothChain(chain);
                chain = nullptr;
            }
            if (chain == nullptr) {
                ok = false;
                break;
            }
            if (kind != jxgl::kChainPonytail) chain->SetBound();
            c->chains[k][c->counts[k]++] = chain;
        }
    }
    for (std::uint32_t b = 0; ok && b < blobs; ++b) {
        jxgl::SCollisionBlobObject* object =
            jxgl::CreateCollisionBlobObject(allocator, data.collisionBlobs->Blobs()[b], &c->attachment);
        if (object == nullptr) {
            ok = false;
            break;
        }
        c->blobObjects[c->blobCount++] = object;
    }
    if (ok && data.hairGroups != nullptr) {
        void* memory = allocator->AllocateZeroed(sizeof(SHairStrandSet), kDynamicsTag);
        ok = memory != nullptr;
        if (ok) {
            c->hair = new (memory) SHairStrandSet();
            c->hair->groupCount = data.hairGroups->count;
            c->hair->allocator = allocator;
            c->hairDistance = -1.0f;
        }
    }
    if (ok && (c->counts[jxgl::kChainCloth2] > 0 || c->counts[jxgl::kChainBoneCloth] > 0)) {
        c->workspace = jxgl::CreateSharedWorkspace(5, allocator);
        ok = c->workspace != nullptr;
        for (std::uint32_t k : {std::uint32_t{jxgl::kChainCloth2}, std::uint32_t{jxgl::kChainBoneCloth}}) {
            for (std::uint32_t i = 0; ok && i < c->counts[k]; ++i) c->chains[k][i]->SetSharedWorkspace(c->workspace);
        }
    }
    if (!ok) {
        ReleaseDynamicsContext(c);
        return false;
    }
    c->contextFlags |= kDynamicsBuilt;
    std::uint32_t boneNodes = 0;
    for (std::uint32_t i = 0; i < c->counts[jxgl::kChainCloth2]; ++i) {
        if ((c->chains[jxgl::kChainCloth2][i]->flags & jxgl::kChainFlagMutual) != 0) c->contextFlags |= kDynamicsMutualCollision;
    }
    for (std::uint32_t i = 0; i < c->counts[jxgl::kChainBoneCloth]; ++i) boneNodes += c->chains[jxgl::kChainBoneCloth][i]->nodeCount;
    if (c->counts[jxgl::kChainBoneCloth] >= 2 && boneNodes >= kParallelBoneClothNodes) {
        c->contextFlags |= kDynamicsParallelBoneCloth;
    }
    return true;
}

void InitDynamicsChains(DynamicsContext* c, const float* softly, std::uint32_t softlyCount, const float* vivid,
                        std::uint32_t vividCount) {
    if (c->usageFlags == nullptr) return;
    auto param = [](const float* values, std::uint32_t count, std::uint32_t i) {
        return values != nullptr && i < count ? values[i] : 0.0f;
    };
    auto usage = [c](std::uint32_t i) { return i < c->usageCount ? c->usageFlags[i] : 0u; };
    const std::uint32_t first = WidestIndex(c);
    for (std::uint32_t i = 0; i < first; ++i) {
        for (jxgl::EClothChainKind kind : {jxgl::kChainCloth, jxgl::kChainVerlet, jxgl::kChainSkinnedCloth}) {
            jxgl::CClothChain* chain = c->Chain(kind, i);
            if (chain == nullptr) continue;
            chain->SetActive((usage(i) & kKindBits[kind]) != 0);
            chain->SetBound();
            chain->softness = param(softly, softlyCount, i) * 10.0f;
            chain->vividness = param(vivid, vividCount, i) * 1000.0f;
        }
        if (jxgl::CClothChain* chain = c->Chain(jxgl::kChainCloth2, i)) chain->SetActive((usage(i) & kDynamicsKindCloth2) != 0);
    }
    const std::uint32_t second = std::max(c->counts[jxgl::kChainPonytail], c->counts[jxgl::kChainBoneCloth]);
    for (std::uint32_t i = 0; i < second; ++i) {
        if (jxgl::CClothChain* chain = c->Chain(jxgl::kChainPonytail, i)) chain->SetActive((usage(i) & kDynamicsKindPonytail) != 0);
        if (jxgl::CClothChain* chain = c->Chain(jxgl::kChainBoneCloth, i)) chain->SetActive((usage(i) & kDynamicsKindBoneCloth) != 0);
    }
}

void ReleaseDynamicsContext(DynamicsContext* c) {
    for (std::uint32_t k = 0; k < jxgl::kChainKindCount; ++k) {
        for (std::uint32_t i = 0; i < c->counts[k]; ++i) jxgl::ReleaseClothChain(c->chains[k][i]);
        c->counts[k] = 0;
    }
    for (std::uint32_t b = 0; b < c->blobCount; ++b) jxgl::ReleaseCollisionBlobObject(c->blobObjects[b]);
    c->blobCount = 0;
    jxgl::ReleaseSharedWorkspace(c->workspace);
    c->workspace = nullptr;
    if (c->hair != nullptr) {
        jxgl::IMemoryAllocator* allocator = c->hair->allocator;
        c->hair->~SHairStrandSet();
        allocator->Free(c->hair);
        c->hair = nullptr;
    }
    c->hairDistance = -1.0f;
    c->contextFlags = 0;
    c->allocator = nullptr;
}

void ResetAllChains(DynamicsContext* c) {
    ForEachChain(c, [](jxgl::CClothChain* chain) { chain->RequestReset(); });
}

void AttachCollisionSet(DynamicsContext* c, void* set, const std::uint32_t* chainIds, std::uint32_t chainCount,
                        const std::uint32_t* ponytailIds, std::uint32_t ponytailCount, const std::uint32_t* hairIds,
                        std::uint32_t hairCount) {
    for (std::uint32_t n = 0; chainIds != nullptr && n < chainCount; ++n) {
        for (jxgl::EClothChainKind kind :
             {jxgl::kChainCloth, jxgl::kChainVerlet, jxgl::kChainSkinnedCloth, jxgl::kChainCloth2}) {
            if (jxgl::CClothChain* chain = c->Chain(kind, chainIds[n])) chain->AttachCollisionSet(set);
        }
    }
    for (std::uint32_t n = 0; ponytailIds != nullptr && n < ponytailCount; ++n) {
        for (jxgl::EClothChainKind kind : {jxgl::kChainPonytail, jxgl::kChainBoneCloth}) {
            if (jxgl::CClothChain* chain = c->Chain(kind, ponytailIds[n])) chain->AttachCollisionSet(set);
        }
    }
    SHairStrandSet* hair = c->hair;
    for (std::uint32_t n = 0; hair != nullptr && hairIds != nullptr && n < hairCount; ++n) {
        if (hairIds[n] >= hair->groupCount) continue;
        bool known = false;
        for (std::uint32_t k = 0; k < hair->collisionSetCount; ++k) known = known || hair->collisionSets[k] == set;
        if (!known && hair->collisionSetCount < jxgl::kMaxChainCollisionSets) hair->collisionSets[hair->collisionSetCount++] = set;
    }
}

void DetachCollisionSet(DynamicsContext* c, void* set) {
    ForEachChain(c, [set](jxgl::CClothChain* chain) { chain->DetachCollisionSet(set); });
    SHairStrandSet* hair = c->hair;
    for (std::uint32_t k = 0; hair != nullptr && k < hair->collisionSetCount;) {
        if (hair->collisionSets[k] != set) {
            ++k;
            continue;
        }
        for (std::uint32_t m = k + 1; m < hair->collisionSetCount; ++m) hair->collisionSets[m - 1] = hair->collisionSets[m];
        hair->collisionSets[--hair->collisionSetCount] = nullptr;
    }
}

bool SkeletonHasJoint(const jxgl::SkeletonHeader* skeleton, std::int32_t id) {
    return skeleton != nullptr && id >= 0 && id < skeleton->indexCountA && skeleton->Indices()[id] >= 0;
}

bool ValidateDynamicsForSkeleton(DynamicsContext* c, const jxgl::SkeletonHeader* skeleton) {
    c->contextFlags |= kDynamicsBuilt;
    for (std::uint32_t k = 0; k < jxgl::kChainKindCount; ++k) {
        for (std::uint32_t i = 0; i < c->counts[k]; ++i) {
            if (i >= c->usageCount || (c->usageFlags[i] & kKindBits[k]) == 0) continue;
            const std::int32_t id = c->chains[k][i]->rootJointId;
            if (!SkeletonHasJoint(skeleton, id)) {
                c->contextFlags &= ~kDynamicsBuilt;
                return false;
            }
        }
    }
    return true;
}

void SetKindWind(DynamicsContext* c, jxgl::EClothChainKind kind, const float wind[4]) {
    for (std::uint32_t i = 0; i < c->counts[kind]; ++i) c->chains[kind][i]->SetWind(wind);
}

void SetKindGroupWind(DynamicsContext* c, jxgl::EClothChainKind kind, std::uint32_t group, const float wind[4]) {
    for (std::uint32_t i = 0; i < c->counts[kind]; ++i) {
        if (c->chains[kind][i]->group == group) c->chains[kind][i]->SetWind(wind);
    }
}

void CopyChainStates(DynamicsContext* c, const DynamicsContext* source) {
    for (std::uint32_t k = 0; k < jxgl::kChainKindCount; ++k) {
        const std::uint32_t n = std::min(c->counts[k], source->counts[k]);
        for (std::uint32_t i = 0; i < n; ++i) jxgl::CopyChainState(c->chains[k][i], *source->chains[k][i]);
    }
}

void SetWindAll(DynamicsContext* c, const float wind[4]) {
    ForEachChain(c, [wind](jxgl::CClothChain* chain) { chain->SetWind(wind); });
}

void InstallWindQuery(DynamicsContext* c, jxgl::ClothWindQuery query, void* queryContext) {
    ForEachChain(c, [&](jxgl::CClothChain* chain) { chain->InstallWindQuery(query, queryContext); });
}

bool StepDynamicsContext(DynamicsContext* c, CTaskContext*, float step, ModelPose* pose) {
    if (c == nullptr || (c->contextFlags & kDynamicsBuilt) == 0) return false;
    std::uint32_t spins = 0;
    while (!jxgl::TryAcquireSpinLock(c->stepLock)) {
        if (++spins >= kDynamicsStepLockSpins) return false;
    }
    ++c->stepCount;
    const bool shortStep = step != 0.0f && step < 1.0f / 60.0f;
    const float divisor = step * 60.0f;
    auto stepChain = [&](jxgl::CClothChain* chain) {
        if (!shortStep) return chain->Step(step);
        const float kept = chain->timeScaledParameter;
        chain->timeScaledParameter = kept / divisor;
        const bool stepped = chain->Step(step);
        chain->timeScaledParameter = kept;
        return stepped;
    };
    for (std::uint32_t b = 0; b < c->blobCount; ++b) ++c->blobObjects[b]->updateCount;
    const std::uint32_t widest = std::max({c->counts[jxgl::kChainCloth], c->counts[jxgl::kChainVerlet],
                                           c->counts[jxgl::kChainSkinnedCloth]});
    for (std::uint32_t i = 0; i < widest; ++i) {
        for (jxgl::EClothChainKind kind : {jxgl::kChainCloth, jxgl::kChainVerlet, jxgl::kChainSkinnedCloth}) {
            jxgl::CClothChain* chain = c->Chain(kind, i);
            if (chain != nullptr && (c->kindMask & kKindBits[kind]) != 0) stepChain(chain);
        }
    }
    if ((c->kindMask & kDynamicsKindCloth2) != 0) {
        for (std::uint32_t i = 0; i < c->counts[jxgl::kChainCloth2]; ++i) stepChain(c->chains[jxgl::kChainCloth2][i]);
    }
    for (std::uint32_t i = 0; i < c->counts[jxgl::kChainPonytail]; ++i) {
        jxgl::CClothChain* chain = c->chains[jxgl::kChainPonytail][i];
        stepChain(chain);
        WritePonytailJoints(chain, pose);
    }
    if ((c->kindMask & kDynamicsKindBoneCloth) != 0) {
        for (std::uint32_t i = 0; i < c->counts[jxgl::kChainBoneCloth]; ++i) stepChain(c->chains[jxgl::kChainBoneCloth][i]);
    }
    jxgl::ReleaseSpinLock(c->stepLock);
    return true;
}

std::uint32_t StepModelDynamics(ModelPose* pose, CTaskContext* task, float step) {
    if (pose == nullptr) return 0;
    std::uint32_t substeps = 1;
    if (pose->catchUpTime > 0.0f && step > 0.0f) {
        substeps = static_cast<std::uint32_t>(pose->catchUpTime / step) + 1;
        pose->catchUpTime = 0.0f;
    }
    auto* dynamics = static_cast<DynamicsContext*>(pose->dynamicsContext);
    auto* softBodies = static_cast<SoftBodyBinding*>(pose->softBodyBinding);
    for (std::uint32_t s = 0; s < substeps; ++s) {
        StepSoftBodies(softBodies, task, step, pose, s == 0);
        StepDynamicsContext(dynamics, task, step, pose);
    }
    return substeps;
}

void QueryWindForDynamics(void* query, const float position[4], float out[4]) {
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    const auto* q = static_cast<const SDynamicsWindQuery*>(query);
    if (q == nullptr || q->field == nullptr) return;
    float wind[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (!q->field->WindAt(position, wind)) return;
    for (int k = 0; k < 4; ++k) out[k] = wind[k] * q->scale;
}

SForceQueue* EnsureForceQueue(CModelPlaceable* model) {
    if (model->rigBuffers != nullptr) return static_cast<SForceQueue*>(model->rigBuffers);
    void* memory = model->allocator->AllocateZeroed(sizeof(SForceQueue), kDynamicsTag);
    if (memory == nullptr) return nullptr;
    auto* queue = new (memory) SForceQueue();
    queue->allocator = model->allocator;
    model->rigBuffers = queue;
    return queue;
}

bool QueueForce(SForceQueue* queue, std::uint32_t kind, const SQueuedForce& force) {
    if (queue == nullptr || kind >= kForceKinds || queue->allocator == nullptr) return false;
    SForceQueue::Row& row = queue->rows[kind];
    if (row.count == row.capacity) {
        const std::uint32_t capacity = row.capacity + 16;
        auto* grown = static_cast<SQueuedForce*>(queue->allocator->Allocate(sizeof(SQueuedForce) * capacity, kDynamicsTag));
        if (grown == nullptr) return false;
        if (row.count > 0) std::memcpy(grown, row.entries, sizeof(SQueuedForce) * row.count);
        if (row.entries != nullptr) queue->allocator->Free(row.entries);
        row.entries = grown;
        row.capacity = capacity;
    }
    row.entries[row.count++] = force;
    return true;
}

void ReleaseForceQueue(SForceQueue* queue) {
    if (queue == nullptr) return;
    for (SForceQueue::Row& row : queue->rows) {
        if (row.entries != nullptr) queue->allocator->Free(row.entries);
        row = SForceQueue::Row{};
    }
}

void ApplyQueuedForces(SForceQueue* queue, DynamicsContext* dynamics, IDynamicsWindField* windField, float time,
                       std::uint32_t flags) {
    if (queue == nullptr) return;
    for (std::uint32_t kind = 0; kind < kForceKinds; ++kind) {
        SForceQueue::Row& row = queue->rows[kind];
        if (kind == queue->currentKind) {
            for (std::uint32_t e = 0; windField != nullptr && e < row.count; ++e) {
                windField->AddForce(row.entries[e].force, row.entries[e].targetId, time);
            }
            row.count = 0;
            continue;
        }
        const int chainKind = kForceKindChains[kind];
        for (std::uint32_t e = 0; dynamics != nullptr && chainKind >= 0 && e < row.count; ++e) {
            const SQueuedForce& entry = row.entries[e];
            const float zero[3] = {0.0f, 0.0f, 0.0f};
            const float* force = (flags & kForceFlagApply) != 0 ? entry.force : zero;
            for (std::uint32_t i = 0; i < dynamics->counts[chainKind]; ++i) {
                jxgl::CClothChain* chain = dynamics->chains[chainKind][i];
                if ((entry.flags & 1u) != 0 && chain->group != entry.targetId) continue;
                chain->ApplyForce(force);
            }
        }
        row.count = 0;
    }
}

void UpdateModelDynamics(CModelPlaceable* model, CTaskContext* task, const SDynamicsView* view, ModelPose* pose,
                         float frameStep, const float windVector[4]) {
    if (model == nullptr || pose == nullptr) return;
    const float step = pose->stepTimeOverride >= 0.0f ? pose->stepTimeOverride : frameStep;
    pose->stepTimeOverride = -1.0f;
    const float factor = view != nullptr ? view->windFactor : 1.0f;
    const float strength = (model->windFlags & kWindFlagVector) != 0 ? factor * model->windScale : 0.0f;
    const float wind[4] = {strength * windVector[0], strength * windVector[1], strength * windVector[2],
                           strength * windVector[3]};
    auto* dynamics = static_cast<DynamicsContext*>(pose->dynamicsContext);
    if (dynamics != nullptr) SetWindAll(dynamics, wind);
    if (model->rigBuffers != nullptr) {
        ApplyQueuedForces(static_cast<SForceQueue*>(model->rigBuffers), dynamics,
                          view != nullptr ? view->windField : nullptr, step > 0.0f ? step + pose->catchUpTime : step,
                          model->windFlags);
    }
    SDynamicsWindQuery query;
    const bool withQuery = view != nullptr && dynamics != nullptr;
    if (withQuery) {
        query.field = view->windField;
        query.scale = (model->windFlags & kWindFlagField) != 0 ? factor : 0.0f;
        InstallWindQuery(dynamics, &QueryWindForDynamics, &query);
    }
    StepModelDynamics(pose, task, step);
    if (withQuery) InstallWindQuery(dynamics, nullptr, nullptr);
    model->windScale = 1.0f;
    model->windAngleB = kWindAngleUnset;
}

namespace model_dynamics {
std::atomic<TreeWindAccess> g_treeWindAccess{nullptr};
} // namespace model_dynamics

TreeWindAccess SetTreeWindAccess(TreeWindAccess access) { return g_treeWindAccess.exchange(access); }

bool ApplyTreeWind(CModelPlaceable* model, CQuonSystem* system, CTaskContext* context, const float* viewData,
                   std::uint32_t entries, std::uint32_t index, float value) {
    if (model->treeWindHash == 0) return false;
    if (model->treeWindRecord == nullptr) model->treeWindRecord = CModelObjectRefs(system, context).Find(model->treeWindHash);
    if (model->treeWindRecord == nullptr || entries <= 8 || viewData == nullptr) return false;
    const TreeWindAccess access = g_treeWindAccess.load();
    ITreeWind* wind = access != nullptr && model->treeWindRecord->instance != nullptr ? access(model->treeWindRecord) : nullptr;
    if (wind == nullptr) return false;
    wind->Apply(viewData, entries, index, value);
    return true;
}

void ScaleModelClothPoints(CModelPlaceable* model, float scale) {
    if (model == nullptr || model->pose == nullptr || model->pose->dynamicsContext == nullptr) return;
    ForEachChain(static_cast<DynamicsContext*>(model->pose->dynamicsContext),
                 [scale](jxgl::CClothChain* chain) { jxgl::ScaleClothPoints(chain, scale); });
}

} // namespace quon::impl_jxgl
