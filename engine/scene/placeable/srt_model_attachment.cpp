// The fixed parent transform's matrices.

#include "engine/scene/placeable/srt_model_attachment.h"

#include "engine/core/math/float_matrix44.h"
#include "engine/core/math/matrix_math.h"

namespace quon {

void CSrtModelAttachment::GetMatrix(std::uint32_t, jxgl::S_FLOAT_MATRIX44* out) {
    jxgl::MatrixFromScaleRotationTranslation(out, &m_scale, &m_rotation, &m_position);
}

void CSrtModelAttachment::GetInverseMatrix(std::uint32_t objectId, jxgl::S_FLOAT_MATRIX44* out) {
    jxgl::S_FLOAT_MATRIX44 m;
    GetMatrix(objectId, &m);
    jxgl::InvertMatrix4x4(out, &m);
}

void CSrtModelAttachment::GetTransformedMatrix(std::uint32_t objectId, jxgl::S_FLOAT_MATRIX44* out,
                                               const jxgl::S_FLOAT_MATRIX44* m) {
    jxgl::S_FLOAT_MATRIX44 frame;
    GetMatrix(objectId, &frame);
    *out = jxgl::MultiplyMatrix4x4(*m, frame);
}

} // namespace quon
