#pragma once
// The model's boxes and node transforms: the local box of its displayset scaled by the model
// (never thinner than kModelBoundsEpsilon), the oriented world box, the animated world box
// placed by the pose's reference joint, node and joint transforms read from the pose, and the
// ray and frustum tests (rigid models test the plain world box).
//
//   quon::impl_jxgl::NodeTransform t;
//   if (quon::impl_jxgl::GetNodeWorldTransform(model, node, &t)) ...   // node -1: the model
//   jxgl::Obb box;
//   quon::impl_jxgl::ComputeWorldBounds(model, system, &box);
//
// Node ids index the first index table of the pose's skeleton header (its entry is the joint,
// negative when the skeleton lacks the node).

#include "engine/scene/placeable/vector_srt.h"

#include <cstdint>

namespace jxgl {
class CModelData;
struct Obb;
struct Frustum;
struct Ray;
} // namespace jxgl

namespace quon {

class CQuonSystem;
class ModelDisplaysetInstance;
struct CObjectRecord;
struct ModelPose;
struct ModelRenderSet;

namespace impl_jxgl {

class CModelPlaceable;

/// Bit of `renderFlags`: the model's boxes include its additional models.
inline constexpr std::uint32_t kRenderFlagBoundsWithAdditional = 0x10u;
/// The smallest half extent of a model box (100 x the single-precision epsilon).
inline constexpr float kModelBoundsEpsilon = 1.1920929e-05f;

/// The result of every node query: scale, rotation, translation and the parent joint.
struct NodeTransform {
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float translation[3] = {0.0f, 0.0f, 0.0f};
    std::int32_t parent = -1;
};

/// The displayset a model reads its model data, parts and box from: the first level of a
/// level-of-detail group, else `displaysetRecord` itself.
CObjectRecord* GetPrimaryDisplayset(const CModelPlaceable* model);
/// The instance of a "Model" displayset (type or ancestor), else null.
ModelDisplaysetInstance* GetModelDisplaysetInstance(CObjectRecord* displayset, CQuonSystem* system);
/// The render set of a "Model" displayset once it is loaded, else null.
const ModelRenderSet* GetDisplaysetRenderSet(CObjectRecord* displayset, CQuonSystem* system);
/// The model resource of a "Model" displayset once it is loaded, else null.
const jxgl::CModelData* GetDisplaysetModelData(CObjectRecord* displayset, CQuonSystem* system);
/// The displayset's local box scaled by `scale`, its half extents at least the epsilon;
/// false without a displayset instance or box.
bool ScaledDisplaysetBounds(CObjectRecord* displayset, const Vector4& scale, Vector4* min, Vector4* max);
/// The oriented box of `displayset` placed by position, rotation and scale (a unit box at the
/// position when the displayset has no box).
void BoxFromDisplayset(CObjectRecord* displayset, const Vector4& position, const Quaternion& rotation,
                       const Vector4& scale, jxgl::Obb* out);
/// The oriented world box of the model's displayset at the model's world transform; with
/// kRenderFlagBoundsWithAdditional the unrotated box around it and every additional model's.
void ComputeWorldBox(CModelPlaceable* model, jxgl::Obb* out);
/// The local box (GetLocalBounds): the displayset's box scaled by the world scale; with
/// kRenderFlagBoundsWithAdditional merged with every additional model's (one failing fails).
bool ModelLocalBounds(CModelPlaceable* model, CQuonSystem* system, Vector4* min, Vector4* max);
/// The world box of node `node` for one model: < -1 the model's box; -1 the base box merged
/// with the pose's box from joint 0; a node: the box of its joint's subtree. A box no wider
/// than the epsilon on every axis gives the base box widened to the epsilon where flat.
bool ComputeNodeBounds(CModelPlaceable* model, CQuonSystem* system, Vector4* min, Vector4* max, std::int32_t node);
/// GetWorldBounds: ComputeNodeBounds, with kRenderFlagBoundsWithAdditional merged with every
/// additional model's world bounds of the same node (one failing fails).
bool ModelWorldBounds(CModelPlaceable* model, CQuonSystem* system, Vector4* min, Vector4* max, std::int32_t node);
/// The axis-aligned box of the current world positions of `joint` and every joint below it;
/// false outside the pose.
bool JointSubtreeBounds(const ModelPose* pose, std::int32_t joint, Vector4* min, Vector4* max);
/// The box around the model's effect attachments (`additionalRegisteredObjects` of the exact
/// effect type): each effect's local box moved (not turned) to its position placed by the
/// model's world matrix; false when no effect has a box.
bool GetEffectAttachmentBounds(CModelPlaceable* model, CQuonSystem* system, Vector4* min, Vector4* max);
/// Whether one of `additionalRegisteredObjects` is of the exact effect type.
bool HasEffectAttachment(CModelPlaceable* model);
/// The animated world box (half extents at least the epsilon). With bone-space bounds (the
/// placeable's GetBoneSpaceBounds from FirstBoundsNode): those bounds placed by the reference
/// joint (scaled, centre turned and moved, its rotation); when an axis of them is empty, the
/// axis-aligned union of the resource bounds placed by the model and by the reference joint.
/// Without: the model resource's bounds (the displayset's box without one) scaled, turned and
/// moved by the model's world transform.
void ComputeWorldBounds(CModelPlaceable* model, CQuonSystem* system, jxgl::Obb* out);

/// The box of the joints from `firstJoint` on in the space of the reference joint (joint 1 of
/// the current world buffer: translation taken off, turned back, divided by its scale); an
/// empty box (min above max) when no joint lies in the range. False without two joints.
bool BoneSpaceBounds(const ModelPose* pose, std::int32_t firstJoint, Vector4* min, Vector4* max);
/// The node from 1 on whose joint the bone-space bounds start: the first the skeleton has,
/// 1 when it has none.
std::int32_t FirstBoundsNode(const ModelPose* pose);
/// Node `node` (-1: the model itself) in world space; false without a pose or for a node the
/// skeleton lacks.
bool GetNodeWorldTransform(CModelPlaceable* model, std::int32_t node, NodeTransform* out);
/// Joint `joint` (-1: the model) in world space; false outside the pose.
bool GetJointWorldTransform(CModelPlaceable* model, std::int32_t joint, NodeTransform* out);
/// The current local record of node `node` (-1: the model's world transform).
bool GetNodeLocalTransform(CModelPlaceable* model, std::int32_t node, NodeTransform* out);
/// The skeleton's reference record of node `node` with the pose's parent index.
bool GetNodeBindTransform(CModelPlaceable* model, std::int32_t node, NodeTransform* out);

/// Ray test: rigid models against the plain world box, others against the animated box; with
/// flags bit 0 a ray starting inside does not hit.
bool ModelIsHitRay(CModelPlaceable* model, CQuonSystem* system, Vector4* hitPoint, Vector4* hitNormal,
                   const jxgl::Ray& ray, std::uint32_t flags);
/// Frustum test with the same choice of box.
bool ModelTouchesFrustum(CModelPlaceable* model, CQuonSystem* system, const jxgl::Frustum& frustum);

} // namespace impl_jxgl
} // namespace quon
