#pragma once
// Test support for shader objects: a device on the null backend, packages written by the
// data builder and loaded with their programs, and shaders laid out in one allocation the
// way the shader makers lay them out (object, own table, stage-binding arrays, techniques).

#include "engine/file/stream/input_stream_memory.h"
#include "engine/gfx/device/command/graphics_command.h"
#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/shader_context.h"
#include "engine/gfx/shader/shader_package.h"
#include "tests/engine/gfx/device/device_fixture.h"
#include "tests/support/system_heap.h"
#include "tools/gfx/program_blob_writer.h"
#include "tools/gfx/shader_package_writer.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace test {

class ShaderTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ASSERT_TRUE(Make());
    }
    void TearDown() override {
        for (jxgl::CShader* s : shaders) s->Release();
        for (jxgl::CShaderPackage* p : packages) p->Release();
        EXPECT_EQ(heap.liveBlocks, 0) << "every shader, binding, table and context gave its memory back";
        DeviceTest::TearDown();
    }

    /// The package of `desc`, loaded with its programs made on the device (null: refused).
    jxgl::CShaderPackage* Load(const tools::ShaderPackageDesc& desc, bool withPrograms = true) {
        const std::vector<uint8_t> file = tools::WriteShaderPackage(desc, tools::ShaderPackageLayout::V3000);
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
        jxgl::CShaderPackage* p = withPrograms ? jxgl::CShaderPackage::LoadAndCreatePrograms(device, stream, &heap, &heap)
                                               : jxgl::CShaderPackage::Load(stream, &heap);
        if (p != nullptr) packages.push_back(p);
        return p;
    }

    /// A shader of class T over `package` in one allocation; null when Initialize fails (the
    /// shader is then released). The test releases it at the end.
    template <class T = jxgl::CShader>
    T* MakeShader(jxgl::CShaderPackage* package, const jxgl::ParameterDescriptor* own = nullptr,
                  std::vector<jxgl::CShaderParameterTable*> extras = {}) {
        uint32_t rows = 0;
        for (const jxgl::ParameterDescriptor* d = own; d != nullptr && rows == 0; d = d->parent) {
            rows = d->inheritedCount + d->ownCount;
        }
        uint32_t programs = 0;
        for (uint32_t s = 0; s < 6; ++s) programs += package != nullptr ? package->ProgramCount(s) : 0;
        const uint32_t techniqueBytes =
            package != nullptr ? 2 * package->Word(jxgl::shader_package_word::kTechniqueBlockSize) : 0;
        const uint64_t objectBytes = (sizeof(T) + 15) & ~uint64_t{15};
        const uint64_t tableBytes = own != nullptr ? jxgl::CShaderParameterTable::SizeFor(rows) : 0;
        auto* block = static_cast<uint8_t*>(
            heap.AllocateZeroed(objectBytes + tableBytes + 8 * programs + techniqueBytes, jxgl::SAllocTag{6}));
        T* shader = new (block) T();
        uint8_t* at = block + objectBytes;
        void* table = own != nullptr ? at : nullptr;
        at += tableBytes;
        jxgl::CShaderStageBinding** arrays[6] = {};
        for (uint32_t s = 0; s < 6; ++s) {
            const uint32_t n = package != nullptr ? package->ProgramCount(s) : 0;
            arrays[s] = n != 0 ? reinterpret_cast<jxgl::CShaderStageBinding**>(at) : nullptr;
            at += 8 * n;
        }
        const bool ok = shader->Initialize(device, &heap, package, table, own, static_cast<uint32_t>(extras.size()),
                                           extras.data(), arrays, techniqueBytes != 0 ? at : nullptr, nullptr);
        if (!ok) {
            shader->Release();
            return nullptr;
        }
        shaders.push_back(shader);
        return shader;
    }

    /// The words recorded since `from`.
    std::vector<uint32_t> Since(const uint32_t* from) const { return std::vector<uint32_t>(from, device->WriteCursor()); }
    /// The commands recorded since `from` with opcode `opcode`, each as its words.
    std::vector<std::vector<uint32_t>> Commands(const uint32_t* from, uint32_t opcode) const {
        std::vector<std::vector<uint32_t>> found;
        const uint32_t* end = device->WriteCursor();
        for (const uint32_t* w = from; w < end;) {
            const uint32_t n = jxgl::CommandWordCount(w, static_cast<size_t>(end - w));
            if (n == 0) break;
            if (jxgl::CommandOpcode(w[0]) == opcode) found.emplace_back(w, w + n);
            w += n;
        }
        return found;
    }

    SystemHeap heap;
    std::vector<jxgl::CShader*> shaders;
    std::vector<jxgl::CShaderPackage*> packages;
};

} // namespace test
