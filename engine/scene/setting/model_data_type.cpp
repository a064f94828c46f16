// The model data resource type; see model_data_type.h.

#include "engine/scene/setting/model_data_type.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/resource/resource_load_request.h"
#include "engine/core/system/quon_system.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/gfx/graphics_device.h"
#include "engine/render/vantor_renderer.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/scene/model/g1m/shape_set.h"
#include "engine/scene/resource/head_buffered_input_stream.h"
#include "engine/scene/resource/model_buffer_factory.h"
#include "engine/scene/setting/model_render_set.h"

#include <cstring>

namespace quon {

namespace model_data_type {

bool RegisterStep(CQuonSystem* system, const STypeCatalogueStep&, const STypeStepArguments& arguments) {
    const bool off = arguments.options != nullptr && (arguments.options->flags & kDisableModelGroupBuffer) != 0;
    // Both forms register the same path; the one the options ask for is made on first use.
    static CModelDataTypeInfo s_off(1);
    static CModelDataTypeInfo s_on(0);
    return RegisterTypeInfo(system, kModelDataResourceTypeHash, off ? &s_off : &s_on);
}

} // namespace model_data_type

CRenderResourceCache* CModelDataTypeInfo::RenderCache() const {
    if (m_cache != nullptr) return m_cache;
    impl_jxgl::CVantorRenderer* renderer = impl_jxgl::GetCurrentRenderer();
    return renderer != nullptr ? &renderer->GetRenderResourceCache() : nullptr;
}

void ReleaseResourceRefByHash(CQuonSystem* system, std::uint32_t hash) {
    CResourceHeader* entry = hash != 0 && system != nullptr ? system->FindResourceByHash(hash) : nullptr;
    if (entry != nullptr) ReleaseResourceRef(entry, system);
}

void* CModelDataTypeInfo::Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) {
    if (request == nullptr || request->system == nullptr || stream == nullptr) return nullptr;
    CQuonSystem* system = request->system;
    const std::uint32_t oidHash = PropertyU32(request, "OIDResourceNameHash", 0);
    const std::uint32_t groupBuffer = m_modelGroupBufferOff != 0 ? 0 : PropertyU32(request, "EnableModelGroupBuffer", 0);
    const auto threshold = static_cast<std::int32_t>(PropertyU32(request, "ShadowCasterAlphaThreshold", 0xFFFFFFFFu));
    jxgl::IMemoryAllocator* allocator = GetInstanceAllocator(system);
    jxgl::IMemoryAllocator* scratch = GetScratchAllocator(system);
    if (allocator == nullptr) return nullptr;
    // The model's OID bind table loads with it; every failure below gives the reference back.
    if (CResourceHeader* oid = oidHash != 0 ? system->FindResourceByHash(oidHash) : nullptr) AddResourceRef(oid, system);
    const auto fail = [&]() -> void* {
        ReleaseResourceRefByHash(system, oidHash);
        return nullptr;
    };
    // The first 12 bytes tell whether a G1H block comes first; the readers see them again.
    std::uint8_t head[12];
    if (stream->ReadBytes(head, 0, 12) != 12) return fail();
    CHeadBufferedInputStream ahead(stream, head, 12);
    std::uint32_t magic = 0, blockSize = 0;
    std::memcpy(&magic, head, 4);
    std::memcpy(&blockSize, head + 8, 4);
    std::uint8_t* block = nullptr;
    if (magic == kG1HBlockMagic) {
        const std::uint64_t length = StreamLength(request);
        if (blockSize < 16 || scratch == nullptr || (length != 0 && blockSize > length)) return fail();
        block = static_cast<std::uint8_t*>(scratch->Allocate(blockSize, SAllocTag{12393, 0, nullptr}));
        if (block == nullptr || ahead.ReadBytes(block, 0, blockSize) != blockSize) {
            if (block != nullptr) scratch->Free(block);
            return fail();
        }
    }
    // Copies of the buffers are kept for the group buffer and for the shapes.
    const bool keep = groupBuffer != 0 || block != nullptr;
    CModelBufferFactory factory(allocator, keep);
    jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice();
    jxgl::CModelData* model = jxgl::LoadModelData(&ahead, device, allocator, &factory);
    if (model != nullptr && keep) factory.FinishKeptBufferList(model);
    jxgl::ShapeSet* shapes = nullptr;
    if (model != nullptr && block != nullptr) {
        jxgl::CMemoryInputStream shapeStream;
        jxgl::OpenMemoryInputStream(shapeStream, block, 0, blockSize);
        shapes = jxgl::LoadShapeSet(&shapeStream, model, device, allocator, &factory, device != nullptr);
        if (shapes == nullptr) {
            model->Release();
            model = nullptr;
        }
    }
    if (block != nullptr) scratch->Free(block);
    ModelRenderSet* set = nullptr;
    if (model != nullptr) {
        SModelRenderSetBuild build;
        build.draw = SModelDrawContext{RenderCache(), nullptr, threshold};
        build.keptCopies = groupBuffer != 0 && factory.IsKeeping() ? &factory : nullptr;
        build.shapes = shapes;
        set = BuildModelRenderSet(model, allocator, build);
    }
    factory.FreeKeptLists();
    ahead.Close();
    if (set == nullptr) {
        if (shapes != nullptr) shapes->Release();
        return fail();
    }
    set->shapes = shapes;
    set->oidBindTableHash = oidHash;
    set->groupBufferRequested = groupBuffer;
    set->shadowCasterAlphaThreshold = threshold;
    return set;
}

void CModelDataTypeInfo::Release(SResourceLoadRequest* request, void* data) {
    auto* set = static_cast<ModelRenderSet*>(data);
    if (set == nullptr) return;
    if (request != nullptr) ReleaseResourceRefByHash(request->system, set->oidBindTableHash);
    DestroyModelRenderSet(set);
}

bool InstallModelDataTypeRegistrationStep() {
    return SetTypeRegistrationStep(kModelDataResourceTypeHash, &model_data_type::RegisterStep);
}

void RemoveModelDataTypeRegistrationStep() { SetTypeRegistrationStep(kModelDataResourceTypeHash, nullptr); }

} // namespace quon
