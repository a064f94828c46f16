// First pixels of the OpenGL backend under the graphics device, headless on EGL: a clear
// fills every pixel, a triangle recorded, handed to the dispatcher and replayed matches an
// image computed from pixel-centre edge functions, a textured quad samples its texels
// nearest, and the final blit draws the off-screen target through the gamma program. Each
// reads the image back; a difference writes both images as PNG beside the test log. Where
// no EGL device exists the tests skip with the reason.

#include "engine/file/stream/input_stream_memory.h"
#include "engine/gfx/device/context/graphics_context.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/resource/program/builtin_programs.h"
#include "engine/gfx/resource/program/shader_program.h"
#include "platform/gpu/gl_gpu_device.h"
#include "tests/engine/gfx/device/backend_fixture.h"
#include "tests/engine/gfx/device/image_compare.h"
#include "tools/gfx/program_blob_writer.h"
#include "tools/gfx/texture_container_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gl_pixels_test {

namespace {

constexpr uint32_t kSize = 64;

class GlPixelsTest : public test::DeviceTest {
protected:
    void SetUp() override {
        test::DeviceTest::SetUp();
        std::string why;
        if (!platform::gpu::GlHeadlessAvailable(&why)) GTEST_SKIP() << "no headless GL 4.5 context: " << why;
    }
    /// A device on the GL backend with a kSize x kSize back buffer.
    bool MakeGl(bool offscreen = false) {
        jxgl::DeviceCreateParams params = test::SmallDeviceParams();
        params.gpuFactory = test::GlGpuFactory;
        params.runtime.alwaysOffscreen = offscreen ? 1 : 0;
        device = jxgl::CreateGraphicsDevice(&params, nullptr);
        if (device == nullptr) return false;
        jxgl::DisplayParams display;
        display.width = display.height = display.depthWidth = display.depthHeight = kSize;
        display.bufferCount = 1;
        return device->Setup(display, nullptr);
    }
    /// The back buffer as it is after the last present.
    test::Image BackBuffer() { return test::ReadBack(device->GpuDevice(), device->BackBufferTarget()->texture); }
    /// Records the built-in programs with the pixel-to-clip constant of the back buffer.
    void RecordScreenPrograms(uint32_t pixelProgram) {
        device->SetCullModeState(1);
        device->SetDepthEnableState(false);
        device->RecordShader(jxgl::EShaderStage::Vertex, device->BuiltinVertexShader());
        device->RecordShader(jxgl::EShaderStage::Pixel, device->BuiltinPixelShader(pixelProgram));
        const float pixelToClip[4] = {2.0f / kSize, -2.0f / kSize, -1.0f, 1.0f};
        const float colourScale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        device->RecordWriteConstants(jxgl::EShaderStage::Vertex, device->BuiltinViewportHandle(), pixelToClip, 4);
        device->RecordWriteConstants(jxgl::EShaderStage::Vertex, device->BuiltinColorScaleHandle(), colourScale, 4);
        device->RecordVertexDeclaration(device->BuiltinDeclaration());
    }
    /// Draws batch vertices as a triangle list from a new vertex buffer (released after the frame).
    void RecordTriangles(const std::vector<jxgl::SBatchVertex>& vertices) {
        jxgl::CVertexBuffer* buffer = device->CreateVertexBuffer(
            vertices.data(), static_cast<uint32_t>(vertices.size() * sizeof(jxgl::SBatchVertex)), 0);
        ASSERT_NE(buffer, nullptr);
        device->RecordVertexBuffer(0, buffer, sizeof(jxgl::SBatchVertex), 0);
        device->RecordDraw(3, 0, static_cast<uint32_t>(vertices.size()));
        m_buffers.push_back(buffer);
    }
    void EndAndPresent() {
        device->EndFrame(0);
        device->Present(nullptr);
        for (jxgl::CVertexBuffer* b : m_buffers) b->Release();
        m_buffers.clear();
    }
    std::vector<jxgl::CVertexBuffer*> m_buffers;
};

constexpr uint32_t kClearWord = 0xFF336699u;
constexpr uint8_t kClearRgba[4] = {0x99, 0x66, 0x33, 0xFF};  // clear words are 0xAABBGGRR

TEST_F(GlPixelsTest, AClearFillsEveryPixelAndANeverDrawnTargetReadsBackAsZero) {
    ASSERT_TRUE(MakeGl());
    // A render target never drawn into reads back as zeros, not as old memory.
    platform::gpu::TextureDesc desc = device->BackBufferTarget()->texture->Desc();
    platform::gpu::GpuTexture* fresh = nullptr;
    ASSERT_EQ(device->GpuDevice()->CreateTexture(desc, nullptr, &fresh), platform::S_OK);
    const uint8_t zero[4] = {0, 0, 0, 0};
    EXPECT_TRUE(test::Compare(test::ReadBack(device->GpuDevice(), fresh), test::SolidImage(kSize, kSize, zero), 0, "gl_fresh_target"));
    fresh->Release();

    ASSERT_TRUE(device->BeginFrame(1, kClearWord, 1.0f, 0));
    EndAndPresent();
    const test::Image image = BackBuffer();
    EXPECT_TRUE(test::Compare(image, test::SolidImage(kSize, kSize, kClearRgba), 0, "gl_clear"));
    std::printf("clear image checksum %016llx\n", static_cast<unsigned long long>(image.Checksum()));
}

/// Twice the signed area of (a, b, p): positive on one side of a->b.
float Edge(float ax, float ay, float bx, float by, float px, float py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

TEST_F(GlPixelsTest, ARecordedTriangleIsReplayedAndCoversThePixelCentresInsideIt) {
    ASSERT_TRUE(MakeGl());
    const float v[3][2] = {{8, 6}, {58, 20}, {18, 57}};
    const uint32_t colourWord = 0xFF40C020u;  // R8G8B8A8 bytes: 0xAABBGGRR
    const uint8_t colourRgba[4] = {0x20, 0xC0, 0x40, 0xFF};
    ASSERT_TRUE(device->BeginFrame(1, kClearWord, 1.0f, 0));
    RecordScreenPrograms(0);
    std::vector<jxgl::SBatchVertex> vertices;
    for (const auto& p : v) vertices.push_back({p[0], p[1], 0.5f, colourWord, 0, 0});
    RecordTriangles(vertices);
    EndAndPresent();

    // Expected: inside at the pixel centre by all three edge functions; pixels within one
    // pixel of an edge are not compared.
    test::Image expected = test::SolidImage(kSize, kSize, kClearRgba);
    std::vector<uint8_t> band(kSize * kSize, 0);
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            bool inside = true;
            for (int e = 0; e < 3; ++e) {
                const float* a = v[e];
                const float* b = v[(e + 1) % 3];
                const float area = Edge(a[0], a[1], b[0], b[1], px, py);
                const float length = std::hypot(b[0] - a[0], b[1] - a[1]);
                if (std::fabs(area) / length < 1.0f) band[y * kSize + x] = 1;
                inside = inside && area > 0;
            }
            if (inside) std::copy(colourRgba, colourRgba + 4, expected.At(x, y));
        }
    }
    const test::Image image = BackBuffer();
    EXPECT_TRUE(test::Compare(image, expected, 0, "gl_triangle", &band));
    EXPECT_EQ(device->ReplayContext()->LastDrawCount(), 1);
    std::printf("triangle image checksum %016llx\n", static_cast<unsigned long long>(image.Checksum()));
}

TEST_F(GlPixelsTest, ATexturedQuadSamplesItsTexelsNearest) {
    ASSERT_TRUE(MakeGl());
    // A 4 x 4 texture of distinct colours, each texel covering 16 x 16 pixels.
    uint8_t texels[4 * 4 * 4];
    for (uint32_t i = 0; i < 16; ++i) {
        texels[i * 4 + 0] = static_cast<uint8_t>(i * 16);
        texels[i * 4 + 1] = static_cast<uint8_t>(255 - i * 12);
        texels[i * 4 + 2] = static_cast<uint8_t>((i * 53) & 0xFF);
        texels[i * 4 + 3] = 255;
    }
    platform::gpu::TextureDesc desc;
    desc.width = desc.height = 4;
    desc.format = platform::gpu::kFormatR8G8B8A8Unorm;
    desc.bindFlags = platform::gpu::kBindShaderResource;
    const platform::gpu::SubresourceData initial{texels, 16, 64};
    platform::gpu::GpuTexture* texture = nullptr;
    platform::gpu::GpuView* view = nullptr;
    ASSERT_EQ(device->GpuDevice()->CreateTexture(desc, &initial, &texture), platform::S_OK);
    ASSERT_EQ(device->GpuDevice()->CreateView(platform::gpu::ViewKind::ShaderResource, texture, nullptr, &view), platform::S_OK);
    jxgl::STextureSlot slot;
    slot.resource = texture;
    slot.view = view;
    slot.sampler.word0 = 0x0015;  // point filtering, clamped

    ASSERT_TRUE(device->BeginFrame(1, kClearWord, 1.0f, 0));
    RecordScreenPrograms(3);
    device->RecordBindTextureCommand(4, 0, &slot);
    const float s = static_cast<float>(kSize);
    const uint32_t white = 0xFFFFFFFFu;
    RecordTriangles({{0, 0, 0.5f, white, 0, 0}, {s, 0, 0.5f, white, 1, 0}, {s, s, 0.5f, white, 1, 1},
                     {0, 0, 0.5f, white, 0, 0}, {s, s, 0.5f, white, 1, 1}, {0, s, 0.5f, white, 0, 1}});
    EndAndPresent();

    test::Image expected = test::SolidImage(kSize, kSize, kClearRgba);
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) std::copy_n(texels + ((y / 16) * 4 + x / 16) * 4, 4, expected.At(x, y));
    }
    const test::Image image = BackBuffer();
    EXPECT_TRUE(test::Compare(image, expected, 2, "gl_textured_quad"));
    std::printf("textured quad image checksum %016llx\n", static_cast<unsigned long long>(image.Checksum()));
    view->Release();
    texture->Release();
}

/// The quad of pixels x0..x1, y0..y1 with texture coordinates 0..1, as two triangles.
std::vector<jxgl::SBatchVertex> Quad(float x0, float y0, float x1, float y1, uint32_t colour = 0xFFFFFFFFu) {
    return {{x0, y0, 0.5f, colour, 0, 0}, {x1, y0, 0.5f, colour, 1, 0}, {x1, y1, 0.5f, colour, 1, 1},
            {x0, y0, 0.5f, colour, 0, 0}, {x1, y1, 0.5f, colour, 1, 1}, {x0, y1, 0.5f, colour, 0, 1}};
}

/// An sRGB-encoded byte as a linear byte.
uint8_t SrgbToLinear(uint8_t v) {
    const double c = v / 255.0;
    const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    return static_cast<uint8_t>(std::lround(linear * 255.0));
}

/// A linear byte as an sRGB-encoded byte.
uint8_t LinearToSrgb(uint8_t v) {
    const double c = v / 255.0;
    const double encoded = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    return static_cast<uint8_t>(std::lround(encoded * 255.0));
}

// Four 4 x 4 textures from one builder-made container, each drawn over a 32 x 32 quarter of
// the back buffer: a block-compressed checker of red and blue, an alpha-only texture (read as
// (0, 0, 0, a)), a BGRX texture whose unused byte is 0 (read with alpha 1) and an RGBA
// texture read through its sRGB view (decoded to linear before it is written).
TEST_F(GlPixelsTest, ContainerTexturesReadTheirChannelsAsTheirFormatsDefine) {
    ASSERT_TRUE(MakeGl());
    tools::TextureContainerSpec spec;
    const auto entry = [](uint32_t format, std::vector<uint8_t> data, bool srgb = false) {
        tools::TextureEntrySpec e;
        e.format = format;
        e.log2Width = e.log2Height = 2;
        e.data = std::move(data);
        e.srgb = srgb;
        e.extended = srgb;  // the sRGB flag lives in the extended header
        return e;
    };
    // Block 0xF800 (red) / 0x001F (blue), indices alternating 0 1 0 1 / 1 0 1 0 by row.
    spec.entries.push_back(entry(6, {0x00, 0xF8, 0x1F, 0x00, 0x44, 0x11, 0x44, 0x11}));
    std::vector<uint8_t> alpha(16), bgrx(64), rgba(64);
    for (uint32_t i = 0; i < 16; ++i) {
        alpha[i] = static_cast<uint8_t>(i * 16 + 8);
        const uint8_t b = static_cast<uint8_t>(i * 10), g = static_cast<uint8_t>(100 + i), r = static_cast<uint8_t>(255 - i * 7);
        bgrx[i * 4 + 0] = b;
        bgrx[i * 4 + 1] = g;
        bgrx[i * 4 + 2] = r;
        bgrx[i * 4 + 3] = 0;
        rgba[i * 4 + 0] = static_cast<uint8_t>(i * 16);
        rgba[i * 4 + 1] = 200;
        rgba[i * 4 + 2] = 64;
        rgba[i * 4 + 3] = 255;
    }
    spec.entries.push_back(entry(15, alpha));
    spec.entries.push_back(entry(33, bgrx));
    spec.entries.push_back(entry(0, rgba, true));
    const std::vector<uint8_t> file = tools::WriteTextureContainer(spec);
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
    jxgl::CBindingTable* set = device->CreateTextureSetFromStream(&stream);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->count, 4u);

    ASSERT_TRUE(device->BeginFrame(1, kClearWord, 1.0f, 0));
    RecordScreenPrograms(3);
    for (uint32_t q = 0; q < 4; ++q) {
        ASSERT_NE(set->slots[q]->resource, nullptr) << q;
        set->slots[q]->sampler.word0 = 0x0015;  // point filtering, clamped
        device->RecordBindTextureCommand(4, 0, set->slots[q]);
        const float x = 32.0f * (q % 2), y = 32.0f * (q / 2);
        RecordTriangles(Quad(x, y, x + 32, y + 32));
    }
    EndAndPresent();

    test::Image expected = test::SolidImage(kSize, kSize, kClearRgba);
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            const uint32_t q = x / 32 + 2 * (y / 32), i = ((y % 32) / 8) * 4 + (x % 32) / 8;
            uint8_t* out = expected.At(x, y);
            const uint8_t red[4] = {255, 0, 0, 255}, blue[4] = {0, 0, 255, 255};
            switch (q) {
            case 0: std::copy_n(((i % 4) + (i / 4)) % 2 == 0 ? red : blue, 4, out); break;
            case 1: out[0] = out[1] = out[2] = 0; out[3] = alpha[i]; break;
            case 2: out[0] = bgrx[i * 4 + 2]; out[1] = bgrx[i * 4 + 1]; out[2] = bgrx[i * 4 + 0]; out[3] = 255; break;
            default:
                for (int c = 0; c < 3; ++c) out[c] = SrgbToLinear(rgba[i * 4 + c]);
                out[3] = 255;
                break;
            }
        }
    }
    EXPECT_TRUE(test::Compare(BackBuffer(), expected, 2, "gl_container_formats"));
    set->Release();
}

// A linear colour drawn into an sRGB target is stored encoded.
TEST_F(GlPixelsTest, AnSrgbTargetStoresTheEncodedColour) {
    ASSERT_TRUE(MakeGl());
    ASSERT_TRUE(device->ResizeBackBuffers(1));
    ASSERT_TRUE(device->BeginFrame(1, kClearWord, 1.0f, 0));
    RecordScreenPrograms(0);
    const uint8_t level = 0x37;
    RecordTriangles(Quad(0, 0, kSize, kSize, 0xFF000000u | level << 16 | level << 8 | level));
    EndAndPresent();
    const uint8_t encoded = LinearToSrgb(level);
    const uint8_t rgba[4] = {encoded, encoded, encoded, 255};
    EXPECT_GT(encoded, 120);
    EXPECT_TRUE(test::Compare(BackBuffer(), test::SolidImage(kSize, kSize, rgba), 2, "gl_srgb_target"));
}

// Built-in program 6 copies slice 0 of an array texture at the texture coordinate: a 4 x 4
// slice drawn over 32 x 32 pixels covers them texel by texel, 8 x 8 pixels each.
TEST_F(GlPixelsTest, TheArrayCopyProgramReadsAtTheTextureCoordinate) {
    ASSERT_TRUE(MakeGl());
    std::vector<uint8_t> texels(4 * 4 * 4 * 2);
    for (uint32_t i = 0; i < 32; ++i) {
        texels[i * 4 + 0] = static_cast<uint8_t>(i < 16 ? i * 16 : 7);
        texels[i * 4 + 1] = static_cast<uint8_t>(i < 16 ? 255 - i * 9 : 7);
        texels[i * 4 + 2] = static_cast<uint8_t>(i < 16 ? (i * 37) & 0xFF : 7);
        texels[i * 4 + 3] = 255;
    }
    platform::gpu::TextureDesc desc;
    desc.width = desc.height = 4;
    desc.arraySize = 2;
    desc.format = platform::gpu::kFormatR8G8B8A8Unorm;
    desc.bindFlags = platform::gpu::kBindShaderResource;
    const platform::gpu::SubresourceData initial[2] = {{texels.data(), 16, 64}, {texels.data() + 64, 16, 64}};
    platform::gpu::GpuTexture* texture = nullptr;
    platform::gpu::GpuView* view = nullptr;
    ASSERT_EQ(device->GpuDevice()->CreateTexture(desc, initial, &texture), platform::S_OK);
    ASSERT_EQ(device->GpuDevice()->CreateView(platform::gpu::ViewKind::ShaderResource, texture, nullptr, &view), platform::S_OK);
    jxgl::STextureSlot slot;
    slot.resource = texture;
    slot.view = view;
    slot.sampler.word0 = 0x0015;

    ASSERT_TRUE(device->BeginFrame(1, kClearWord, 1.0f, 0));
    RecordScreenPrograms(6);
    device->RecordBindTextureCommand(4, 0, &slot);
    RecordTriangles(Quad(16, 16, 48, 48));
    EndAndPresent();

    test::Image expected = test::SolidImage(kSize, kSize, kClearRgba);
    for (uint32_t y = 16; y < 48; ++y) {
        for (uint32_t x = 16; x < 48; ++x) std::copy_n(texels.data() + (((y - 16) / 8) * 4 + (x - 16) / 8) * 4, 4, expected.At(x, y));
    }
    EXPECT_TRUE(test::Compare(BackBuffer(), expected, 0, "gl_array_copy_program"));
    view->Release();
    texture->Release();
}

TEST_F(GlPixelsTest, TheFinalBlitDrawsTheOffscreenTargetThroughTheGammaCurve) {
    ASSERT_TRUE(MakeGl(true));
    ASSERT_NE(device->OffscreenTarget(), nullptr);
    constexpr float kGamma = 2.2f;
    device->SetGamma(kGamma);
    ASSERT_TRUE(device->BeginFrame(1, kClearWord, 1.0f, 0));
    EndAndPresent();

    uint8_t curved[4];
    for (int c = 0; c < 3; ++c) {
        curved[c] = static_cast<uint8_t>(std::lround(std::pow(kClearRgba[c] / 255.0, kGamma) * 255.0));
    }
    curved[3] = 0xFF;
    const test::Image image = BackBuffer();
    EXPECT_TRUE(test::Compare(image, test::SolidImage(kSize, kSize, curved), 2, "gl_gamma_blit"));
    std::printf("gamma blit image checksum %016llx\n", static_cast<unsigned long long>(image.Checksum()));
}

TEST_F(GlPixelsTest, TheDeviceIsMadeAndDestroyedSeveralTimesAndDrawsEachTime) {
    // Frames recorded, replayed and read back through a new GL device in each round; the
    // objects the device layer releases after the GPU device must not outlive its thread.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(MakeGl(round % 2 == 1));
        ASSERT_TRUE(device->BeginFrame(1, kClearWord, 1.0f, 0));
        EndAndPresent();
        EXPECT_TRUE(test::Compare(BackBuffer(), test::SolidImage(kSize, kSize, kClearRgba), 2, "gl_repeated_clear"));
        EXPECT_EQ(device->Release(), 0);
        device = nullptr;
    }
}

TEST_F(GlPixelsTest, TheBuiltinProgramsContainersAgreeWithWhatTheLinkedProgramsRead) {
    ASSERT_TRUE(MakeGl());
    platform::gpu::IGpuDevice* gpu = device->GpuDevice();
    std::vector<std::vector<uint8_t>> blobs{jxgl::BuiltinVertexProgramBlob()};
    for (uint32_t i = 0; i < jxgl::kBuiltinPixelProgramCount; ++i) blobs.push_back(jxgl::BuiltinPixelProgramBlob(i));
    for (size_t i = 0; i < blobs.size(); ++i) {
        if (blobs[i].empty()) continue;
        SCOPED_TRACE(i);
        platform::gpu::ShaderReflection written;
        ASSERT_TRUE(platform::gpu::ParseShaderBlob(blobs[i].data(), blobs[i].size(), &written, nullptr));
        platform::gpu::GpuShader* shader = nullptr;
        ASSERT_EQ(gpu->CreateShader(written.stage, blobs[i].data(), blobs[i].size(), &shader), platform::S_OK);
        ASSERT_NE(shader->LinkedReflection(), nullptr);
        const platform::gpu::ShaderReflection& linked = *shader->LinkedReflection();
        // Constant buffers: names, sizes, slots, variables with offsets and sizes.
        EXPECT_EQ(linked.constantBuffers, written.constantBuffers);
        // Textures at the slots the containers name (the compiled names are not the source's).
        for (const platform::gpu::ShaderBinding& b : written.bindings) {
            if (b.type != platform::gpu::kBindingTexture) continue;
            const bool found = std::any_of(linked.bindings.begin(), linked.bindings.end(), [&](const platform::gpu::ShaderBinding& l) {
                return l.type == platform::gpu::kBindingTexture && l.bindPoint == b.bindPoint;
            });
            EXPECT_TRUE(found) << b.name;
        }
        shader->Release();
    }
}

TEST_F(GlPixelsTest, AProgramsConstantsAreWhereTheCompiledProgramPutsThemNotWhereItsContainerSays) {
    ASSERT_TRUE(MakeGl());
    // The container places "tint" at byte 0 of a 16-byte buffer in slot 1; the program has
    // it after a vector, in a 32-byte buffer in slot 2.
    const std::vector<uint8_t> blob = tools::ProgramBlob(platform::gpu::ShaderStage::Pixel)
                                          .ConstantBuffer("Material", 16, 1)
                                          .Variable("tint", 0, 16)
                                          .Output("SV_Target", 0, 0)
                                          .Code(R"(#version 450
layout(binding = 58, std140) uniform Material { vec4 pad; vec4 tint; } material;
layout(location = 0) out vec4 colour;
void main() { colour = material.tint + material.pad; }
)")
                                          .Write();
    jxgl::CPixelProgram* program = device->CreatePixelShader(blob.data(), static_cast<uint32_t>(blob.size()));
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(program->reflection->constantBuffers.size(), 1u);
    const platform::gpu::ShaderConstantBuffer& buffer = program->reflection->constantBuffers[0];
    EXPECT_EQ(buffer.size, 32u);
    EXPECT_EQ(buffer.bindPoint, 2u);
    ASSERT_EQ(buffer.variables.size(), 2u);
    EXPECT_EQ(buffer.variables[1], (platform::gpu::ShaderVariable{"tint", 16, 16, 0, 2}));
    EXPECT_EQ(program->constantBuffers[0].slot, 2u);
    const uint32_t handle = program->FindConstant("tint");
    EXPECT_EQ(jxgl::ConstantHandleSlot(handle), 2u);
    EXPECT_EQ(jxgl::ConstantHandleOffset(handle), 16u);
    program->Release();
}

} // namespace

} // namespace gl_pixels_test
