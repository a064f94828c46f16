#pragma once
// jxgl::CVertexDeclaration: a vertex layout as a list of up to 32 elements, shared by every
// mesh that describes its vertices the same way. The device keeps one declaration per
// distinct list in a list guarded by its list lock (CGraphicsDevice::
// FindOrCreateVertexDeclaration); input layouts are cached per declaration.
//
// Reference counts change under the engine's global lock (several threads find a
// declaration through the device list); the destroyer rechecks the count under the list
// lock, so a declaration found again after its count reached 0 lives on.

#include "engine/gfx/resource/base/gpu_resource.h"

#include <cstdint>

namespace jxgl {

/// One vertex element (8 bytes).
struct SVertexElement {
    uint16_t stream = 0;
    uint16_t offset = 0;   ///< byte offset in the stream's vertex
    uint8_t type = 0;      ///< element type code (input-layout format table)
    uint8_t method = 0;
    uint8_t usage = 0;     ///< E_VertexUsage
    uint8_t usageIndex = 0;
};
static_assert(sizeof(SVertexElement) == 8, "a vertex element is 8 bytes");

/// Elements of one declaration at most.
inline constexpr uint32_t kMaxVertexElements = 32;
/// Highest stream number an element may name.
inline constexpr uint32_t kMaxVertexStream = 31;

/// The hash of an element list: the first byte plus the sum of every byte (signed) times
/// 31^(i+1), modulo 2^32.
uint32_t HashVertexElements(const SVertexElement* elements, uint32_t count);

/// A shared vertex declaration.
class CVertexDeclaration : public CListedGpuResource {
public:
    CVertexDeclaration* next = nullptr;   ///< device list link
    uint32_t hash = 0;
    uint32_t streamCount = 0;             ///< distinct streams, in first-use order
    uint8_t streams[kMaxVertexElements] = {};
    uint32_t elementCount = 0;
    SVertexElement elements[kMaxVertexElements] = {};

    /// Copies the elements to `out` (room for 32) and answers their count.
    uint32_t GetElements(SVertexElement* out) const;

protected:
    /// Leaves the device list (unless found again meanwhile), drops the cached input
    /// layouts of every signature and frees the declaration.
    void OnFinalRelease() override;
};

} // namespace jxgl
