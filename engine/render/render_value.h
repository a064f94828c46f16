#pragma once
// quon::RenderValue: a small typed value that describes render state (state keys, material
// blocks, program and texture references, lists of other values). The renderer's resource
// cache (render_resource_cache.h) interns these by content, so equal descriptions share one
// counted entry and users compare entries by pointer.
//
//   uint64_t key = 0x33;
//   quon::RenderValue request{0, quon::RenderValueCode(quon::RenderValueRasterizerKey, 1), &key};
//   quon::RenderValue* shared = cache.Acquire(nullptr, request);   // count 1 (or one more)
//
// Type word: bits 0..5 the kind, bit 6 set on entries owned by the cache, bit 7 set on
// temporary values, bits 8..31 the element count. The data holds count elements of the
// kind's element size.

#include <cstddef>
#include <cstdint>

namespace quon {

/// The kinds of render values (bits 0..5 of the type word).
enum E_RenderValueKind : std::uint32_t {
    RenderValueNone = 0,
    RenderValueFloat = 1,
    RenderValueFloat2 = 2,
    RenderValueFloat3 = 3,
    RenderValueFloat4 = 4,
    RenderValueInt = 5,
    RenderValueUInt = 6,
    RenderValueMatrix = 7,
    RenderValueByte = 8,
    RenderValueByte2 = 9,
    RenderValueRasterizerKey = 10,
    RenderValueDepthStencilKey = 11,
    RenderValueBlendKey = 12,
    RenderValueReference = 13,           ///< a counted resource
    RenderValueLockedReference = 14,     ///< a resource counted under the global lock
    RenderValueReferenceWords = 15,      ///< a reference and three 32-bit values
    RenderValueShaderState = 16,         ///< references that may be null (3D shader state)
    RenderValueWord64 = 17,
    RenderValueMaterialBlock = 18,
    RenderValueParameterBlock = 19,
    RenderValueAdoptedReference = 20,    ///< a reference the cache adopts, and a 32-bit value
    RenderValueList = 21,                ///< pointers to other values, each held by the cache
    RenderValueObjectSlot = 22,
    RenderValueVertexProgram = 23,
    RenderValuePixelProgram = 24,
    RenderValueTargetLayout = 25,
    RenderValuePostEffect = 26,
    RenderValuePostEffect3 = 27,
    RenderValueWordAndCounter = 28,
};

/// The highest kind the cache knows.
inline constexpr std::uint32_t kRenderValueKindCount = 29;
/// Type word bit 6: the value is an entry owned by the cache.
inline constexpr std::uint32_t kRenderValueCached = 0x40;
/// Type word bit 7: the value is a temporary carved from a frame buffer.
inline constexpr std::uint32_t kRenderValueTemporary = 0x80;
/// Requester word of the renderer's allocations.
inline constexpr std::uint32_t kRendererRequester = 5;
/// The largest element count the type word holds.
inline constexpr std::uint32_t kRenderValueMaxCount = 0xFFFFFF;

/// A render value: {u32 reference count (0 in a request), u32 type word, data}.
struct RenderValue {
    std::uint32_t refCount = 0;
    std::uint32_t typeWord = 0;
    const void* data = nullptr;

    std::uint32_t Kind() const { return typeWord & 0x3Fu; }
    std::uint32_t Count() const { return typeWord >> 8; }
    /// The type word without the cache and temporary bits.
    std::uint32_t Identity() const { return typeWord & ~(kRenderValueCached | kRenderValueTemporary); }
    /// Element `i` of a value whose elements are pointers (kinds 13, 14, 16, 21, 23 ..).
    template <class T>
    T* PointerAt(std::uint32_t i) const {
        return static_cast<T* const*>(data)[i];
    }
};
static_assert(sizeof(RenderValue) == 16, "render values are 16 bytes");

/// The type word of `count` elements of `kind`.
constexpr std::uint32_t RenderValueCode(std::uint32_t kind, std::uint32_t count) {
    return (count << 8) | (kind & 0x3Fu);
}

/// Bytes of one element of `kind`; 0 for kind 0 and for unknown kinds.
std::uint32_t RenderValueElementSize(std::uint32_t kind);

/// Bytes of a value's data: count x element size (64-bit, never overflows).
std::uint64_t RenderValueByteSize(const RenderValue& value);

/// The cache's order: type word without bits 6 and 7, then the data bytes (unsigned,
/// lexicographic). Negative, zero or positive. Values of size 0, or with the same data
/// pointer, are equal when their type words are.
int CompareRenderValues(const RenderValue& a, const RenderValue& b);

} // namespace quon
