#pragma once
// The model buffer factory: what the model resources hand the model reader to create the
// model's vertex and index buffers on the graphics device and to answer its name questions.
// A name "@hhhhhhhh" is its own hash in hexadecimal; other names hash as the reader's do.
// When asked, the factory keeps a CPU copy of every buffer's data (one list for vertex and
// one for index data, room for 128 entries doubling as needed); a list that cannot grow
// stops the keeping and frees what was kept.
//
//   quon::CModelBufferFactory factory(allocator, /*keep*/ true);
//   jxgl::CModelData* model = jxgl::LoadModelData(&stream, device, allocator, &factory);
//   factory.FinishKeptBufferList(model);               // copies line up with the model's buffers
//   const quon::SKeptBuffer* v = factory.GetKeptBuffer(0);

#include "engine/scene/model/data/model_load_callbacks.h"

#include <cstdint>

namespace jxgl {
class CModelData;
}

namespace quon {

/// A kept copy of one buffer's data: element size (stride, or bytes per index) and count.
struct SKeptBuffer {
    void* data = nullptr;
    std::uint32_t elementSize = 0;
    std::uint32_t count = 0;
};

/// Entries a kept list starts with room for.
inline constexpr std::uint32_t kKeptBufferListStart = 128;

class CModelBufferFactory final : public jxgl::CDefaultModelLoadCallbacks {
public:
    explicit CModelBufferFactory(jxgl::IMemoryAllocator* allocator, bool keep = false)
        : CDefaultModelLoadCallbacks(allocator), m_keeping(keep && allocator != nullptr) {}
    ~CModelBufferFactory() override { FreeKeptLists(); }
    CModelBufferFactory(const CModelBufferFactory&) = delete;
    CModelBufferFactory& operator=(const CModelBufferFactory&) = delete;

    bool CreateVertexBuffer(jxgl::VertexBufferSlot* slot, uint64_t* bytesRead, const jxgl::G1MVertexBufferHeader& header,
                            jxgl::IInputStream* stream, jxgl::CGraphicsDevice* graphicsContext) override;
    bool CreateIndexBuffer(jxgl::IndexBufferSlot* slot, uint64_t* bytesRead, const jxgl::G1MIndexBufferHeader& header,
                           jxgl::IInputStream* stream, jxgl::CGraphicsDevice* graphicsContext) override;
    /// "@" then hexadecimal digits (up to eight, within maxLength): that number; otherwise the
    /// reader's name hash.
    uint32_t HashName(const char* text, uint32_t maxLength) override;
    /// Equal names: when exactly one starts with "@", their hashes over 33 characters are
    /// compared; otherwise the texts. 0 when equal.
    int CompareNames(const char* a, const char* b) override;

    /// Whether copies are (still) kept.
    bool IsKeeping() const { return m_keeping; }
    /// The kept vertex data at `index`, or null.
    const SKeptBuffer* GetKeptBuffer(std::uint32_t index) const;
    /// The kept index data at `index`, or null.
    const SKeptBuffer* GetKeptIndexBuffer(std::uint32_t index) const;
    std::uint32_t KeptVertexCount() const { return m_vertex.count; }
    std::uint32_t KeptIndexCount() const { return m_index.count; }
    std::uint32_t KeptVertexCapacity() const { return m_vertex.capacity; }
    /// After the model is read: the kept lists must line up one to one with the model's
    /// vertex and index buffers, else keeping stops and the copies are freed. False then.
    bool FinishKeptBufferList(const jxgl::CModelData* model);
    /// Frees every kept copy and both lists (keeping stops).
    void FreeKeptLists();

private:
    struct SList {
        SKeptBuffer* entries = nullptr;
        std::uint32_t count = 0;
        std::uint32_t capacity = 0;
    };
    /// Keeps `data` (bytes of `count` elements) or frees it when not keeping or the list
    /// cannot grow.
    void Keep(SList& list, void* data, std::uint64_t bytes, std::uint32_t count);

    bool m_keeping;
    SList m_vertex;
    SList m_index;
};

} // namespace quon
