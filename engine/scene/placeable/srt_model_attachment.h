#pragma once
// A fixed parent transform as a model attachment: what a CEmptyObject follows after Attach.
// Kind -1 marks a transform supplied by the caller; the object id is the one Attach received.

#include "engine/scene/placeable/model_attachment.h"
#include "engine/scene/placeable/placeable.h"

#include <cstdint>

namespace quon {

/// Parent scale, rotation and position with the attachment kind and object id.
class CSrtModelAttachment final : public jxgl::IModelAttachment {
public:
    CSrtModelAttachment(std::uint32_t objectId, const VectorSRT& parent)
        : m_objectId(objectId), m_scale(parent.scale), m_rotation(parent.rotation), m_position(parent.position) {}

    /// Replaces the parent transform and object id in place (kind -1 again).
    void Reset(std::uint32_t objectId, const VectorSRT& parent) {
        m_kind = -1;
        m_objectId = objectId;
        m_scale = parent.scale;
        m_rotation = parent.rotation;
        m_position = parent.position;
    }

    void GetMatrix(std::uint32_t objectId, jxgl::S_FLOAT_MATRIX44* out) override;
    void GetInverseMatrix(std::uint32_t objectId, jxgl::S_FLOAT_MATRIX44* out) override;
    void GetTransformedMatrix(std::uint32_t objectId, jxgl::S_FLOAT_MATRIX44* out,
                              const jxgl::S_FLOAT_MATRIX44* m) override;

    std::int32_t m_kind = -1;        ///< -1: a fixed parent transform
    std::uint32_t m_objectId = 0;
    Vector4 m_scale;
    Quaternion m_rotation;
    Vector4 m_position;
};

} // namespace quon
