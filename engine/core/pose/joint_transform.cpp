// The two joint-transform combination rules of the pose.

#include "engine/core/pose/joint_transform.h"

#include "engine/core/math/math_quaternion.h"

namespace jxgl {

void ComposeTransforms(JointTransform* out, const JointTransform* parent, const JointTransform* child) {
    const JointTransform p = *parent;
    const JointTransform c = *child;
    const S_FLOAT_VECTOR4 scaled = {p.scale.x * c.position.x, p.scale.y * c.position.y, p.scale.z * c.position.z,
                                    p.scale.w * c.position.w};
    S_FLOAT_VECTOR4 turned;
    RotateVectorByQuaternion(&turned, &p.rotation, &scaled);
    out->position = {p.position.x + turned.x, p.position.y + turned.y, p.position.z + turned.z,
                     p.position.w + turned.w};
    S_FLOAT_VECTOR4 rotation;
    MultiplyQuaternion(&rotation, &p.rotation, &c.rotation);
    NormalizeQuaternion(&out->rotation, &rotation);
    out->scale = {p.scale.x * c.scale.x, p.scale.y * c.scale.y, p.scale.z * c.scale.z, p.scale.w * c.scale.w};
}

void MakeTransformRelative(JointTransform* transform, const JointTransform* parent) {
    const JointTransform p = *parent;
    const S_FLOAT_VECTOR4 conjugate = {-p.rotation.x, -p.rotation.y, -p.rotation.z, p.rotation.w};
    S_FLOAT_VECTOR4 rotation;
    MultiplyQuaternion(&rotation, &conjugate, &transform->rotation);
    NormalizeQuaternion(&transform->rotation, &rotation);
    const float rx = 1.0f / p.scale.x, ry = 1.0f / p.scale.y, rz = 1.0f / p.scale.z;
    transform->scale.x *= rx;
    transform->scale.y *= ry;
    transform->scale.z *= rz;
    const S_FLOAT_VECTOR4 offset = {transform->position.x - p.position.x, transform->position.y - p.position.y,
                                    transform->position.z - p.position.z, transform->position.w - p.position.w};
    S_FLOAT_VECTOR4 turned;
    RotateVectorByQuaternion(&turned, &conjugate, &offset);
    transform->position = {turned.x * rx, turned.y * ry, turned.z * rz, turned.w};
}

} // namespace jxgl
