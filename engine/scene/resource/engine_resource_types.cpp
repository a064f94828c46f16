// The resource kinds loaded here; see engine_resource_types.h.

#include "engine/scene/resource/engine_resource_types.h"

#include "engine/render/vantor_renderer.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/catalogue/type_catalogue.h"
#include "engine/core/data/animation/animation_data_object.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/type_registry.h"
#include "engine/core/resource/resource_load_request.h"
#include "engine/core/system/quon_system.h"
#include "engine/file/stream/input_stream.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/shader/shader_package.h"
#include "engine/physics/collision/resource/collision_file.h"
#include "engine/physics/collision/world/collision_system.h"
#include "engine/physics/geometry/mesh/bvh_mesh_data.h"
#include "engine/render/vantor_renderer.h"
#include "engine/scene/anim/g2a_file.h"
#include "engine/scene/model/side/rbf_data.h"
#include "engine/scene/resource/blend_map_placement.h"
#include "engine/scene/resource/head_buffered_input_stream.h"
#include "engine/scene/resource/model_set.h"
#include "engine/scene/resource/resource_reader_hooks.h"
#include "engine/scene/resource/static_layout_tex_info.h"
#include "engine/scene/resource/swing_data.h"

#include <array>
#include <cstring>
#include <memory>

namespace quon {

namespace engine_resource_types {

constexpr SAllocTag kTag{kResourceDataRequester, 0, nullptr};
// Files and blocks above this are refused rather than allocated.
constexpr std::uint64_t kMaxBlock = 0xFFFFFFFFu;

std::uint32_t U32At(const std::uint8_t* bytes, std::size_t offset) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes + offset, sizeof(value));
    return value;
}

void* Refuse(CEngineResourceTypeInfo& type, const char* why) {
    jxgl::DebugPrintf("%s resource not loaded: %s\n", type.Kind().name, why);
    return nullptr;
}

// A size field the stream can hold: at least the header, within the stream when its length
// is known.
bool SizeFits(std::uint64_t size, std::uint64_t header, std::uint64_t streamLength) {
    return size >= header && size <= kMaxBlock && (streamLength == 0 || size <= streamLength);
}

// Header, then a block of `head` + image bytes (the image `size` bytes, the block's length
// rounded as given); the image starts with the header.
void* LoadImage(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, jxgl::IInputStream& stream,
                std::uint32_t headerSize, std::uint32_t head, bool roundTo16) {
    jxgl::IMemoryAllocator* allocator = type.ResourceAllocator(request);
    if (allocator == nullptr) return Refuse(type, "no allocator");
    std::uint8_t header[76];
    if (stream.ReadBytes(header, 0, headerSize) != headerSize) return Refuse(type, "short header");
    const std::uint64_t size = U32At(header, 8);
    if (!SizeFits(size, headerSize, CResourceKindTypeInfo::StreamLength(request))) {
        return Refuse(type, "size field below the header or past the stream");
    }
    const std::uint64_t blockSize = roundTo16 ? (size + head + 15) & ~std::uint64_t{15} : size + head;
    auto* block = static_cast<std::uint8_t*>(allocator->Allocate(blockSize, kTag));
    if (block == nullptr) return Refuse(type, "no memory");
    std::uint8_t* image = block + head;
    std::memcpy(image, header, headerSize);
    if (size > headerSize && stream.ReadBytes(image, headerSize, size - headerSize) != size - headerSize) {
        allocator->Free(block);
        return Refuse(type, "short body");
    }
    auto* record = reinterpret_cast<SFileImageRecord*>(block);
    record->image = image;
    if (head == 16) record->zero = 0;
    return block;
}

void FreeBlock(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, void* data) {
    if (jxgl::IMemoryAllocator* allocator = type.ResourceAllocator(request)) allocator->Free(data);
}

void* LoadG1N(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, jxgl::IInputStream& stream) {
    return LoadImage(type, request, stream, 36, 16, false);
}

void* LoadLandscapeQuadtree(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, jxgl::IInputStream& stream) {
    return LoadImage(type, request, stream, 20, 16, false);
}

void* LoadJscl(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, jxgl::IInputStream& stream) {
    return LoadImage(type, request, stream, 76, 8, true);
}

void* LoadRigBin(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, jxgl::IInputStream& stream) {
    jxgl::IMemoryAllocator* allocator = type.ResourceAllocator(request);
    if (allocator == nullptr) return Refuse(type, "no allocator");
    const std::uint64_t length = CResourceKindTypeInfo::StreamLength(request);
    if (length > kMaxBlock) return Refuse(type, "stream too long");
    const std::uint64_t blockSize = ((length + 15) & ~std::uint64_t{15}) + 16;
    auto* block = static_cast<std::uint8_t*>(allocator->AllocateAligned(blockSize, 16, kTag));
    if (block == nullptr) return Refuse(type, "no memory");
    std::memset(block, 0, static_cast<std::size_t>(blockSize));
    if (length != 0 && stream.ReadBytes(block, 16, length) != length) {
        allocator->Free(block);
        return Refuse(type, "short body");
    }
    reinterpret_cast<SFileImageRecord*>(block)->image = block + 16;
    return block;
}

void* LoadG1II(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, jxgl::IInputStream& stream) {
    jxgl::IMemoryAllocator* allocator = type.ResourceAllocator(request);
    if (allocator == nullptr) return Refuse(type, "no allocator");
    std::uint8_t head[8];
    if (stream.ReadBytes(head, 0, 8) != 8) return Refuse(type, "short header");
    if (std::memcmp(head, "II1G", 4) != 0) return Refuse(type, "not a G1II file");
    CHeadBufferedInputStream ahead(&stream, head, 8);
    std::uint8_t header[32];
    if (ahead.ReadBytes(header, 0, 32) != 32) return Refuse(type, "short header");
    const std::uint64_t size = U32At(header, 8);
    if (!SizeFits(size, 32, CResourceKindTypeInfo::StreamLength(request))) {
        return Refuse(type, "size field below the header or past the stream");
    }
    auto* record = static_cast<SG1IIRecord*>(allocator->Allocate(sizeof(SG1IIRecord), kTag));
    if (record == nullptr) return Refuse(type, "no memory");
    auto* data = static_cast<std::uint8_t*>(allocator->Allocate(size, kTag));
    if (data == nullptr) {
        allocator->Free(record);
        return Refuse(type, "no memory");
    }
    std::memcpy(record->header, header, 32);
    std::memcpy(data, header, 32);
    if (size > 32 && ahead.ReadBytes(data, 32, size - 32) != size - 32) {
        allocator->Free(data);
        allocator->Free(record);
        return Refuse(type, "short body");
    }
    record->data = data;
    return record;
}

void ReleaseG1II(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, void* data) {
    jxgl::IMemoryAllocator* allocator = type.ResourceAllocator(request);
    if (allocator == nullptr || data == nullptr) return;
    allocator->Free(static_cast<SG1IIRecord*>(data)->data);
    allocator->Free(data);
}

void* LoadShapeInfo(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, jxgl::IInputStream& stream) {
    jxgl::IMemoryAllocator* allocator = type.ResourceAllocator(request);
    if (allocator == nullptr) return Refuse(type, "no allocator");
    std::uint8_t header[88];
    if (stream.ReadBytes(header, 0, 88) != 88) return Refuse(type, "short header");
    // Counts are taken in 64 bits: 64 x shapes + 4 x indices may pass 32 bits.
    const std::uint64_t shapeBytes = std::uint64_t{U32At(header, 0)} * 64;
    const std::uint64_t dataBytes = shapeBytes + std::uint64_t{U32At(header, 4)} * 4;
    const std::uint64_t length = CResourceKindTypeInfo::StreamLength(request);
    if (dataBytes > kMaxBlock || (length != 0 && dataBytes + 88 > length)) return Refuse(type, "counts past the stream");
    const std::uint64_t blockSize = (104 + dataBytes + 15) & ~std::uint64_t{15};
    auto* block = static_cast<std::uint8_t*>(allocator->Allocate(blockSize, kTag));
    if (block == nullptr) return Refuse(type, "no memory");
    auto* record = reinterpret_cast<SScreenLayoutShapeInfoRecord*>(block);
    std::memcpy(record->header, header, 88);
    std::uint8_t* data = block + sizeof(SScreenLayoutShapeInfoRecord);
    if (dataBytes != 0 && stream.ReadBytes(data, 0, dataBytes) != dataBytes) {
        allocator->Free(block);
        return Refuse(type, "short body");
    }
    record->shapes = data;
    record->indices = reinterpret_cast<const std::uint32_t*>(data + shapeBytes);
    return block;
}

// A G1AFile holding G2A data: the record and the loaded data it points at.
struct SG1AFileG2ARecord {
    SG1AFileResource file;
    jxgl::CG2AResource* g2a = nullptr;
};

void* LoadG1A(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, jxgl::IInputStream& stream) {
    jxgl::IMemoryAllocator* allocator = type.ResourceAllocator(request);
    if (allocator == nullptr) return Refuse(type, "no allocator");
    const std::uint32_t oid = CResourceKindTypeInfo::PropertyU32(request, "OIDResourceNameHash", 0);
    if (CResourceKindTypeInfo::PropertyU32(request, "AnimationDataFormat", 0) != 0) {
        jxgl::CG2AResource* g2a = jxgl::LoadG2AData(&stream, allocator);
        if (g2a == nullptr) return Refuse(type, "the G2A reader refused the data");
        auto* record = static_cast<SG1AFileG2ARecord*>(allocator->Allocate(sizeof(SG1AFileG2ARecord), kTag));
        if (record == nullptr) {
            g2a->Release();
            return Refuse(type, "no memory");
        }
        new (record) SG1AFileG2ARecord{{&g2a->GetHeader(), oid, kG1AFileG2AMode}, g2a};
        return record;
    }
    std::uint8_t header[48];
    if (stream.ReadBytes(header, 0, 48) != 48) return Refuse(type, "short header");
    const std::uint64_t size = std::uint64_t{U32At(header, 8)} * 16;
    if (!SizeFits(size, 48, CResourceKindTypeInfo::StreamLength(request))) {
        return Refuse(type, "size field below the header or past the stream");
    }
    auto* block = static_cast<std::uint8_t*>(allocator->Allocate(16 + size, kTag));
    if (block == nullptr) return Refuse(type, "no memory");
    std::memcpy(block + 16, header, 48);
    if (size > 48 && stream.ReadBytes(block + 16, 48, size - 48) != size - 48) {
        allocator->Free(block);
        return Refuse(type, "short body");
    }
    new (block) SG1AFileResource{block + 16, oid, kG1AFileImageMode};
    return block;
}

void ReleaseG1A(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, void* data) {
    if (data == nullptr) return;
    if (static_cast<SG1AFileResource*>(data)->mode == kG1AFileG2AMode) {
        if (jxgl::CG2AResource* g2a = static_cast<SG1AFileG2ARecord*>(data)->g2a) g2a->Release();
    }
    FreeBlock(type, request, data);
}

// A record {object, word} from the resource allocator; `drop` releases the object when the
// record cannot be had.
template <class Drop>
void* HoldObject(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, void* object, std::uint64_t word,
                 Drop drop) {
    jxgl::IMemoryAllocator* allocator = type.ResourceAllocator(request);
    auto* record = allocator != nullptr
                       ? static_cast<SObjectReferenceRecord*>(allocator->Allocate(sizeof(SObjectReferenceRecord), kTag))
                       : nullptr;
    if (record == nullptr) {
        drop(object);
        return Refuse(type, "no memory");
    }
    new (record) SObjectReferenceRecord{object, word};
    return record;
}

void DropResource(void* object) {
    if (object != nullptr) static_cast<jxgl::CResource*>(object)->Release();
}

/// Hands a render object to the current renderer's deferred release list (the GPU may still
/// use it); without a renderer the reference is dropped at once.
void DeferRenderRelease(void* object) {
    if (object == nullptr) return;
    if (impl_jxgl::CVantorRenderer* renderer = impl_jxgl::GetCurrentRenderer()) {
        renderer->QueueDeferredRelease(nullptr, static_cast<jxgl::CResource*>(object));
        return;
    }
    static_cast<jxgl::CResource*>(object)->Release();
}

void ReleaseRenderRecord(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, void* data) {
    if (data == nullptr) return;
    DeferRenderRelease(static_cast<SObjectReferenceRecord*>(data)->object);
    FreeBlock(type, request, data);
}

void ReleaseResourceRecord(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, void* data) {
    if (data == nullptr) return;
    DropResource(static_cast<SObjectReferenceRecord*>(data)->object);
    FreeBlock(type, request, data);
}

void* LoadBvh(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, jxgl::IInputStream& stream) {
    jxgl::IMemoryAllocator* allocator = type.ResourceAllocator(request);
    if (allocator == nullptr) return Refuse(type, "no allocator");
    jxgl::BvhMeshData* mesh = jxgl::LoadBvhMeshData(stream, allocator);
    if (mesh == nullptr) return Refuse(type, "the BVH reader refused the data");
    return HoldObject(type, request, static_cast<jxgl::CResource*>(mesh), 0, &DropResource);
}

void* LoadG1CO(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, jxgl::IInputStream& stream) {
    jxgl::CCollisionSystem* collision = jxgl::GetCollisionSystem();
    if (collision == nullptr) return Refuse(type, "no collision system");
    jxgl::CollisionSet* set = collision->LoadCollisionSet(stream);
    if (set == nullptr) return Refuse(type, "the collision reader refused the data");
    return HoldObject(type, request, static_cast<jxgl::CResource*>(set), 0, &DropResource);
}

void* LoadG1S(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, jxgl::IInputStream& stream) {
    jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice();
    jxgl::IMemoryAllocator* allocator = type.ResourceAllocator(request);
    jxgl::IMemoryAllocator* code = type.WorkAllocator(request);
    if (device == nullptr || allocator == nullptr || code == nullptr) return Refuse(type, "no graphics device");
    jxgl::CShaderPackage* package = jxgl::CShaderPackage::LoadAndCreatePrograms(device, stream, allocator, code);
    if (package == nullptr) return Refuse(type, "the shader package reader refused the data");
    return HoldObject(type, request, static_cast<jxgl::CResource*>(package), 0, &DeferRenderRelease);
}

void* LoadRbf(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, jxgl::IInputStream& stream) {
    jxgl::IMemoryAllocator* allocator = type.ResourceAllocator(request);
    if (allocator == nullptr) return Refuse(type, "no allocator");
    auto* record = static_cast<std::uint8_t*>(allocator->AllocateZeroed(176, kTag));
    if (record == nullptr) return Refuse(type, "no memory");
    jxgl::CRbfData* data = jxgl::LoadRbfData(&stream, allocator);
    if (data == nullptr) jxgl::DebugPrintf("%s", kRbfInvalidMessage);
    jxgl::CResource* object = data;
    std::memcpy(record, &object, sizeof(object));
    return record;
}

void ReleaseRbf(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, void* data) {
    if (data == nullptr) return;
    jxgl::CResource* object = nullptr;
    std::memcpy(&object, data, sizeof(object));
    DropResource(object);
    FreeBlock(type, request, data);
}

// Kinds whose stream goes to a reader installed by another subsystem.
template <EResourceReader Which>
void* LoadThroughReader(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, jxgl::IInputStream& stream) {
    const SResourceReader* reader = GetResourceReader(Which);
    if (reader == nullptr || reader->read == nullptr) return Refuse(type, "no reader installed for this kind");
    SResourceReadArgs args;
    args.allocator = type.ResourceAllocator(request);
    args.streamLength = CResourceKindTypeInfo::StreamLength(request);
    std::uint64_t word = 0;
    if constexpr (Which == E_ReaderTexture) {
        // A zero level that reads as negative counts as 0.
        const std::uint32_t zero = CResourceKindTypeInfo::PropertyU32(request, "ZeroLevel", 0);
        args.zeroLevel = (zero & 0x80000000u) != 0 ? 0 : zero;
        args.ceilPower = CResourceKindTypeInfo::PropertyU32(request, "CeilPower", 1048576);
    } else if constexpr (Which == E_ReaderEffect) {
        word = CResourceKindTypeInfo::PropertyU32(request, "EFPLResourceNameHash", 0);
    } else if constexpr (Which == E_ReaderMotion) {
        word = CResourceKindTypeInfo::PropertyU32(request, "OIDResourceNameHash", 0);
    } else if constexpr (Which == E_ReaderTerrain) {
        word = args.streamLength;
    }
    if (args.allocator == nullptr) return Refuse(type, "no allocator");
    void* object = reader->read(stream, args);
    if (object == nullptr) return Refuse(type, "the reader refused the data");
    return HoldObject(type, request, object, word, [reader](void* o) {
        if (reader->release != nullptr) reader->release(o);
    });
}

template <EResourceReader Which>
void ReleaseThroughReader(CEngineResourceTypeInfo& type, SResourceLoadRequest* request, void* data) {
    if (data == nullptr) return;
    const SResourceReader* reader = GetResourceReader(Which);
    void* object = static_cast<SObjectReferenceRecord*>(data)->object;
    if (object != nullptr && reader != nullptr && reader->renderObject) {
        DeferRenderRelease(object);
    } else if (object != nullptr && reader != nullptr && reader->release != nullptr) {
        reader->release(object);
    }
    FreeBlock(type, request, data);
}

void* LoadVideoStreamset(CEngineResourceTypeInfo& type, SResourceLoadRequest*, jxgl::IInputStream&) {
    return Refuse(type, "the stream names no file to play from");
}

void* LoadNotYet(CEngineResourceTypeInfo& type, SResourceLoadRequest*, jxgl::IInputStream&) {
    return Refuse(type, "this kind's loader is not part of the engine yet");
}

void ReleaseNothing(CEngineResourceTypeInfo&, SResourceLoadRequest*, void*) {}

struct SKindLoader {
    const char* name;
    ResourceKindLoad load;
    ResourceKindRelease release;
};

const SKindLoader kLoaders[] = {
    {"G1AFile", &LoadG1A, &ReleaseG1A},
    {"G1SFile", &LoadG1S, &ReleaseRenderRecord},
    {"G1NFile", &LoadG1N, &FreeBlock},
    {"JSCLFile", &LoadJscl, &FreeBlock},
    {"ScreenLayoutShapeInfoFile", &LoadShapeInfo, &FreeBlock},
    {"BVHFile", &LoadBvh, &ReleaseResourceRecord},
    {"G1COFile", &LoadG1CO, &ReleaseResourceRecord},
    {"G1IIFile", &LoadG1II, &ReleaseG1II},
    {"TexContext", &LoadThroughReader<E_ReaderTexture>, &ReleaseThroughReader<E_ReaderTexture>},
    {"MotionData", &LoadThroughReader<E_ReaderMotion>, &ReleaseThroughReader<E_ReaderMotion>},
    {"VideoStreamset", &LoadVideoStreamset, &ReleaseNothing},
    {"EffectData", &LoadThroughReader<E_ReaderEffect>, &ReleaseThroughReader<E_ReaderEffect>},
    {"EffectMeshData", &LoadThroughReader<E_ReaderEffectMesh>, &ReleaseThroughReader<E_ReaderEffectMesh>},
    {"LandscapeQuadtree", &LoadLandscapeQuadtree, &FreeBlock},
    {"RBFData", &LoadRbf, &ReleaseRbf},
    {"RigBinFile", &LoadRigBin, &FreeBlock},
    {"BlendMap2TerrainData", &LoadThroughReader<E_ReaderTerrain>, &ReleaseThroughReader<E_ReaderTerrain>},
    {"SwingData", &LoadSwingDataResource, &ReleaseSwingDataResource},
    {"StaticScreenLayoutTexInfoFile", &LoadStaticLayoutTexInfoResource, &ReleaseStaticLayoutTexInfoResource},
    {"G1MXFile", &LoadModelSetResource, &ReleaseModelSetResource},
    {"BlendMapPlacementData", &LoadBlendMapPlacementResource, &ReleaseBlendMapPlacementResource},
    // Loads of these kinds come with the subsystems that read them.
    {"G1PFile", &LoadNotYet, &ReleaseNothing},
    {"G1COXFile", &LoadNotYet, &ReleaseNothing},
    {"FluFile", &LoadNotYet, &ReleaseNothing},
    {"StreamData", &LoadNotYet, &ReleaseNothing},
    {"InMemoryStreamData", &LoadNotYet, &ReleaseNothing},
    {"BankData", &LoadNotYet, &ReleaseNothing},
    {"BankHeaderData", &LoadNotYet, &ReleaseNothing},
    {"GlobalConfiguration", &LoadNotYet, &ReleaseNothing},
    {"AssetData", &LoadNotYet, &ReleaseNothing},
    {"StreamAssetData", &LoadNotYet, &ReleaseNothing},
};

struct STypes {
    std::unique_ptr<CEngineResourceTypeInfo> types[std::size(kLoaders)];
    STypes() {
        for (std::size_t i = 0; i < std::size(kLoaders); ++i) {
            const SResourceKind* kind = FindResourceKind(kLoaders[i].name);
            types[i] = std::make_unique<CEngineResourceTypeInfo>(*kind, kLoaders[i].load, kLoaders[i].release);
        }
    }
};

STypes& Types() {
    static STypes types;
    return types;
}

bool RegisterStep(CQuonSystem* system, const STypeCatalogueStep& step, const STypeStepArguments&) {
    CEngineResourceTypeInfo* type = GetEngineResourceTypeInfo(step.hash);
    return type != nullptr && RegisterTypeInfo(system, step.hash, type);
}

} // namespace engine_resource_types

void* CEngineResourceTypeInfo::Load(SResourceLoadRequest* request, jxgl::IInputStream* stream) {
    if (stream == nullptr) return nullptr;
    return m_load(*this, request, *stream);
}

void CEngineResourceTypeInfo::Release(SResourceLoadRequest* request, void* data) {
    if (data != nullptr) m_release(*this, request, data);
}

CEngineResourceTypeInfo* GetEngineResourceTypeInfo(std::uint32_t hash) {
    for (auto& type : engine_resource_types::Types().types) {
        if (type->GetHash() == hash) return type.get();
    }
    return nullptr;
}

std::uint32_t InstallEngineResourceTypeRegistrationSteps() {
    std::uint32_t installed = 0;
    for (auto& type : engine_resource_types::Types().types) {
        if (SetTypeRegistrationStep(type->GetHash(), &engine_resource_types::RegisterStep)) ++installed;
    }
    return installed;
}

void RemoveEngineResourceTypeRegistrationSteps() {
    for (auto& type : engine_resource_types::Types().types) SetTypeRegistrationStep(type->GetHash(), nullptr);
}

} // namespace quon
