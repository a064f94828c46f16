#pragma once
// jxgl::CInputSignature: the inputs a vertex program reads, shared by every vertex program
// with the same inputs, and the cache of input layouts built against it: one node per
// vertex declaration, and in each node one layout per combination of the step classes
// (per vertex, per instance) of the declaration's streams.
//
//   GpuInputLayout* layout = signature->GetInputLayout(declaration, program, stepClasses, listLock);
//   // owned by the cache: no reference is added
//
// Counts change under the engine's global lock; the node list changes only under the
// device list lock. Building a slot happens outside the lock on the one replaying thread.

#include "engine/gfx/resource/base/gpu_resource.h"

#include <cstdint>

namespace platform::gpu {
class GpuInputLayout;
}

namespace jxgl {

class CLockObject;
class CShaderProgram;
class CVertexDeclaration;

/// One input parameter of a vertex program (8 bytes).
struct SInputRecord {
    uint8_t usage = 0;          ///< E_VertexUsage of the semantic; 14 when not in the table
    uint8_t semanticIndex = 0;
    uint8_t systemValue = 0;
    uint8_t reg = 0;
    uint8_t componentType = 0;
    uint8_t mask = 0;
    uint8_t readWriteMask = 0;
    uint8_t zero = 0;
    friend bool operator==(const SInputRecord&, const SInputRecord&) = default;
};
static_assert(sizeof(SInputRecord) == 8, "an input record is 8 bytes");

/// The usage code of a semantic outside the vertex-usage table.
inline constexpr uint8_t kUnknownVertexUsage = 14;
/// Distinct streams of a declaration whose layouts can be cached (2^8 slots per node).
inline constexpr uint32_t kMaxLayoutStreams = 8;
/// Entries of one input layout at most.
inline constexpr uint32_t kMaxInputLayoutElements = 32;

/// One declaration's layouts in a signature's cache.
struct SLayoutCacheNode {
    SLayoutCacheNode* next = nullptr;
    CVertexDeclaration* declaration = nullptr;  ///< not a counted reference
    const SInputRecord* records = nullptr;
    uint32_t recordCount = 0;
    uint32_t slotCount = 0;                     ///< 2^streams
    platform::gpu::GpuInputLayout** layouts = nullptr;  ///< in this allocation
};

/// A shared input signature.
class CInputSignature : public CListedGpuResource {
public:
    CInputSignature* next = nullptr;          ///< device list link
    IMemoryAllocator* allocator = nullptr;    ///< nodes come from here (null: the C++ heap)
    SLayoutCacheNode* layoutCache = nullptr;
    uint32_t recordCount = 0;
    SInputRecord* records = nullptr;          ///< in this allocation

    /// The layout for a declaration and the context's step classes per stream number (1 per
    /// vertex, 0 per instance); null when it cannot be made. Owned by the cache.
    platform::gpu::GpuInputLayout* GetInputLayout(CVertexDeclaration* declaration, const CShaderProgram* vertexProgram,
                                                  const uint32_t* stepClasses, CLockObject* listLock);
    /// A new empty node at the head of the list (list lock held); null when out of memory.
    SLayoutCacheNode* CreateCacheNode(CVertexDeclaration* declaration);
    /// Fills (or answers) the node's slot for the step classes.
    platform::gpu::GpuInputLayout* BuildInputLayout(SLayoutCacheNode* node, const uint32_t* stepClasses,
                                                    const CShaderProgram* vertexProgram);
    /// Unlinks and frees the declaration's node with its layouts (list lock held); false
    /// when there is none.
    bool RemoveDeclaration(const CVertexDeclaration* declaration);
    /// Whether the records equal these, in any order (each record matches once).
    bool Matches(const SInputRecord* other, uint32_t count) const;

    ~CInputSignature() override;

protected:
    /// Leaves the device list (unless found again meanwhile) and frees the signature.
    void OnFinalRelease() override;

private:
    void FreeNode(SLayoutCacheNode* node);
};

/// The input-layout key of a declaration: bit i is the step class of its i-th distinct
/// stream. Answers false for a step class other than 0 and 1.
bool MakeLayoutKey(const CVertexDeclaration& declaration, const uint32_t* stepClasses, uint32_t* key);
/// GPU format of a vertex element type code (0 for codes without one).
uint32_t VertexElementFormat(uint32_t type);

} // namespace jxgl
