#pragma once
// The graph-file resource types: TypeInfo::Resource::System::TaskGraphFile ("_TGJ" files,
// the frame task graph) and TypeInfo::Resource::System::RenderGraphFile ("_RGJ" files, the
// render graph). Both load the shared graph-file layout
// (engine/core/data/graph/render_graph_file.h) into a CRenderGraphFile, the loaded graph data
// their graph objects build from.
//
//   quon::RegisterTypeInfo(system, quon::kTaskGraphFileTypeHash, quon::GetTaskGraphFileTypeInfo());
//   ... the resource scheduler calls Load with the file's stream, Release when it goes ...
//   auto* file = static_cast<const quon::CRenderGraphFile*>(quon::GetResourceIfReady(entry, system));
//
// A type accepts only its own magic, the version "0000" and the kind 10, unless the system's
// configuration bit 27 lets foreign files pass. Whatever the flags, a file is refused when
// its sizes disagree with the bytes that arrive or when links between typed entries form a
// cycle (a cycle may pass only through untyped entries, as the frame's end-to-begin link does).

#include "engine/core/data/graph/render_graph_file.h"
#include "engine/core/object/type_info.h"

#include <cstdint>

namespace quon {

/// TypeInfo::Resource::System::TaskGraphFile.
inline constexpr std::uint32_t kTaskGraphFileTypeHash = 0x1FDCAA40u;

/// Reads a graph file whose magic must be `magic` (see the file comment); null, with the
/// reason logged, on any refusal. Memory from `allocator`; free with CRenderGraphFile::Release.
CRenderGraphFile* LoadGraphFile(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator, std::uint32_t magic,
                                std::uint32_t configFlags);
/// Whether links between typed entries (type hash not 0) of a loaded file form a cycle.
bool GraphFileHasTypedCycle(const CRenderGraphFile& file);

namespace internal {

/// A graph-file resource type: `FileMagic` is the file's first word as read (little-endian).
template <std::uint32_t FileMagic, std::uint32_t OwnHash>
class CGraphFileResourceTypeInfo final : public IResourceTypeInfo {
public:
    /// Remembers the system for loads whose request carries none.
    bool Attach(CQuonSystem* system) override;
    std::uint32_t GetDescriptors(PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    /// "TaskGraphFile" or "RenderGraphFile".
    const char** GetName(const char** out) override;
    std::uint32_t GetHash() override { return OwnHash; }
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? kResourceSystemTypeHash : 0; }
    /// The loaded CRenderGraphFile, or null (refused, short, or out of memory).
    void* Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) override;
    /// Frees what Load produced (null: nothing).
    void Release(SResourceLoadRequest* request, void* data) override;

private:
    CQuonSystem* SystemOf(const SResourceLoadRequest* request) const;

    CQuonSystem* m_system = nullptr;
};

} // namespace internal

using CTaskGraphFileTypeInfo = internal::CGraphFileResourceTypeInfo<kTaskGraphFileMagic, kTaskGraphFileTypeHash>;
using CRenderGraphFileResourceTypeInfo =
    internal::CGraphFileResourceTypeInfo<kRenderGraphFileMagic, kRenderGraphFileTypeHash>;

/// The two instances (built on first use; register each under its own hash).
CTaskGraphFileTypeInfo* GetTaskGraphFileTypeInfo();
CRenderGraphFileResourceTypeInfo* GetRenderGraphFileResourceTypeInfo();

} // namespace quon
