#pragma once
// IModelLoadCallbacks: how the G1M reader makes its GPU objects and hashes its names. A loader
// that keeps vertex data elsewhere (or a test) passes its own object; without one the reader
// uses CDefaultModelLoadCallbacks on the graphics device.
//
//   jxgl::CDefaultModelLoadCallbacks callbacks(allocator);
//   jxgl::CModelData* model = jxgl::LoadModelData(&stream, device, allocator, &callbacks);

#include <cstdint>

namespace jxgl {

class CGraphicsDevice;
class IInputStream;
class IMemoryAllocator;
class CVertexBuffer;
struct VertexBufferSlot;
struct IndexBufferSlot;

/// A vertex buffer header of the geometry chunk (flags 0 for versions before 0041).
struct G1MVertexBufferHeader {
    uint32_t unused;
    uint32_t stride;
    uint32_t vertexCount;
    uint32_t flags;
};

/// An index buffer header (flags 0 for versions before 0041).
struct G1MIndexBufferHeader {
    uint32_t indexCount;
    uint32_t bitsPerIndex;  ///< 16 or 32
    uint32_t flags;
};

/// The reader's GPU and name services. Operations stay in this order.
class IModelLoadCallbacks {
public:
    virtual ~IModelLoadCallbacks() = default;
    /// Creates the buffer of one header, reading its data from the stream, and fills the
    /// slot; *bytesRead tells how many bytes it took. False when the buffer or data is missing.
    virtual bool CreateVertexBuffer(VertexBufferSlot* slot, uint64_t* bytesRead, const G1MVertexBufferHeader& header,
                                    IInputStream* stream, CGraphicsDevice* graphicsContext) = 0;
    /// The same for an index buffer.
    virtual bool CreateIndexBuffer(IndexBufferSlot* slot, uint64_t* bytesRead, const G1MIndexBufferHeader& header,
                                   IInputStream* stream, CGraphicsDevice* graphicsContext) = 0;
    /// Maps a vertex buffer these callbacks made for reading; false when it cannot.
    virtual bool LockBuffer(const void** out, uint32_t flag, CVertexBuffer* buffer) = 0;
    /// Unmaps what LockBuffer mapped.
    virtual void UnlockBuffer(CVertexBuffer* buffer) = 0;
    /// The name hash of mesh names.
    virtual uint32_t HashName(const char* text, uint32_t maxLength) = 0;
    /// Byte-wise comparison, 0 when equal.
    virtual int CompareNames(const char* a, const char* b) = 0;
};

/// h = c0 + sum of c_i x 31^(i+1) over the characters up to and including the first zero (at
/// most maxLength), characters signed, 32-bit arithmetic.
uint32_t HashModelName(const char* text, uint32_t maxLength);

/// The reader's default: buffers made on the graphics device from data read into one staging
/// block of the given allocator per buffer. Buffers made on the device are not readable back
/// by the CPU here, so LockBuffer answers false.
class CDefaultModelLoadCallbacks : public IModelLoadCallbacks {
public:
    /// Staging blocks come from `staging` (requester 7).
    explicit CDefaultModelLoadCallbacks(IMemoryAllocator* staging) : m_staging(staging) {}
    bool CreateVertexBuffer(VertexBufferSlot* slot, uint64_t* bytesRead, const G1MVertexBufferHeader& header,
                            IInputStream* stream, CGraphicsDevice* graphicsContext) override;
    bool CreateIndexBuffer(IndexBufferSlot* slot, uint64_t* bytesRead, const G1MIndexBufferHeader& header,
                           IInputStream* stream, CGraphicsDevice* graphicsContext) override;
    bool LockBuffer(const void** out, uint32_t flag, CVertexBuffer* buffer) override;
    void UnlockBuffer(CVertexBuffer* buffer) override;
    uint32_t HashName(const char* text, uint32_t maxLength) override { return HashModelName(text, maxLength); }
    int CompareNames(const char* a, const char* b) override;

protected:
    /// Reads `bytes` of buffer data into a staging block; null (nothing kept) on a short read
    /// or no memory.
    void* ReadStaging(IInputStream* stream, uint64_t bytes);
    /// Gives a staging block back.
    void FreeStaging(void* block);

    IMemoryAllocator* m_staging;
};

} // namespace jxgl
