#pragma once
// quon::SModelGroupBuffer: a packed CPU-side copy of a model's geometry built from the
// model buffer factory's kept copies: every index buffer copied as it stands, and per vertex
// buffer the positions (x, y, z), up to eight texture coordinates, the blend weights as stored
// and the blend indices (bytes or u16 as the model has them), with its bounding box and the
// layout of the packed vertex.
//
//   quon::SModelGroupBuffer buffer;
//   if (quon::BuildModelGroupBuffer(&buffer, model, factory, allocator)) use(buffer.vertices[0]);
//   quon::FreeModelGroupBuffer(&buffer);
//
// Packed vertex: 12 bytes of position, then 8 bytes per texture coordinate, the weights
// (4 bytes each), the indices (4 bytes or 4 u16). An axis whose values are all equal gets
// max = min + |min| x 0.0000119209 so the box is never empty.

#include <cstdint>

namespace jxgl {
class CModelData;
class IMemoryAllocator;
}

namespace quon {

class CModelBufferFactory;

struct SModelGroupIndexCopy {
    void* data = nullptr;
    std::uint32_t elementSize = 0;
    std::uint32_t count = 0;
};

struct SModelGroupVertexCopy {
    void* data = nullptr;          ///< null for a buffer no submesh positions
    std::uint32_t stride = 12;     ///< packed bytes per vertex
    std::uint32_t count = 0;
};

struct SModelGroupBox {
    float max[3];
    float min[3];
};

/// Where the packed vertex keeps each part; 0xFFFFFFFF where it has none.
struct SModelGroupLayout {
    std::uint32_t weightOffset = 0xFFFFFFFFu;
    std::uint32_t weightCount = 0;        ///< weight bytes / 4
    std::uint32_t indexOffset = 0xFFFFFFFFu;
    std::uint32_t indexBytes = 0;
    std::uint32_t index16 = 0;            ///< 1: the indices are u16
    std::uint32_t texCoordOffset = 0xFFFFFFFFu;
    std::uint32_t texCoordCount = 0;
};

struct SModelGroupBuffer {
    SModelGroupIndexCopy* indices = nullptr;
    std::uint32_t indexCount = 0;
    SModelGroupVertexCopy* vertices = nullptr;
    SModelGroupBox* boxes = nullptr;
    SModelGroupLayout* layouts = nullptr;
    std::uint32_t vertexCount = 0;
    jxgl::IMemoryAllocator* allocator = nullptr;
};

/// Vertex usages the packing reads.
inline constexpr std::uint32_t kUsagePosition = 0;
inline constexpr std::uint32_t kUsageBlendWeight = 1;
inline constexpr std::uint32_t kUsageBlendIndices = 2;
inline constexpr std::uint32_t kUsageTexCoord = 5;
/// The factor that opens an empty box axis.
inline constexpr float kEmptyAxisGrowth = 0.0000119209f;

/// Builds `out` (cleared first) from the factory's kept copies of `model`'s buffers; false
/// (and `out` cleared) when memory is short, a copy is missing or an element lies past its
/// buffer's stride.
bool BuildModelGroupBuffer(SModelGroupBuffer* out, const jxgl::CModelData* model, const CModelBufferFactory& factory,
                           jxgl::IMemoryAllocator* allocator);
/// Frees every copy and list of `buffer` and clears it.
void FreeModelGroupBuffer(SModelGroupBuffer* buffer);

} // namespace quon
