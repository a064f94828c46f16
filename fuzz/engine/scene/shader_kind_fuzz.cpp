// Fuzz target of the 3D shader kind objects: a package image from the input loaded into the
// kind's package resource, a kind object of any of the 128 kinds created from values built of
// the input (the package hash, dependency names that resolve to an object, to nothing or to
// 0, with counts the value's bytes hold), set up until it is ready or has failed, drawn once
// when it made a shader, then destroyed. Any input is refused or made and given back without
// a read or write outside its buffers.
//
// Input: u8 kind index, u8 flags (bit 0: omit the package value; bit 1: name an unknown
// package; bit 2: no dependency value), u8 dependency count, one u8 per dependency (its name:
// 0 for 0, 1 the named object, else unknown), then the package file.

#include "engine/core/object/null_type_info.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_table.h"
#include "engine/core/system/quon_system.h"
#include "engine/file/stream/input_stream_memory.h"
#include "engine/gfx/graphics_device.h"
#include "engine/scene/shader_kinds/shader_kind_registry.h"
#include "engine/scene/shader_kinds/shader_kind_type_info.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_package.h"
#include "engine/render/vantor_renderer.h"
#include "engine/scene/resource/engine_resource_types.h"
#include "fuzz/engine/gfx/fuzz_device.h"
#include "tools/gfx/program_blob_writer.h"
#include "tools/gfx/shader_package_writer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace shader_kind_fuzz {

namespace ij = quon::impl_jxgl;

constexpr std::uint32_t kPackage = 0xA1, kNamed = 0xB0, kUnknown = 0x999;

/// The package resource type; the target hands the loaded data over itself.
class CPackageType final : public quon::IResourceTypeInfo {
public:
    std::uint32_t GetDescriptors(quon::PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
    const char** GetName(const char** out) override {
        *out = "G1SFile";
        return out;
    }
    std::uint32_t GetHash() override { return ij::ShaderPackageResourceTypeHash(); }
    std::uint32_t GetParentCount() override { return 1; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? quon::kRootTypeHash : 0; }
    void* Load(quon::SResourceLoadRequest*, jxgl::IInputStream*) override { return nullptr; }
    void Release(quon::SResourceLoadRequest*, void*) override {}
};

/// The device world, a renderer and a system with the kinds registered and one package entry.
struct Kinds {
    Kinds() {
        if (fuzz_device::TheWorld().device == nullptr) return;
        ij::SetCurrentRenderer(&renderer);
        quon::SQuonSystemSetup setup;
        setup.mainAllocator = fuzz_device::TheWorld().services->GetAllocator();
        setup.secondAllocator = setup.mainAllocator;
        setup.objectCapacity = 64;
        system = std::make_unique<quon::CQuonSystem>(setup);
        if (!system->BeginTypeRegistration(256)) return;
        static quon::CNullTypeInfo<quon::kRootTypeHash> root("TypeInfo", "");
        static CPackageType packageType;
        quon::RegisterTypeInfo(system.get(), root.GetHash(), &root);
        quon::RegisterTypeInfo(system.get(), packageType.GetHash(), &packageType);
        if (!ij::Register3DShaderKinds(system.get()) || !system->CloseTypeRegistration()) return;
        const quon::SResourceTableRecord records[] = {{kPackage, packageType.GetHash(), 0}};
        ready = system->GetResourceManager().BuildTable(system.get(), records, 1);
    }
    ~Kinds() {
        if (system != nullptr) system->Shutdown();
        ij::SetCurrentRenderer(nullptr);
    }
    ij::CVantorRenderer renderer;
    std::unique_ptr<quon::CQuonSystem> system;
    bool ready = false;
};

Kinds& TheKinds() {
    static Kinds kinds;
    return kinds;
}

/// The set-up, polled until it reports ready (bounded: a package that never loads stops it).
void SetUp(quon::CObjectRecord* record, quon::CQuonSystem* system) {
    for (int i = 0; i < 4 && !record->ProceedSetup(nullptr, system); ++i) {
    }
}

std::vector<std::uint8_t> Seed(std::uint8_t kind, std::uint8_t flags, std::vector<std::uint8_t> names) {
    std::vector<std::uint8_t> out = {kind, flags, static_cast<std::uint8_t>(names.size())};
    out.insert(out.end(), names.begin(), names.end());
    tools::ShaderPackageDesc d;
    d.name = "FuzzKind";
    d.programs[0] = {tools::SampleProgramBlob(platform::gpu::ShaderStage::Vertex)};
    d.programs[1] = {tools::SampleProgramBlob(platform::gpu::ShaderStage::Pixel)};
    d.bindingLists = {{}};
    d.variants = {{.vertex = 0, .pixel = 0}};
    d.techniqueBlockSize = 48;
    d.techniqueBlocks = {std::vector<std::uint8_t>(48, 1)};
    const std::vector<std::uint8_t> file = tools::WriteShaderPackage(d, tools::ShaderPackageLayout::V3000);
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

} // namespace shader_kind_fuzz

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    using shader_kind_fuzz::Seed;
    seeds->push_back(Seed(0, 0, {}));            // Standard
    seeds->push_back(Seed(32, 0, {1, 0, 2}));    // PhysicallyBasedTRCPMetal with dependencies
    seeds->push_back(Seed(126, 0, {1}));         // WriteDepth
    seeds->push_back(Seed(107, 4, {}));          // a shadow-map kind without dependency value
    seeds->push_back(Seed(8, 0, {}));            // CurvatureSkin
    seeds->push_back(Seed(54, 0, {}));           // BlurPane
    seeds->push_back(Seed(3, 2, {1, 1}));        // an unknown package
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace shader_kind_fuzz;
    Kinds& kinds = TheKinds();
    if (!kinds.ready || size < 3) return 0;
    quon::CQuonSystem* system = kinds.system.get();
    jxgl::CGraphicsDevice* device = fuzz_device::TheWorld().device;
    ij::C3DShaderKindTypeInfo* kind = ij::Get3DShaderKindTypeInfo(data[0] % 128);
    const std::uint8_t flags = data[1];
    std::size_t at = 3;
    std::vector<std::uint32_t> names;
    for (std::uint32_t i = 0; i < data[2] && at < size; ++i, ++at) {
        names.push_back(data[at] == 0 ? 0u : data[at] == 1 ? kNamed : kUnknown);
    }

    // The package from the rest of the input, when it loads.
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, data + at, 0, size - at);
    jxgl::IMemoryAllocator* heap = fuzz_device::TheWorld().services->GetAllocator();
    jxgl::CShaderPackage* package = jxgl::CShaderPackage::LoadAndCreatePrograms(device, stream, heap, heap);
    quon::SObjectReferenceRecord holder{static_cast<jxgl::CResource*>(package), 0};
    quon::CResourceHeader* entry = system->FindResourceByHash(kPackage);
    if (package != nullptr) {
        system->GetResourceManager().BeginLoad(entry);
        system->GetResourceManager().FinishLoad(entry, &holder, 1);
    }

    // A kind object the names may resolve to.
    const std::uint32_t packageHash = (flags & 2) != 0 ? kUnknown : kPackage;
    const quon::PropertyValue packageValue{0x5000001, 0x193025DFu, "G1SFileResourceHash", 0, &packageHash};
    const quon::PropertyValueList plain{1, &packageValue};
    quon::CObjectRecord* named = system->CreateObject(nullptr, ij::Get3DShaderKindTypeInfo(0), &plain, 0);
    quon::CObjectHandle handle;
    handle.target = named;
    const bool registered = named != nullptr && quon::RegisterObjectName(system, nullptr, kNamed, &handle);

    std::vector<quon::PropertyValue> values;
    if ((flags & 1) == 0) values.push_back(packageValue);
    if ((flags & 4) == 0) {
        values.push_back({0x5000000u | static_cast<std::uint32_t>(names.size()),
                          quon::TypePathHash("JXGL3DShaderRenderStateObjectHash"), "JXGL3DShaderRenderStateObjectHash", 0,
                          names.data()});
    }
    const quon::PropertyValueList list{static_cast<std::uint32_t>(values.size()), values.data()};
    if (quon::CObjectRecord* record = system->CreateObject(nullptr, kind, &list, 0)) {
        SetUp(record, system);
        auto* instance = static_cast<ij::C3DShaderRenderStateObject*>(record->instance);
        if (jxgl::CShader* shader = instance != nullptr ? instance->Shader() : nullptr) {
            if (shader->Apply()) shader->CommitParameters();
            shader->EndPass();
            shader->ReleaseBindings();
        }
        record->Release(nullptr, system);
    }
    if (registered) quon::UnregisterObjectName(system, nullptr, kNamed, &handle);
    if (named != nullptr) named->Release(nullptr, system);
    kinds.renderer.GetDeferredReleaseList().ProcessStep(true);
    if (package != nullptr) {
        system->GetResourceManager().FinishUnload(entry);
        package->Release();
    }
    fuzz_device::Settle();
    return 0;
}
