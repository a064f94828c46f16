#pragma once
// Test support: a standalone graphics context made by the device and pointed at the null
// GPU's immediate context (whose state persists between calls), with the device's built-in
// screen programs and declaration bound, and what it sent read back from the call log.

#include "engine/gfx/device/context/graphics_context.h"
#include "engine/gfx/resource/program/shader_program.h"
#include "tests/engine/gfx/device/device_fixture.h"

#include <string>
#include <vector>

namespace test {

class ContextTest : public DeviceTest {
protected:
    /// Sets up the device and a context with `batchVertices` batch vertices.
    void MakeContext(uint32_t batchVertices) {
        ASSERT_TRUE(Make());
        jxgl::ContextConfig config;
        jxgl::ContextResourceConfig resources = device->CreateParams().runtime.resources;
        resources.batchVertexCapacity = batchVertices;
        resources.timestampQueriesPerFrame = 0;
        context = device->CreateGraphicsContext(config, resources, true);
        ASSERT_NE(context, nullptr);
        platform::gpu::IGpuContext* immediate = nullptr;
        LastNullGpu()->GetImmediateContext(&immediate);
        context->AttachGpuContext(immediate, LastNullGpu());
        immediate->Release();
        context->SetVertexShader(device->BuiltinVertexShader());
        context->SetPixelShader(device->BuiltinPixelShader(0));
        context->SetVertexDeclaration(device->BuiltinDeclaration());
        Sent();
    }
    void TearDown() override {
        if (context != nullptr) context->Release();
        DeviceTest::TearDown();
    }
    /// What the context sent since the last call.
    std::vector<std::string> Sent() {
        std::vector<std::string> log = LastNullGpu()->CallLog();
        LastNullGpu()->ClearCallLog();
        return log;
    }
    /// Lines of `log` that start with `prefix`.
    static std::vector<std::string> Lines(const std::vector<std::string>& log, const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& line : log) {
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        }
        return out;
    }
    jxgl::CGraphicsContext* context = nullptr;
};

} // namespace test
