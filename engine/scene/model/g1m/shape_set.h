#pragma once
// Shape companion files ("G1H_"): per-shape vertex positions and normals for a base model.
// Each entry ("G1HP") holds complete G1M models, one per shape; loading reads each embedded
// model, copies the positions and normals of its first vertex layout into 16-byte-per-vertex
// streams and releases it. On request every entry then gets four GPU typed buffers: the base
// positions, all shapes' positions, the base normals and all shapes' normals.
//
//   jxgl::ShapeSet* shapes = jxgl::LoadShapeSet(&stream, base, device, allocator, &callbacks, true);
//   if (shapes != nullptr) { ...; shapes->Release(); }
//
// Reading a model's vertices back goes through the callbacks' LockBuffer; callbacks that
// cannot lock leave the streams empty.

#include "engine/core/services/resource_base.h"

#include <cstdint>

namespace jxgl {

class CGraphicsDevice;
class CGpuBuffer;
class CModelData;
class IInputStream;
class IMemoryAllocator;
class IModelLoadCallbacks;

inline constexpr uint32_t kShapeFileMagic = 0x4731485Fu;      ///< "G1H_"
inline constexpr uint32_t kShapeEntryMagic = 0x47314850u;     ///< "G1HP"
inline constexpr uint32_t kShapeEntryVersion = 0x30303130u;   ///< "0010"
inline constexpr uint32_t kShapeFirstVersion = 0x30303030u;   ///< "0000"
inline constexpr uint32_t kShapeLastVersion = 0x30303032u;    ///< "0002"

/// The positions and normals of one model, 16 bytes per vertex (w = 0).
struct ShapeStreams {
    float* positions = nullptr;
    float* normals = nullptr;
    uint32_t positionCount = 0;
    uint32_t normalCount = 0;
    uint32_t flags = 0;  ///< bit 0 positions present, bit 1 normals present
};

/// One entry: its shapes' streams, the base model's streams and GPU buffers.
class ShapeEntry final : public CResource {
public:
    uint16_t modelCount = 0;
    ShapeStreams* shapes = nullptr;     ///< modelCount of them
    ShapeStreams base;
    uint16_t shapeIndex = 0;            ///< the base model's vertex layout
    uint8_t flags = 0;                  ///< bit 0: make GPU buffers
    CGpuBuffer* basePositions = nullptr;
    CGpuBuffer* allPositions = nullptr;
    CGpuBuffer* baseNormals = nullptr;
    CGpuBuffer* allNormals = nullptr;

    explicit ShapeEntry(IMemoryAllocator* allocator) : m_allocator(allocator) { m_refCount = 1; }
    /// Makes the four buffers (those with content); false when the device refuses one.
    bool BuildGpuBuffers(CGraphicsDevice* graphicsContext);
    /// Frees the streams, releases the buffers and the entry.
    void OnFinalRelease() override;
    IMemoryAllocator* Allocator() const { return m_allocator; }

private:
    IMemoryAllocator* m_allocator;
};

/// The result of one shape file.
class ShapeSet final : public CResource {
public:
    uint16_t entryCount = 0;
    ShapeEntry** entries = nullptr;
    uint16_t valueCount = 0;       ///< version 0002: the value table
    uint16_t* values = nullptr;
    uint32_t* valueSums = nullptr;  ///< the sum of the values before each

    explicit ShapeSet(IMemoryAllocator* allocator) : m_allocator(allocator) { m_refCount = 1; }
    /// Runs the GPU step of every entry, stopping at the first failure.
    bool BuildGpuBuffers(CGraphicsDevice* graphicsContext);
    /// Drops one reference of each entry, frees the tables and the set.
    void OnFinalRelease() override;

private:
    IMemoryAllocator* m_allocator;
};

/// Reads a shape file for `baseModel`; null on a wrong magic or version, a short read or
/// skip, entry offsets that fall back or lie inside the header, or no memory (nothing kept).
/// An embedded model that fails to load leaves its streams empty.
ShapeSet* LoadShapeSet(IInputStream* stream, const CModelData* baseModel, CGraphicsDevice* graphicsContext,
                       IMemoryAllocator* allocator, IModelLoadCallbacks* callbacks, bool createGpuBuffers);

} // namespace jxgl
