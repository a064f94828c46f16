#pragma once
// Objects that give a model's root record its offset and rotation when the model plays no
// motion of its own (a model names one by its SimpleAnimationParam object name). A type whose
// instances report a root motion marks its type info with IRootMotionSourceTypeInfo and keeps
// an IRootMotionSource as the record's instance.
//
//   if (quon::IRootMotionSource* source = quon::AsRootMotionSource(record)) source->GetRootMotion(&offset, &rotation);

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"
#include "engine/scene/placeable/vector_srt.h"

namespace quon {

/// The instance of a root-motion source.
class IRootMotionSource {
public:
    virtual ~IRootMotionSource() = default;
    /// The root offset and rotation as they are now.
    virtual void GetRootMotion(Vector4* offset, Quaternion* rotation) = 0;
};

/// Marks type infos whose instances are IRootMotionSource.
class IRootMotionSourceTypeInfo {
public:
    virtual ~IRootMotionSourceTypeInfo() = default;
};

/// The root-motion source of `record`, or null when it has no instance or is of another kind.
inline IRootMotionSource* AsRootMotionSource(const CObjectRecord* record) {
    if (record == nullptr || record->instance == nullptr || record->typeInfo == nullptr) return nullptr;
    if (dynamic_cast<IRootMotionSourceTypeInfo*>(record->typeInfo) == nullptr) return nullptr;
    return static_cast<IRootMotionSource*>(record->instance);
}

} // namespace quon
