// The graph-file resource types (see graph_file_type_info.h).

#include "engine/core/data/graph/graph_file_type_info.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/data/graph/render_graph_file.h"
#include "engine/core/resource/resource_load_request.h"

#include <vector>

namespace quon {
namespace graph_file_type_info {

const char* MagicText(std::uint32_t magic, char (&text)[5]) {
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(magic >> (8 * i));
        text[i] = c >= 0x20 && c < 0x7F ? c : '?';
    }
    text[4] = '\0';
    return text;
}

} // namespace graph_file_type_info

using namespace graph_file_type_info;

bool GraphFileHasTypedCycle(const CRenderGraphFile& file) {
    const std::uint32_t count = file.GetEntryCount();
    // Depth-first over typed entries along typed-to-typed links: 0 unseen, 1 on the walk, 2 done.
    std::vector<std::uint8_t> colour(count, 0);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> walk;  // entry, next link to follow
    SRenderGraphEntryView view;
    for (std::uint32_t start = 0; start < count; ++start) {
        if (colour[start] != 0 || !file.GetEntryView(start, view) || view.typeHash == 0) continue;
        colour[start] = 1;
        walk.emplace_back(start, 0);
        while (!walk.empty()) {
            auto& [entry, link] = walk.back();
            file.GetEntryView(entry, view);
            if (link == view.linkCount) {
                colour[entry] = 2;
                walk.pop_back();
                continue;
            }
            const std::uint32_t next = view.links[link++];
            SRenderGraphEntryView target;
            if (!file.GetEntryView(next, target) || target.typeHash == 0) continue;
            if (colour[next] == 1) return true;
            if (colour[next] == 0) {
                colour[next] = 1;
                walk.emplace_back(next, 0);
            }
        }
    }
    return false;
}

CRenderGraphFile* LoadGraphFile(jxgl::IInputStream& stream, jxgl::IMemoryAllocator* allocator, std::uint32_t magic,
                                std::uint32_t configFlags) {
    if (allocator == nullptr) return nullptr;
    char expected[5];
    MagicText(magic, expected);
    // The shared reader compares the magic, version and kind (unless the flags let foreign
    // files pass) and checks every size against the bytes that arrive.
    CRenderGraphFile* file = CRenderGraphFile::Load(stream, allocator, configFlags, magic);
    if (file == nullptr) return nullptr;
    if (GraphFileHasTypedCycle(*file)) {
        jxgl::DebugPrintf("graph file %s refused: links between typed entries form a cycle\n", expected);
        CRenderGraphFile::Release(file, allocator);
        return nullptr;
    }
    return file;
}

namespace internal {

template <std::uint32_t M, std::uint32_t H>
bool CGraphFileResourceTypeInfo<M, H>::Attach(CQuonSystem* system) {
    m_system = system;
    return true;
}

template <std::uint32_t M, std::uint32_t H>
const char** CGraphFileResourceTypeInfo<M, H>::GetName(const char** out) {
    *out = M == kTaskGraphFileMagic ? "TaskGraphFile" : "RenderGraphFile";
    return out;
}

template <std::uint32_t M, std::uint32_t H>
CQuonSystem* CGraphFileResourceTypeInfo<M, H>::SystemOf(const SResourceLoadRequest* request) const {
    return request != nullptr && request->system != nullptr ? request->system : m_system;
}

template <std::uint32_t M, std::uint32_t H>
void* CGraphFileResourceTypeInfo<M, H>::Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) {
    CQuonSystem* system = SystemOf(request);
    if (stream == nullptr || system == nullptr) return nullptr;
    return LoadGraphFile(*stream, GetInstanceAllocator(system), M, system->GetConfigFlags());
}

template <std::uint32_t M, std::uint32_t H>
void CGraphFileResourceTypeInfo<M, H>::Release(SResourceLoadRequest* request, void* data) {
    CQuonSystem* system = SystemOf(request);
    if (system == nullptr) return;
    CRenderGraphFile::Release(static_cast<CRenderGraphFile*>(data), GetInstanceAllocator(system));
}

template class CGraphFileResourceTypeInfo<kTaskGraphFileMagic, kTaskGraphFileTypeHash>;
template class CGraphFileResourceTypeInfo<kRenderGraphFileMagic, kRenderGraphFileTypeHash>;

} // namespace internal

CTaskGraphFileTypeInfo* GetTaskGraphFileTypeInfo() {
    static CTaskGraphFileTypeInfo s_type;
    return &s_type;
}

CRenderGraphFileResourceTypeInfo* GetRenderGraphFileResourceTypeInfo() {
    static CRenderGraphFileResourceTypeInfo s_type;
    return &s_type;
}

} // namespace quon
