#pragma once
// Shape instance matrices: a drawable that describes a capsule (or a tapered capsule, or a
// shape with its own local transform) is drawn with unit meshes, a cylinder and two
// hemispheres. Its draw parameters hold a deferred value (form bits 01: not yet produced) that
// asks for N float4; resolving it carves the array from the per-frame memory, points the
// parameter at it and fills one to three 3x4 instance matrices (rows = output coordinates, w
// the translation).
//
//   quon::SDrawParameterList list{1, &entry};
//   quon::ResolveShapeMatrices(&arena, &list, 0, capsule, world);   // 9 float4: three matrices

#include "engine/render/view/frame_arena.h"

#include "engine/core/base/float_vector4.h"

#include <cstdint>

namespace jxgl {
struct S_FLOAT_MATRIX44;
}

namespace quon {

/// A capsule: centre, axis (any length), half length, radius.
struct SShapeCapsule {
    jxgl::S_FLOAT_VECTOR4 centre;
    jxgl::S_FLOAT_VECTOR4 axis;
    float halfLength = 0.0f;
    float radius = 0.0f;
};
/// A tapered capsule: the two ends' radii.
struct STaperedCapsule {
    jxgl::S_FLOAT_VECTOR4 centre;
    jxgl::S_FLOAT_VECTOR4 axis;
    float halfLength = 0.0f;
    float radius1 = 0.0f;
    float radius2 = 0.0f;
};
/// The entries of one draw parameter: each a pointer to its value record.
struct SDrawParameterList {
    std::uint32_t count = 0;
    ValueHeader** entries = nullptr;
};

/// Whether a value record is deferred (form bits 01) with at least one element.
bool IsDeferredValue(const ValueHeader* value);
/// Resolves entry `entryIndex`: count / 3 matrices from the old record's rows (the local
/// transform), the capsule and the world matrix. False when the entry is missing or not
/// deferred, or the memory is exhausted (the entry keeps its deferred record).
bool ResolveShapeMatrices(FrameArena* memory, SDrawParameterList* list, std::uint32_t entryIndex,
                          const SShapeCapsule& capsule, const jxgl::S_FLOAT_MATRIX44& world);
/// The same for a tapered capsule (two or three matrices; one is not produced).
bool ResolveTaperedShapeMatrices(FrameArena* memory, SDrawParameterList* list, std::uint32_t entryIndex,
                                 const STaperedCapsule& capsule);
/// Writes `count` (1, 2 or 3) matrices of three rows; any other count writes nothing.
bool BuildShapeMatrices(std::uint32_t count, jxgl::S_FLOAT_VECTOR4* rows, const jxgl::S_FLOAT_VECTOR4* local,
                        const SShapeCapsule& capsule, const jxgl::S_FLOAT_MATRIX44& world);

} // namespace quon
