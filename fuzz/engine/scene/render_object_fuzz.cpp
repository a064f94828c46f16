// Fuzz target of the render object types: arbitrary property value lists (names from each
// type's descriptors, with mutated type codes, counts and bytes) handed to the create of
// every built type, each object released again; and the image row copy over an image
// record and pixels taken from the input. Any input is refused or made and released
// without a read or write outside its buffers.
//
// Input: u8 type index, u8 value count, then per value: u8 descriptor index, u8 type-code
// mutation, u8 byte count, the bytes; the rest is an image record and its pixels.

#include "engine/core/object/null_type_info.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/system/quon_system.h"
#include "engine/gfx/graphics_device.h"
#include "engine/scene/render_object/parameter_types.h"
#include "engine/scene/render_object/post_effect_types.h"
#include "engine/scene/render_object/render_params_types.h"
#include "engine/scene/render_object/render_object_types.h"
#include "engine/scene/render_object/render_state_types.h"
#include "engine/scene/render_object/render_target_types.h"
#include "engine/scene/render_object/resource_texture_types.h"
#include "engine/scene/render_object/texture_types.h"
#include "engine/render/vantor_renderer.h"
#include "fuzz/engine/gfx/fuzz_device.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace render_object_fuzz {

namespace ij = quon::impl_jxgl;

using Getter = quon::IObjectTypeInfo* (*)();
const Getter kTypes[] = {
    ij::GetRasterizerObjectTypeInfo,         ij::GetDepthStencilObjectTypeInfo,      ij::GetBlendObjectTypeInfo,
    ij::GetMRTObjectTypeInfo,                ij::GetMaterialObjectTypeInfo,          ij::GetHLVertexShaderObjectTypeInfo,
    ij::GetHLPixelShaderObjectTypeInfo,      ij::GetPlaneTextureObjectTypeInfo,      ij::GetCubeTextureObjectTypeInfo,
    ij::GetVolumeTextureObjectTypeInfo,      ij::GetPlaneRenderTargetObjectTypeInfo, ij::GetCubeRenderTargetObjectTypeInfo,
    ij::GetArrayRenderTargetObjectTypeInfo,  ij::GetCubeArrayRenderTargetObjectTypeInfo,
    ij::GetSurfaceRenderTargetObjectTypeInfo, ij::GetDefaultColorRenderTargetObjectTypeInfo,
    ij::GetCurrentDepthRenderTargetObjectTypeInfo, ij::GetNoiseParameterObjectTypeInfo,
    ij::GetFontsetWriterParameterObjectTypeInfo, ij::GetStaticTextureObjectTypeInfo,
    ij::GetStaticForPymTextureObjectTypeInfo,  ij::GetVideoTextureObjectTypeInfo,
    ij::GetCombinedArrayTextureObjectTypeInfo, ij::GetGBuffersObjectTypeInfo,
    ij::GetOffScreenRenderingParamsObjectTypeInfo, ij::GetFullSpecForwardRenderingParamsObjectTypeInfo,
    ij::GetFontParameterObjectTypeInfo,        ij::GetPostEffectShaderObjectTypeInfo,
    ij::GetPostEffect3ShaderObjectTypeInfo,    ij::GetCurrentColorRenderTargetObjectTypeInfo,
    ij::GetDefaultDepthRenderTargetObjectTypeInfo,
};

/// The device world, a renderer and a system with the render types registered.
struct Objects {
    Objects() {
        if (fuzz_device::TheWorld().device == nullptr) return;
        renderer.SetRenderSize(64, 32);
        ij::SetCurrentRenderer(&renderer);
        quon::SQuonSystemSetup setup;
        setup.mainAllocator = fuzz_device::TheWorld().services->GetAllocator();
        setup.secondAllocator = setup.mainAllocator;
        setup.objectCapacity = 64;
        system = std::make_unique<quon::CQuonSystem>(setup);
        if (!system->BeginTypeRegistration(64)) return;
        static quon::CNullTypeInfo<quon::kRootTypeHash> root("TypeInfo", "");
        static quon::CNullTypeInfo<quon::kObjectTypeHash, quon::kRootTypeHash> object("Object", "");
        static quon::CNullTypeInfo<ij::kRenderFolderHash, quon::kObjectTypeHash> render("Render", "");
        static quon::CNullTypeInfo<ij::kRenderStateFolderHash, ij::kRenderFolderHash> state("State", "");
        static quon::CNullTypeInfo<ij::kRenderTextureFolderHash, ij::kRenderFolderHash> texture("Texture", "");
        static quon::CNullTypeInfo<ij::kRenderTargetFolderHash, ij::kRenderTextureFolderHash> target("RenderTarget", "");
        for (quon::ITypeInfo* t : std::initializer_list<quon::ITypeInfo*>{&root, &object, &render, &state, &texture, &target}) {
            quon::RegisterTypeInfo(system.get(), t->GetHash(), t);
        }
        for (Getter get : kTypes) quon::RegisterTypeInfo(system.get(), get()->GetHash(), get());
        ready = system->CloseTypeRegistration();
    }
    ~Objects() {
        if (system != nullptr) system->Shutdown();
        ij::SetCurrentRenderer(nullptr);
    }
    ij::CVantorRenderer renderer;
    std::unique_ptr<quon::CQuonSystem> system;
    bool ready = false;
};

Objects& TheObjects() {
    static Objects objects;
    return objects;
}

std::vector<uint8_t> Seed(uint8_t type, std::vector<std::vector<uint8_t>> values) {
    std::vector<uint8_t> out = {type, static_cast<uint8_t>(values.size())};
    for (const auto& v : values) out.insert(out.end(), v.begin(), v.end());
    return out;
}

} // namespace render_object_fuzz

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    using render_object_fuzz::Seed;
    seeds->push_back(Seed(0, {{2, 0, 4, 0, 0, 0x80, 0xBF}}));            // Rasterizer, DepthBias -1
    seeds->push_back(Seed(4, {{5, 0, 4, 0, 0, 0xC0, 0x3F}}));            // Material, AlphaThreshold 1.5
    seeds->push_back(Seed(7, {{0, 0, 4, 8, 0, 0, 0}, {3, 0, 1, 2}}));    // Plane texture 8 wide, 2 mips
    seeds->push_back(Seed(10, {{0, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF}}));     // a relative render target
    seeds->push_back(Seed(12, {{2, 0, 4, 3, 0, 0, 0}, {18, 0, 1, 1}}));  // an Array with whole targets
    seeds->push_back(Seed(20, {{15, 0, 4, 1, 0, 0, 0}}));                // StaticForPym naming an image
    seeds->push_back(Seed(22, {{0, 0, 4, 1, 0, 0, 0}, {1, 0, 4, 1, 0, 2, 0}}));  // CombinedArray rows
    seeds->push_back(Seed(25, {{0, 0, 8, 100, 0, 0, 0, 40, 0, 0, 0}}));       // a forward set of 100 x 40
    seeds->push_back(Seed(23, {{0, 0, 8, 1, 0, 0, 0, 0, 0, 0, 0}}));          // G-buffers with an empty entry
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace render_object_fuzz;
    Objects& objects = TheObjects();
    if (!objects.ready || size < 2) return 0;
    const size_t typeIndex = data[0] % std::size(kTypes);
    quon::IObjectTypeInfo* type = kTypes[typeIndex]();
    const bool textureLike = (typeIndex >= 7 && typeIndex < 17) || typeIndex >= 29;  // the ITextureObject instances
    std::vector<quon::PropertyValue> values;
    std::vector<std::vector<uint8_t>> storage;
    size_t at = 2;
    for (uint32_t i = 0; i < data[1] && at + 3 <= size; ++i) {
        quon::PropertyDescriptor descriptor;
        const bool known = type->GetDescriptors(&descriptor, 1, data[at] % 24) == 1;
        const uint8_t mutation = data[at + 1];
        const size_t bytes = std::min<size_t>(data[at + 2], size - at - 3);
        storage.emplace_back(data + at + 3, data + at + 3 + bytes);
        at += 3 + bytes;
        quon::PropertyValue value;
        value.nameHash = known ? descriptor.nameHash : quon::TypePathHash("Width");
        uint32_t typeCode = known ? descriptor.typeCode & 0x0FFFFFFFu : 0x4000001u;
        if ((mutation & 1) != 0) typeCode ^= static_cast<uint32_t>(mutation) << 23;  // another element type
        // The count never claims more bytes than the value holds.
        const uint32_t elementSize = std::max<uint32_t>(1, quon::GetPropertyElementSize(typeCode));
        const uint32_t count = static_cast<uint32_t>(storage.back().size() / elementSize);
        value.typeCode = (typeCode & 0x0F000000u) | (count & 0xFFFFFFu);
        value.data = storage.back().data();
        values.push_back(value);
    }
    const quon::PropertyValueList list{static_cast<uint32_t>(values.size()), values.data()};
    if (quon::CObjectRecord* record = objects.system->CreateObject(nullptr, type, &list, 0)) {
        if (record->instance != nullptr && textureLike && (data[0] & 0x80) != 0) {
            auto* target = static_cast<ij::ITextureObject*>(record->instance);
            target->GetTargetForScale(nullptr, &objects.renderer, 0, 0.5f);
        }
        record->Release(nullptr, objects.system.get());
    }
    objects.renderer.GetDeferredReleaseList().ProcessStep(true);
    fuzz_device::Settle();

    // The rest as an image record over pixels from the input.
    if (size - at >= sizeof(ij::SImageRecord)) {
        ij::SImageRecord image;
        std::memcpy(&image, data + at, sizeof image);
        const size_t pixelBytes = size - at - sizeof image;
        std::vector<uint8_t> pixels(data + at + sizeof image, data + size);
        // The record's pixels hold what the input has; a claim of more is kept from the copy.
        if (static_cast<uint64_t>(image.width) * 4 * image.height <= pixelBytes) {
            image.pixels = pixels.data();
            std::vector<uint8_t> memory(4096);
            ij::CopyImageRows(&image, memory.data(), memory.size(), 64, image.format);
        }
    }
    return 0;
}
