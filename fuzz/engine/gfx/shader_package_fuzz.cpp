// Fuzz target of the shader package reader: arbitrary bytes loaded as a package (with its
// programs made on the null device when the mode byte says so), then every lookup a shader
// makes on a package: the six key matches with requests taken from the input, every
// variant record with its binding list and names, the programs of each record, and every
// feature record with an option lookup. Any input is refused or loaded without a read or
// write outside its buffers, and everything loaded is released again.
//
// With its programs made, the package then becomes a shader through the class maker, which
// takes the key requests, the technique, a texture-stage description from the input, and
// runs a draw's worth of pass operations; the shader and its context are given back too.
//
// Input: u8 mode (bit 0: create the programs), then the package file.

#include "engine/file/stream/input_stream_memory.h"
#include "engine/gfx/resource/program/shader_program.h"
#include "engine/gfx/shader/classes/shader_classes.h"
#include "engine/gfx/shader/classes/shader_instance.h"
#include "engine/gfx/shader/shader_package.h"
#include "engine/gfx/shader/shader_texture_set.h"
#include "fuzz/engine/gfx/fuzz_device.h"
#include "tests/support/system_heap.h"
#include "tools/gfx/program_blob_writer.h"
#include "tools/gfx/shader_package_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace shader_package_fuzz {

std::vector<uint8_t> Input(uint8_t mode, const std::vector<uint8_t>& file) {
    std::vector<uint8_t> out = {mode};
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

/// A request of type T from the input's first bytes.
template <class T>
T Request(const uint8_t* data, size_t size) {
    T value{};
    std::memcpy(&value, data, size < sizeof(T) ? size : sizeof(T));
    return value;
}

void Touch(const char* text) {
    volatile size_t sink = std::strlen(text);
    (void)sink;
}

void LookUpEverything(jxgl::CShaderPackage* package, jxgl::CGraphicsDevice* device, const uint8_t* data,
                      size_t size) {
    bool exact = false;
    const int32_t p1 = package->MatchKey1(Request<jxgl::SShaderKey1>(data, size), &exact);
    const int32_t p2 = package->MatchKey2(Request<uint32_t>(data, size), &exact);
    const int32_t p3 = package->MatchKey3(Request<jxgl::SShaderKey3>(data, size), &exact);
    const int32_t p4 = package->MatchKey4(Request<jxgl::SShaderKey4>(data, size), &exact);
    const int32_t p5 = package->MatchKey5(Request<jxgl::SShaderKey5>(data, size), &exact);
    const int32_t p6 = package->MatchKey6(Request<jxgl::SShaderKey6>(data, size), &exact);
    auto at = [](int32_t p) { return p < 0 ? 0u : static_cast<uint32_t>(p); };
    const jxgl::SShaderVariantRecord* chosen = package->FindVariantRecord(at(p1), at(p2), at(p3), at(p4), at(p5),
                                                                          at(p6), 0);
    if (chosen != nullptr) {
        volatile int16_t sink = chosen[package->Word(jxgl::shader_package_word::kPassCount) - 1].pixel;
        (void)sink;
    }
    if (package->TechniqueBlock(0) != nullptr && package->Word(jxgl::shader_package_word::kTechniqueBlockSize) != 0) {
        volatile uint8_t sink = package->TechniqueBlock(0)[0];
        (void)sink;
    }
    Touch(package->Name());
    const jxgl::SShaderVariantRecord* records = package->FindVariantRecord(0, 0, 0, 0, 0, 0, 0);
    for (uint32_t i = 0; records != nullptr && i < package->VariantCount() && i < 4096; ++i) {
        const jxgl::SShaderVariantRecord& r = records[i];
        if (const jxgl::SShaderBindingList* list = package->BindingList(r.bindingList)) {
            for (uint32_t e = 0; e < list->count; ++e) Touch(package->Text(list->Entries()[e].name));
        }
        const int16_t indices[6] = {r.vertex, r.pixel, r.hull, r.domain, r.geometry, r.compute};
        jxgl::CShaderProgram* programs[6] = {
            package->GetVertexProgram(device, static_cast<uint16_t>(indices[0])),
            package->GetPixelProgram(device, static_cast<uint16_t>(indices[1])),
            package->GetHullProgram(device, static_cast<uint16_t>(indices[2])),
            package->GetDomainProgram(device, static_cast<uint16_t>(indices[3])),
            package->GetGeometryProgram(device, static_cast<uint16_t>(indices[4])),
            package->GetComputeProgram(device, static_cast<uint16_t>(indices[5])),
        };
        for (jxgl::CShaderProgram* program : programs) {
            if (program != nullptr) program->Release();
        }
    }
    for (uint32_t i = 0; const jxgl::SShaderFeatureRecord* feature = package->FeatureRecord(i); ++i) {
        Touch(feature->Name());
        jxgl::FindShaderOption(feature, "Count");
    }
}

/// A shader over the package driven the way draw code drives one.
void DrawWithShader(jxgl::CShaderPackage* package, jxgl::CGraphicsDevice* device, jxgl::IMemoryAllocator* heap,
                    const uint8_t* data, size_t size) {
    package->IncrementRefCount();  // the maker's
    jxgl::CStandardShader* shader =
        jxgl::CreateShaderInstance<jxgl::CStandardShader>(device, package, 0, nullptr, heap, true, false, nullptr);
    if (shader == nullptr) return;
    shader->SelectKey1(Request<jxgl::SShaderKey1>(data, size));
    shader->SelectKey2(Request<uint32_t>(data, size));
    shader->SelectKey3(Request<jxgl::SShaderKey3>(data, size));
    shader->SelectKey4(Request<jxgl::SShaderKey4>(data, size));
    shader->SelectKey5(Request<jxgl::SShaderKey5>(data, size));
    shader->SelectKey6(Request<jxgl::SShaderKey6>(data, size));
    shader->SelectTechnique(size > 0 ? data[0] % 4 : 0);
    jxgl::STextureSlot texture;
    jxgl::CShaderTextureSet* set = jxgl::CShaderTextureSet::Create({&texture, &texture});
    const uint8_t* tail = size > 8 ? data + 8 : data;
    const jxgl::STextureStageDesc stages = Request<jxgl::STextureStageDesc>(tail, size > 8 ? size - 8 : size);
    shader->BindParamsAndResource(&stages, set, size > 1 ? data[1] : 0);
    set->Release();
    if (shader->Apply()) {
        shader->CommitParameters();
        shader->EndPass();
        if (shader->GetPassCount() > 1 && shader->BeginPass(1)) shader->CommitParameters();
        shader->EndPass();
    }
    shader->ReleaseBindings();
    shader->Release();
}

} // namespace shader_package_fuzz

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    using namespace shader_package_fuzz;
    using platform::gpu::ShaderStage;
    tools::ShaderPackageDesc d;
    d.tableName = "Seed";
    d.passCount = 2;
    d.keyEntries[0] = {tools::ShaderKeyEntry({0x3, 1, 0, 0, 0, 0, 5}, 48)};
    d.keyEntries[1] = {tools::ShaderKeyEntry({0x10}, 4), tools::ShaderKeyEntry({0x20}, 4)};
    d.keyEntries[2] = {tools::ShaderKeyEntry({0x4, 1, 1, 1}, 16)};
    d.keyEntries[3] = {tools::ShaderKeyEntry({1, 2}, 8)};
    d.keyEntries[4] = {tools::ShaderKeyEntry({0x41, 3, 0x10000, 0x00020001}, 40)};
    d.keyEntries[5] = {tools::ShaderKeyEntry({0x00636261}, 4)};
    d.techniqueBlockSize = 8;
    d.techniqueBlocks = {std::vector<uint8_t>(8, 1)};
    d.programs[0] = {tools::SampleProgramBlob(ShaderStage::Vertex)};
    d.programs[1] = {tools::SampleProgramBlob(ShaderStage::Pixel)};
    d.bindingLists = {{.extraSlots = 1, .entries = {{1, -1, 0, 0, "gDiffuse"}, {2, 3, 1, 1, "gNormal"}}}};
    d.variants = {{.vertex = 0, .pixel = 0}, {.vertex = 0, .pixel = 0}, {.vertex = 0}, {.pixel = 0}};
    d.features = {{.name = "Skin", .flags = 2, .options = {{"Count", 4}}}};
    for (auto layout : {tools::ShaderPackageLayout::V3000, tools::ShaderPackageLayout::V2000,
                        tools::ShaderPackageLayout::V1000, tools::ShaderPackageLayout::Legacy}) {
        seeds->push_back(Input(0, tools::WriteShaderPackage(d, layout)));
    }
    seeds->push_back(Input(1, tools::WriteShaderPackage(d, tools::ShaderPackageLayout::V3000)));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace shader_package_fuzz;
    jxgl::CGraphicsDevice* device = fuzz_device::TheWorld().device;
    if (device == nullptr || size < 1) return 0;
    const bool programs = (data[0] & 1) != 0;
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, data + 1, 0, size - 1);
    test::SystemHeap heap;
    test::SystemHeap code;
    jxgl::CShaderPackage* package = programs ? jxgl::CShaderPackage::LoadAndCreatePrograms(device, stream, &heap, &code)
                                             : jxgl::CShaderPackage::Load(stream, &heap);
    if (package != nullptr) {
        LookUpEverything(package, device, data + 1, size - 1);
        if (programs) DrawWithShader(package, device, &heap, data + 1, size - 1);
        package->Release();
    }
    fuzz_device::Settle();
    if (heap.liveBlocks != 0 || code.liveBlocks != 0) __builtin_trap();
    return 0;
}
