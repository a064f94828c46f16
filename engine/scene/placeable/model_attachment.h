#pragma once
// The model attachment interface: anything a placeable can follow (a model node, a camera, a
// fixed parent transform) answers its matrix through it. Matrices are row-major for row
// vectors, translation in the fourth row. The object id selects a node where the source has
// several; sources with one frame ignore it.

#include <cstdint>

namespace jxgl {

struct S_FLOAT_MATRIX44;

/// What a follower reads of the thing it follows (slot order fixed).
class IModelAttachment {
public:
    /// 0
    virtual ~IModelAttachment() = default;
    /// 1: the followed frame's matrix (local to world).
    virtual void GetMatrix(std::uint32_t objectId, S_FLOAT_MATRIX44* out) = 0;
    /// 2: its inverse (world to local).
    virtual void GetInverseMatrix(std::uint32_t objectId, S_FLOAT_MATRIX44* out) = 0;
    /// 3: m times the frame's matrix.
    virtual void GetTransformedMatrix(std::uint32_t objectId, S_FLOAT_MATRIX44* out, const S_FLOAT_MATRIX44* m) = 0;
    /// 4: the frame's matrix again (the form the node-following callers use).
    virtual void GetMatrix2(std::uint32_t objectId, S_FLOAT_MATRIX44* out) { GetMatrix(objectId, out); }
    /// 5
    virtual std::uint32_t Hook5() { return 0; }
};

} // namespace jxgl
