// Shape instance matrices (see shape_matrices.h).

#include "engine/render/view/shape_matrices.h"

#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/math_quaternion.h"
#include "engine/core/math/matrix_math.h"
#include "engine/physics/geometry/primitive_setup.h"

#include <algorithm>
#include <cmath>

namespace quon {

namespace shape_matrices {

using jxgl::S_FLOAT_MATRIX44;
using jxgl::S_FLOAT_VECTOR4;

// The unit offsets that shift a hemisphere mesh half a unit along its axis.
S_FLOAT_MATRIX44 Offset(float y) {
    S_FLOAT_MATRIX44 k = jxgl::IdentityMatrix44();
    k.r[1].w = y;
    return k;
}

S_FLOAT_VECTOR4 Normalised(const S_FLOAT_VECTOR4& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0f) return {0.0f, 1.0f, 0.0f, 0.0f};
    return {v.x / length, v.y / length, v.z / length, 0.0f};
}

S_FLOAT_VECTOR4 Along(const S_FLOAT_VECTOR4& c, const S_FLOAT_VECTOR4& u, float t) {
    return {c.x + u.x * t, c.y + u.y * t, c.z + u.z * t, 1.0f};
}

// Scale, rotation and translation, transposed, times the offset; its three rows into `rows`.
void Place(S_FLOAT_VECTOR4* rows, const S_FLOAT_VECTOR4& scale, const S_FLOAT_VECTOR4& q, const S_FLOAT_VECTOR4& at,
           const S_FLOAT_MATRIX44& offset) {
    S_FLOAT_MATRIX44 m;
    jxgl::MatrixFromScaleRotationTranslation(&m, &scale, &q, &at);
    jxgl::TransposeMatrix44(&m, &m);
    const S_FLOAT_MATRIX44 product = jxgl::MultiplyMatrix4x4(m, offset);
    for (int r = 0; r < 3; ++r) rows[r] = product.r[r];
}

void Capsule(S_FLOAT_VECTOR4* rows, std::uint32_t count, const S_FLOAT_VECTOR4& centre, const S_FLOAT_VECTOR4& u,
             const S_FLOAT_VECTOR4& q, float halfLength, float rA, float rB, float rCylinder) {
    if (count == 2) {
        Place(rows, {rA, rA, rA, 0.0f}, q, Along(centre, u, halfLength), Offset(-0.5f));
        Place(rows + 3, {rB, rB, rB, 0.0f}, q, Along(centre, u, -halfLength), Offset(0.5f));
    } else if (count == 3) {
        Place(rows, {rCylinder, 2.0f * halfLength, rCylinder, 0.0f}, q, Along(centre, u, 0.0f), jxgl::IdentityMatrix44());
        Place(rows + 3, {rB, rB, rB, 0.0f}, q, Along(centre, u, -halfLength), Offset(0.5f));
        Place(rows + 6, {rA, rA, rA, 0.0f}, q, Along(centre, u, halfLength), Offset(-0.5f));
    }
}

// The entry's deferred record, or null.
ValueHeader** DeferredEntry(SDrawParameterList* list, std::uint32_t entryIndex) {
    if (list == nullptr || entryIndex >= list->count || list->entries == nullptr) return nullptr;
    ValueHeader** entry = &list->entries[entryIndex];
    return IsDeferredValue(*entry) ? entry : nullptr;
}

} // namespace shape_matrices

using namespace shape_matrices;

bool IsDeferredValue(const ValueHeader* value) {
    return value != nullptr && (value->typeWord & kValueFormMask) == kValueFormShared && value->Count() >= 1;
}

bool BuildShapeMatrices(std::uint32_t count, S_FLOAT_VECTOR4* rows, const S_FLOAT_VECTOR4* local,
                        const SShapeCapsule& capsule, const S_FLOAT_MATRIX44& world) {
    if (count == 1) {
        const S_FLOAT_MATRIX44 l{{local[0], local[1], local[2], {0.0f, 0.0f, 0.0f, 1.0f}}};
        const S_FLOAT_MATRIX44 product = jxgl::MultiplyMatrix4x4(world, l);
        for (int r = 0; r < 3; ++r) rows[r] = product.r[r];
        return true;
    }
    if (count != 2 && count != 3) return true;
    jxgl::AxisShape shape{capsule.centre, Normalised(capsule.axis), capsule.halfLength, capsule.radius};
    const S_FLOAT_VECTOR4 q = jxgl::AxisShapeToQuaternion(shape);
    Capsule(rows, count, capsule.centre, shape.axis, q, capsule.halfLength, capsule.radius, capsule.radius,
            capsule.radius);
    return true;
}

bool ResolveShapeMatrices(FrameArena* memory, SDrawParameterList* list, std::uint32_t entryIndex,
                          const SShapeCapsule& capsule, const S_FLOAT_MATRIX44& world) {
    ValueHeader** entry = DeferredEntry(list, entryIndex);
    if (entry == nullptr) return false;
    void* data = nullptr;
    ValueHeader* produced = AllocateFrameValue(memory, 4, (*entry)->Count(), &data);
    if (produced == nullptr) return false;
    const auto* local = static_cast<const S_FLOAT_VECTOR4*>((*entry)->data);
    const std::uint32_t matrices = (*entry)->Count() / 3;
    *entry = produced;
    return BuildShapeMatrices(matrices, static_cast<S_FLOAT_VECTOR4*>(data), local, capsule, world);
}

bool ResolveTaperedShapeMatrices(FrameArena* memory, SDrawParameterList* list, std::uint32_t entryIndex,
                                 const STaperedCapsule& capsule) {
    ValueHeader** entry = DeferredEntry(list, entryIndex);
    if (entry == nullptr) return false;
    void* data = nullptr;
    ValueHeader* produced = AllocateFrameValue(memory, 4, (*entry)->Count(), &data);
    if (produced == nullptr) return false;
    const std::uint32_t matrices = (*entry)->Count() / 3;
    *entry = produced;
    const S_FLOAT_VECTOR4 up{0.0f, 1.0f, 0.0f, 0.0f};
    const S_FLOAT_VECTOR4 u = Normalised(capsule.axis);
    S_FLOAT_VECTOR4 q;
    jxgl::QuaternionFromTwoVectors(&q, &up, &u);
    const float R = std::max(capsule.radius1, capsule.radius2);
    auto* rows = static_cast<S_FLOAT_VECTOR4*>(data);
    if (matrices == 2) {
        Capsule(rows, 2, capsule.centre, u, q, capsule.halfLength, capsule.radius1, capsule.radius2, R);
    } else if (matrices == 3) {
        Capsule(rows, 3, capsule.centre, u, q, capsule.halfLength, R, R, R);
    }
    return true;
}

} // namespace quon
