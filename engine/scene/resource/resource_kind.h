#pragma once
// The engine's resource kinds: one row per kind of resource data the resource manager loads
// (models, motions, images, tables, collision, sound, ...), with its type path, ancestors,
// property descriptors and whether it keeps reading its file while in use; and the type-info
// base every kind's type info derives from, answering all of that from its row.
//
//   const quon::SResourceKind* kind = quon::FindResourceKind("G1NFile");
//   quon::CResourceKindTypeInfo& type = ...;           // a kind's singleton
//   type.GetHash();                                    // TypePathHash(kind path)
//   std::uint32_t oid = type.PropertyU32(request, kOidResourceNameHashName, 0);
//
// Paths are "TypeInfo::Resource::<folder>::<name>"; ancestors are the folder, then (CSV
// kinds) TypeInfo::Resource::General::CSVFile, then (table kinds) the table family's group.

#include "engine/core/object/type_info.h"

#include <cstdint>
#include <span>

namespace quon {

struct SResourceLoadRequest;

/// One property of a kind (a single u32 or s32 value).
struct SResourceKindProperty {
    const char* name = nullptr;
    std::uint32_t typeCode = 0;  ///< 0x5000001 (u32) or 0x4000001 (s32)
};

/// One resource kind.
struct SResourceKind {
    const char* name = nullptr;    ///< the type name, e.g. "BVHFile"
    const char* folder = nullptr;  ///< "JXGL", "JXGL::Sound" or "JXGL::Sound2"
    bool csv = false;              ///< built on TypeInfo::Resource::General::CSVFile
    const char* group = nullptr;   ///< the table family under "JXGL", or null
    std::span<const SResourceKindProperty> properties;
    bool readsFileDirectly = false;  ///< keeps a handle on its file and reads while playing
};

/// Property type codes.
inline constexpr std::uint32_t kResourcePropertyU32 = 0x5000001u;
inline constexpr std::uint32_t kResourcePropertyS32 = 0x4000001u;
/// TypeInfo::Resource::General::CSVFile.
inline constexpr std::uint32_t kCsvFileResourceTypeHash = 0xC087E8D0u;
/// Requester word of resource data allocations.
inline constexpr std::uint32_t kResourceDataRequester = 12393u;
/// Work buffers up to this many bytes live on the stack.
inline constexpr std::uint32_t kResourceStackWorkLimit = 65536u;

/// Where a kind's resource memory comes from.
enum class EResourceKindAllocator : std::uint32_t {
    General,      ///< the system's general resource allocator
    Alternative,  ///< the alternative allocator (G1SFile, ShaderBindTableCSVFile)
    Engine,       ///< the process-wide engine allocator (G1NFile)
};
/// The allocator choice of a kind.
EResourceKindAllocator ResourceKindAllocatorOf(const SResourceKind& kind);
/// Installs the process-wide engine allocator and the alternative allocator the application
/// sets up at start-up (null: none; those kinds then take the general allocator).
void SetResourceKindAllocators(jxgl::IMemoryAllocator* engine, jxgl::IMemoryAllocator* alternative);

/// Every kind, in catalogue order.
std::span<const SResourceKind> ResourceKinds();
/// The kind named `name`, or null.
const SResourceKind* FindResourceKind(const char* name);
/// The type path hash of the kind's path.
std::uint32_t ResourceKindHash(const SResourceKind& kind);
/// The kind whose path hashes to `hash`, or null.
const SResourceKind* FindResourceKindByHash(std::uint32_t hash);

/// What every resource kind's type info answers from its row: name, hash, ancestors,
/// descriptors, the direct-read query; memory from the system's first allocator pair only.
class CResourceKindTypeInfo : public IResourceTypeInfo {
public:
    explicit CResourceKindTypeInfo(const SResourceKind& kind);

    bool Attach(CQuonSystem* system) override;
    void Detach(CQuonSystem* system) override;
    /// The kind's descriptors {type code, name hash, name, address of a shared zero}.
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    const char** GetName(const char** out) override;
    std::uint32_t GetHash() override { return m_hash; }
    std::uint32_t GetParentCount() override { return m_parentCount; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index < m_parentCount ? m_parents[index] : 0; }
    /// ReadsFileDirectly: true for kinds that read their file while in use.
    bool ResourceQuery() override { return m_kind.readsFileDirectly; }

    const SResourceKind& Kind() const { return m_kind; }
    /// The system of the request, else the attached one.
    CQuonSystem* SystemOf(const SResourceLoadRequest* request) const;
    /// The kind's resource and scratch allocators for the request (null when no system): the
    /// resource allocator follows the kind's allocator choice, falling back to the system's
    /// general one when the chosen allocator is not installed.
    jxgl::IMemoryAllocator* ResourceAllocator(const SResourceLoadRequest* request);
    jxgl::IMemoryAllocator* WorkAllocator(const SResourceLoadRequest* request);
    /// The u32 value of the request's property `name` (its default when absent).
    static std::uint32_t PropertyU32(const SResourceLoadRequest* request, const char* name, std::uint32_t fallback);
    /// The stream length the request gives (0: not known).
    static std::uint64_t StreamLength(const SResourceLoadRequest* request);

private:
    const SResourceKind& m_kind;
    std::uint32_t m_hash;
    std::uint32_t m_parents[3] = {};
    std::uint32_t m_parentCount = 0;
    CQuonSystem* m_system = nullptr;
};

} // namespace quon
