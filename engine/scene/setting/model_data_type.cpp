// The model data resource type; see model_data_type.h.

#include "engine/scene/setting/model_data_type.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/resource/resource_load_request.h"
#include "engine/core/system/quon_system.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/gfx/graphics_device.h"
#include "engine/scene/model/shape_set.h"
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

void* CModelDataTypeInfo::Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) {
    if (request == nullptr || request->system == nullptr || stream == nullptr) return nullptr;
    const std::uint32_t oidHash = PropertyU32(request, "OIDResourceNameHash", 0);
    const std::uint32_t groupBuffer = m_modelGroupBufferOff != 0 ? 0 : PropertyU32(request, "EnableModelGroupBuffer", 0);
    const auto threshold = static_cast<std::int32_t>(PropertyU32(request, "ShadowCasterAlphaThreshold", 0xFFFFFFFFu));
    jxgl::IMemoryAllocator* allocator = GetInstanceAllocator(request->system);
    jxgl::IMemoryAllocator* scratch = GetScratchAllocator(request->system);
    // The first 12 bytes tell whether a G1H block comes first; the readers see them again.
    std::uint8_t head[12];
    if (stream->ReadBytes(head, 0, 12) != 12) return nullptr;
    CHeadBufferedInputStream ahead(stream, head, 12);
    std::uint32_t magic = 0, blockSize = 0;
    std::memcpy(&magic, head, 4);
    std::memcpy(&blockSize, head + 8, 4);
    std::uint8_t* block = nullptr;
    if (magic == kG1HBlockMagic) {
        const std::uint64_t length = StreamLength(request);
        if (blockSize < 16 || scratch == nullptr || (length != 0 && blockSize > length)) return nullptr;
        block = static_cast<std::uint8_t*>(scratch->Allocate(blockSize, SAllocTag{12393, 0, nullptr}));
        if (block == nullptr || ahead.ReadBytes(block, 0, blockSize) != blockSize) {
            if (block != nullptr) scratch->Free(block);
            return nullptr;
        }
    }
    CModelBufferFactory callbacks(allocator);
    jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice();
    ModelRenderSet* set = LoadModelRenderSet(&ahead, device, allocator, &callbacks);
    if (set != nullptr && block != nullptr) {
        jxgl::CMemoryInputStream shapes;
        jxgl::OpenMemoryInputStream(shapes, block, 0, blockSize);
        set->shapes = jxgl::LoadShapeSet(&shapes, set->model, device, allocator, &callbacks, device != nullptr);
        if (set->shapes == nullptr) {
            DestroyModelRenderSet(set);
            set = nullptr;
        }
    }
    if (block != nullptr) scratch->Free(block);
    ahead.Close();
    if (set != nullptr) {
        set->oidBindTableHash = oidHash;
        set->groupBufferRequested = groupBuffer;
        set->shadowCasterAlphaThreshold = threshold;
    }
    return set;
}

void CModelDataTypeInfo::Release(SResourceLoadRequest*, void* data) {
    DestroyModelRenderSet(static_cast<ModelRenderSet*>(data));
}

bool InstallModelDataTypeRegistrationStep() {
    return SetTypeRegistrationStep(kModelDataResourceTypeHash, &model_data_type::RegisterStep);
}

void RemoveModelDataTypeRegistrationStep() { SetTypeRegistrationStep(kModelDataResourceTypeHash, nullptr); }

} // namespace quon
