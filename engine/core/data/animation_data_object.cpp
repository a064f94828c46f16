// Animation data objects (see animation_data_object.h).

#include "engine/core/data/animation_data_object.h"

namespace quon::impl_jxgl {
namespace {

std::uint32_t WithBindFlags(std::uint32_t flags, bool flagA, bool flagB) {
    flags &= ~(kAnimationFlagA | kAnimationFlagB);
    if (flagA) flags |= kAnimationFlagA;
    if (flagB) flags |= kAnimationFlagB;
    return flags;
}

} // namespace

void CG1AModelAnimationDataObject::Bind(const void* data, bool flagA, bool flagB) {
    m_data = data;
    m_flags = WithBindFlags(m_flags, flagA, flagB);
}

void CG1AShapeAnimationDataObject::Bind(const void* data, bool flagA, bool flagB) {
    m_data = data;
    m_flags = WithBindFlags(m_flags, flagA, flagB);
}

} // namespace quon::impl_jxgl
