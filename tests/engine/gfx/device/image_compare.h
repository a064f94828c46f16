#pragma once
// Test support: images read back from a GPU target, compared with an image the test
// computes, both written as PNG files beside the test log when they differ.
//
//   test::Image actual = test::ReadBack(device, texture);
//   EXPECT_TRUE(test::Compare(actual, expected, 2, "triangle")) << ...;

#include "platform/gpu/gpu_device.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace test {

/// An 8-bit RGBA image, rows from the top.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
    uint8_t* At(uint32_t x, uint32_t y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* At(uint32_t x, uint32_t y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    /// FNV-1a over the pixels: the checksum reports quote.
    uint64_t Checksum() const {
        uint64_t h = 1469598103934665603ull;
        for (uint8_t b : rgba) h = (h ^ b) * 1099511628211ull;
        return h;
    }
};

inline Image SolidImage(uint32_t width, uint32_t height, const uint8_t rgba[4]) {
    Image image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
    for (size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = rgba[i % 4];
    return image;
}

/// Copies subresource 0 of a B8G8R8A8 (or R8G8B8A8) 2D texture into a staging texture on the
/// immediate context and reads it; an empty image when that fails.
inline Image ReadBack(platform::gpu::IGpuDevice* gpu, platform::gpu::GpuTexture* texture) {
    using namespace platform::gpu;
    TextureDesc desc = texture->Desc();
    const bool bgra = desc.format == kFormatB8G8R8A8Typeless || desc.format == kFormatB8G8R8A8Unorm ||
                      desc.format == kFormatB8G8R8A8UnormSrgb;
    desc.usage = Usage::Staging;
    desc.bindFlags = 0;
    desc.cpuAccessFlags = kCpuAccessRead;
    GpuTexture* staging = nullptr;
    if (platform::FAILED(gpu->CreateTexture(desc, nullptr, &staging))) return {};
    IGpuContext* immediate = nullptr;
    gpu->GetImmediateContext(&immediate);
    immediate->CopyResource(staging, texture);
    MappedSubresource mapped;
    Image image;
    if (platform::SUCCEEDED(immediate->Map(staging, 0, MapType::Read, 0, &mapped))) {
        image.width = desc.width;
        image.height = desc.height;
        image.rgba.resize(static_cast<size_t>(desc.width) * desc.height * 4);
        for (uint32_t y = 0; y < desc.height; ++y) {
            const auto* row = static_cast<const uint8_t*>(mapped.data) + static_cast<size_t>(y) * mapped.rowPitch;
            for (uint32_t x = 0; x < desc.width; ++x) {
                uint8_t* out = image.At(x, y);
                out[0] = row[x * 4 + (bgra ? 2 : 0)];
                out[1] = row[x * 4 + 1];
                out[2] = row[x * 4 + (bgra ? 0 : 2)];
                out[3] = row[x * 4 + 3];
            }
        }
        immediate->Unmap(staging, 0);
    }
    immediate->Release();
    staging->Release();
    return image;
}

/// Writes an image as a PNG file (8-bit RGBA, no interlace).
inline bool WritePng(const Image& image, const std::string& path) {
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < image.height; ++y) {
        raw.push_back(0);  // no filter
        raw.insert(raw.end(), image.At(0, y), image.At(0, y) + image.width * 4);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) return false;
    packed.resize(packedSize);
    std::ofstream out(path, std::ios::binary);
    const auto be32 = [&](uint32_t v) {
        const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
        out.write(b, 4);
    };
    const auto chunk = [&](const char* tag, const std::vector<uint8_t>& data) {
        be32(static_cast<uint32_t>(data.size()));
        out.write(tag, 4);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(tag), 4);
        crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
        be32(static_cast<uint32_t>(crc));
    };
    out.write("\x89PNG\r\n\x1a\n", 8);
    std::vector<uint8_t> header(13);
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<uint8_t>(image.width >> (24 - 8 * i));
        header[4 + i] = static_cast<uint8_t>(image.height >> (24 - 8 * i));
    }
    header[8] = 8;  // bit depth
    header[9] = 6;  // RGBA
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return static_cast<bool>(out);
}

/// Whether every pixel not masked out is within `tolerance` per channel; on a difference
/// both images are written as "<name>_actual.png" and "<name>_expected.png" in the working
/// folder (beside the test log) and the first difference is reported.
inline ::testing::AssertionResult Compare(const Image& actual, const Image& expected, int tolerance, const std::string& name,
                                          const std::vector<uint8_t>* ignore = nullptr) {
    if (actual.width != expected.width || actual.height != expected.height) {
        return ::testing::AssertionFailure() << name << ": read back " << actual.width << "x" << actual.height
                                             << ", expected " << expected.width << "x" << expected.height;
    }
    for (uint32_t y = 0; y < actual.height; ++y) {
        for (uint32_t x = 0; x < actual.width; ++x) {
            if (ignore != nullptr && (*ignore)[static_cast<size_t>(y) * actual.width + x] != 0) continue;
            for (int c = 0; c < 4; ++c) {
                const int a = actual.At(x, y)[c], e = expected.At(x, y)[c];
                if (a - e > tolerance || e - a > tolerance) {
                    WritePng(actual, name + "_actual.png");
                    WritePng(expected, name + "_expected.png");
                    return ::testing::AssertionFailure()
                           << name << ": pixel (" << x << ", " << y << ") channel " << c << " is " << a << ", expected " << e
                           << "; wrote " << name << "_actual.png and " << name << "_expected.png";
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace test
