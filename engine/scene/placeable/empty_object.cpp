// CEmptyObject: the local transform, the parent attachment and the world transform derived
// from both.

#include "engine/scene/placeable/empty_object.h"

#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/math_quaternion.h"
#include "engine/core/math/matrix_math.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/system/quon_system.h"
#include "engine/render/render_context.h"
#include "engine/scene/placeable/srt_model_attachment.h"

#include <cmath>
#include <new>

namespace quon {

namespace {

Quaternion Conjugate(const Quaternion& q) { return Quaternion{-q.x, -q.y, -q.z, q.w}; }

Vector4 Rotate(const Quaternion& q, const Vector4& v) {
    Vector4 out;
    jxgl::RotateVectorByQuaternion(&out, &q, &v);
    return out;
}

Quaternion Multiply(const Quaternion& a, const Quaternion& b) {
    Quaternion out;
    jxgl::MultiplyQuaternion(&out, &a, &b);
    return out;
}

// a / b per component; a zero divisor leaves `keep` (a zero parent scale has no inverse).
float DivideOrKeep(float a, float b, float keep) { return b != 0.0f ? a / b : keep; }

} // namespace

Quaternion NormalizeRotationOrDefault(const Quaternion& q) {
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(lengthSquared > 0.0f) || !std::isfinite(lengthSquared)) return kDefaultPlaceableRotation;
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    return Quaternion{q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse};
}

CEmptyObject::CEmptyObject(const float position[3], const float rotation[4], const float scale[3])
    : m_position{position[0], position[1], position[2]},
      m_rotation{rotation[0], rotation[1], rotation[2], rotation[3]},
      m_scale{scale[0], scale[1], scale[2]} {}

bool CEmptyObject::IsAttached() const { return m_attachment != nullptr && m_attachment->m_kind == -1; }

bool CEmptyObject::Attach(CQuonSystem* system, std::int32_t attachmentId, std::uint32_t objectId,
                          const VectorSRT* parent, bool) {
    if (attachmentId != -1 || parent == nullptr) return false;
    if (m_attachment != nullptr) {
        m_attachment->Reset(objectId, *parent);
        return true;
    }
    jxgl::IMemoryAllocator* allocator = system != nullptr ? system->GetMainAllocator() : nullptr;
    if (allocator == nullptr) return false;
    void* memory = allocator->Allocate(sizeof(CSrtModelAttachment), jxgl::SAllocTag{kObjectSystemRequester, 0, nullptr});
    if (memory == nullptr) return false;
    m_attachment = new (memory) CSrtModelAttachment(objectId, *parent);
    return true;
}

bool CEmptyObject::Detach(CQuonSystem* system, std::uint32_t, std::uint32_t) {
    ReleaseAttachment(system);
    return true;
}

void CEmptyObject::ReleaseAttachment(CQuonSystem* system) {
    if (m_attachment == nullptr) return;
    m_attachment->~CSrtModelAttachment();
    system->GetMainAllocator()->Free(m_attachment);
    m_attachment = nullptr;
}

void CEmptyObject::GetWorldScale(Vector4* out) {
    if (!IsAttached()) {
        *out = Vector4{m_scale[0], m_scale[1], m_scale[2], 0.0f};
        return;
    }
    const Vector4& s = m_attachment->m_scale;
    out->x = s.x * m_scale[0];
    out->y = s.y * m_scale[1];
    out->z = s.z * m_scale[2];
}

void CEmptyObject::GetWorldPosition(Vector4* out) {
    if (!IsAttached()) {
        *out = Vector4{m_position[0], m_position[1], m_position[2], 1.0f};
        return;
    }
    const Vector4& s = m_attachment->m_scale;
    const Vector4 scaled{s.x * m_scale[0] * m_position[0], s.y * m_scale[1] * m_position[1],
                         s.z * m_scale[2] * m_position[2], 0.0f};
    const Vector4 turned = Rotate(m_attachment->m_rotation, scaled);
    const Vector4& p = m_attachment->m_position;
    out->x = p.x + turned.x;
    out->y = p.y + turned.y;
    out->z = p.z + turned.z;
}

void CEmptyObject::GetWorldRotation(Quaternion* out) {
    const Quaternion local{m_rotation[0], m_rotation[1], m_rotation[2], m_rotation[3]};
    if (!IsAttached()) {
        *out = local;
        return;
    }
    *out = NormalizeRotationOrDefault(Multiply(m_attachment->m_rotation, local));
}

void CEmptyObject::SetWorldPosition(const Vector4& position) {
    if (!IsAttached()) {
        m_position[0] = position.x;
        m_position[1] = position.y;
        m_position[2] = position.z;
        return;
    }
    const Vector4& p = m_attachment->m_position;
    const Vector4 relative{position.x - p.x, position.y - p.y, position.z - p.z, 0.0f};
    const Vector4 t = Rotate(Conjugate(m_attachment->m_rotation), relative);
    Vector4 scale{1.0f, 1.0f, 1.0f, 0.0f};
    GetWorldScale(&scale);
    m_position[0] = DivideOrKeep(t.x, scale.x, m_position[0]);
    m_position[1] = DivideOrKeep(t.y, scale.y, m_position[1]);
    m_position[2] = DivideOrKeep(t.z, scale.z, m_position[2]);
}

void CEmptyObject::SetWorldRotation(const Quaternion& rotation) {
    Quaternion q = rotation;
    if (IsAttached()) q = NormalizeRotationOrDefault(Multiply(Conjugate(m_attachment->m_rotation), rotation));
    m_rotation[0] = q.x;
    m_rotation[1] = q.y;
    m_rotation[2] = q.z;
    m_rotation[3] = q.w;
}

void CEmptyObject::SetWorldScale(const Vector4& scale) {
    if (!IsAttached()) {
        m_scale[0] = scale.x;
        m_scale[1] = scale.y;
        m_scale[2] = scale.z;
        return;
    }
    const Vector4& s = m_attachment->m_scale;
    m_scale[0] = DivideOrKeep(scale.x, s.x, m_scale[0]);
    m_scale[1] = DivideOrKeep(scale.y, s.y, m_scale[1]);
    m_scale[2] = DivideOrKeep(scale.z, s.z, m_scale[2]);
}

void CEmptyObject::AddWorldPosition(const Vector4& delta) {
    Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    GetWorldPosition(&position);
    position.x += delta.x;
    position.y += delta.y;
    position.z += delta.z;
    SetWorldPosition(position);
}

void CEmptyObject::AddWorldRotation(const Quaternion& rotation) {
    Quaternion current{0.0f, 0.0f, 0.0f, 1.0f};
    GetWorldRotation(&current);
    SetWorldRotation(NormalizeRotationOrDefault(Multiply(rotation, current)));
}

void CEmptyObject::SetLocalPosition(const Vector4& v) {
    m_position[0] = v.x;
    m_position[1] = v.y;
    m_position[2] = v.z;
}

void CEmptyObject::SetLocalRotation(const Quaternion& q) {
    m_rotation[0] = q.x;
    m_rotation[1] = q.y;
    m_rotation[2] = q.z;
    m_rotation[3] = q.w;
}

void CEmptyObject::SetLocalScale(const Vector4& v) {
    m_scale[0] = v.x;
    m_scale[1] = v.y;
    m_scale[2] = v.z;
}

void CEmptyObject::GetLocalPosition(Vector4* out) { *out = Vector4{m_position[0], m_position[1], m_position[2], 1.0f}; }

void CEmptyObject::GetLocalRotation(Quaternion* out) {
    *out = Quaternion{m_rotation[0], m_rotation[1], m_rotation[2], m_rotation[3]};
}

void CEmptyObject::GetLocalScale(Vector4* out) { *out = Vector4{m_scale[0], m_scale[1], m_scale[2], 0.0f}; }

void CEmptyObject::GetParentPosition(Vector4* out) {
    if (m_attachment == nullptr) {
        *out = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
        return;
    }
    *out = m_attachment->m_position;
    out->w = 1.0f;
}

void CEmptyObject::GetParentRotation(Quaternion* out) {
    *out = m_attachment != nullptr ? m_attachment->m_rotation : Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
}

void CEmptyObject::GetParentScale(Vector4* out) {
    *out = m_attachment != nullptr ? m_attachment->m_scale : Vector4{1.0f, 1.0f, 1.0f, 0.0f};
    out->w = 0.0f;
}

bool CEmptyObject::GetLocalBounds(CQuonSystem*, Vector4* min, Vector4* max) {
    *min = Vector4{-100.0f, -100.0f, -100.0f, 1.0f};
    *max = Vector4{100.0f, 100.0f, 100.0f, 1.0f};
    return true;
}

void CEmptyObject::DrawDebug(CQuonSystem* system, RenderContext* context, CObjectRecord* own, std::uint32_t,
                             std::uint32_t, std::uint32_t) {
    Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    GetWorldPosition(&position);
    Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    GetWorldRotation(&rotation);
    if ((context->settingsFlags0 & kRenderSettingAxisDisplay) == 0 || context->axisGizmoHook == nullptr) return;
    context->axisGizmoHook(context, system, own, position, rotation, Vector4{1.0f, 1.0f, 1.0f, 0.0f});
}

void CEmptyObject::DrawShape(CQuonSystem* system, RenderContext* context, CObjectRecord* own, std::uint32_t a,
                             std::uint32_t b, std::uint32_t c, const void*) {
    SRenderHookBox box;
    box.centre = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    GetWorldPosition(&box.centre);
    GetWorldRotation(&box.rotation);
    box.halfExtents = Vector4{1.0f, 1.0f, 1.0f, 0.0f};
    GetWorldScale(&box.halfExtents);
    auto tiny = [](float v) { return v > -0.0011920929f && v < 0.0011920929f; };
    if (tiny(box.halfExtents.x) && tiny(box.halfExtents.y) && tiny(box.halfExtents.z)) return;
    if (context->shapeHook == nullptr) return;
    context->shapeHook(context, system, own, SRenderShapeCode{0x7FFFFFFF, 2}, box, a, b, c, true, false);
}

void CCoordinateObject::Draw(IRenderJob*, CQuonSystem* system, RenderContext* context, CObjectRecord* own,
                             std::uint32_t, std::uint32_t, std::uint32_t) {
    if ((context->settingsFlags0 & kRenderSettingAxisDisplay) == 0 || context->axisGizmoHook == nullptr) return;
    Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    Quaternion rotation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 scale{1.0f, 1.0f, 1.0f, 0.0f};
    GetWorldPosition(&position);
    GetWorldRotation(&rotation);
    GetWorldScale(&scale);
    context->axisGizmoHook(context, system, own, position, rotation, scale);
}

namespace {

// Offset of a member within a constructed object (the class is polymorphic, so offsetof is
// not available).
template <class Member>
std::uint32_t OffsetInEmptyObject(Member CEmptyObject::*member) {
    static const float zero[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const CEmptyObject probe(zero, zero, zero);
    return static_cast<std::uint32_t>(reinterpret_cast<const char*>(&(probe.*member)) -
                                      reinterpret_cast<const char*>(&probe));
}

} // namespace

std::uint32_t EmptyObjectPositionOffset() { return OffsetInEmptyObject(&CEmptyObject::m_position); }
std::uint32_t EmptyObjectRotationOffset() { return OffsetInEmptyObject(&CEmptyObject::m_rotation); }
std::uint32_t EmptyObjectScaleOffset() { return OffsetInEmptyObject(&CEmptyObject::m_scale); }

} // namespace quon
