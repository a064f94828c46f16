// Texture containers written by the data builder and read back texel for texel: every
// version and kind, mip dropping, sampler words, extended headers, metadata chunks, the
// counted bytes, the combined array with its merged list chunk, and malformed containers
// that are refused with nothing left behind.

#include "engine/file/stream/input_stream_memory.h"
#include "engine/gfx/resource/base/format_tables.h"
#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/gfx/resource/creators/texture_container.h"
#include "tests/engine/gfx/device/device_fixture.h"
#include "tools/gfx/texture_container_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace texture_container_test {

using jxgl::E_MemoryCounter;
using tools::TextureContainerSpec;
using tools::TextureEntrySpec;

TextureEntrySpec Entry(uint32_t kind, uint32_t mips, uint32_t log2w, uint32_t log2h, uint32_t layers = 0) {
    TextureEntrySpec e;
    e.kind = kind;
    e.mips = mips;
    e.log2Width = log2w;
    e.log2Height = log2h;
    e.layers = layers;
    e.extended = layers != 0;
    return e;
}

class ContainerTest : public test::DeviceTest {
protected:
    void SetUp() override {
        test::DeviceTest::SetUp();
        ASSERT_TRUE(Make());
        staticBefore = device->MemoryCounter(E_MemoryCounter::S_Texture);
        liveBefore = test::LastNullGpu()->LiveObjects();
    }
    jxgl::CBindingTable* Load(const std::vector<uint8_t>& file, uint32_t skipMips = 0, uint32_t maxLog2 = 0x7FFFFFFF) {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
        return device->CreateTextureSetFromStream(&stream, skipMips, maxLog2);
    }
    void ExpectNothingLeft() const {
        EXPECT_EQ(device->MemoryCounter(E_MemoryCounter::S_Texture), staticBefore);
        EXPECT_EQ(test::LastNullGpu()->LiveObjects(), liveBefore);
    }
    /// Every kept mip and layer of `slot` equals the entry's data (mips from `dropped` on).
    static void ExpectTexels(const TextureEntrySpec& e, const jxgl::STextureSlot& slot, const char* what) {
        ASSERT_NE(slot.resource, nullptr) << what;
        const std::vector<uint8_t> data = tools::TextureEntryData(e);
        const uint32_t mips = slot.MipCount();
        const bool volume = e.kind == 2;
        const uint32_t layers = volume ? 1 : tools::TextureEntryLayers(e);
        for (uint32_t m = 0; m < mips; ++m) {
            for (uint32_t layer = 0; layer < layers; ++layer) {
                const uint32_t source = m + slot.droppedMips;
                uint32_t w, h, d;
                tools::TextureEntryMipSize(e, source, &w, &h, &d);
                const uint64_t bytes = tools::TextureEntryImageBytes(e, source, nullptr) * (volume ? d : 1);
                const uint64_t at = tools::TextureEntryImageOffset(e, source, layer);
                const std::vector<uint8_t>* got = platform::gpu::NullGpuDevice::Bytes(slot.resource, m + mips * layer);
                ASSERT_NE(got, nullptr) << what;
                ASSERT_EQ(got->size(), bytes) << what << " mip " << m << " layer " << layer;
                EXPECT_TRUE(std::equal(got->begin(), got->end(), data.begin() + static_cast<std::ptrdiff_t>(at)))
                    << what << " mip " << m << " layer " << layer;
            }
        }
    }
    int64_t staticBefore = 0;
    int32_t liveBefore = 0;
};

TEST_F(ContainerTest, EveryVersionReadsBackTexelForTexel) {
    const uint32_t versions[] = {0x30303230, 0x30303330, 0x30303430, 0x30303530, 0x30303630,
                                 0x30303631, 0x30303632, 0x30303633, 0x30303634};
    for (uint32_t version : versions) {
        TextureContainerSpec spec;
        spec.version = version;
        spec.platform = version >= 0x30303530 ? 10 : 0;
        spec.entries = {Entry(0, 3, 3, 2), Entry(0, 1, 2, 2)};
        spec.entries[1].format = 96;  // a block format: one 4 x 4 block
        spec.entries[1].seed = 9;
        jxgl::CBindingTable* set = Load(tools::WriteTextureContainer(spec));
        ASSERT_NE(set, nullptr) << std::hex << version;
        ASSERT_EQ(set->count, 2u);
        EXPECT_EQ(set->slots[0]->width, 8u);
        EXPECT_EQ(set->slots[0]->height, 4u);
        ExpectTexels(spec.entries[0], *set->slots[0], "plain");
        ExpectTexels(spec.entries[1], *set->slots[1], "block");
        EXPECT_GT(set->countedBytes, 0u);
        EXPECT_EQ(device->MemoryCounter(E_MemoryCounter::S_Texture) - staticBefore, static_cast<int64_t>(set->countedBytes));
        set->Release();
        ExpectNothingLeft();
    }
}

TEST_F(ContainerTest, EveryKindKeepsItsLayersInSubresourceOrder) {
    TextureContainerSpec spec;
    spec.entries = {Entry(0, 2, 2, 3), Entry(1, 2, 2, 2), Entry(2, 2, 2, 1), Entry(3, 2, 2, 2, 3), Entry(4, 1, 1, 1, 2),
                    Entry(7, 1, 2, 2)};
    spec.entries[2].log2Depth = 2;
    for (size_t i = 0; i < spec.entries.size(); ++i) spec.entries[i].seed = static_cast<uint8_t>(i * 31);
    jxgl::CBindingTable* set = Load(tools::WriteTextureContainer(spec));
    ASSERT_NE(set, nullptr);
    const char* names[] = {"plain", "cube", "volume", "array", "cube array"};
    const uint32_t layers[] = {1, 1, 4, 3, 2};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(set->slots[i]->Kind(), i) << names[i];
        EXPECT_EQ(set->slots[i]->depth, layers[i]) << names[i];
        ExpectTexels(spec.entries[i], *set->slots[i], names[i]);
    }
    EXPECT_EQ(set->slots[2]->height, 2u);
    // Kind 7 makes nothing and reads nothing: its slot stays empty.
    EXPECT_EQ(set->slots[5]->resource, nullptr);
    EXPECT_EQ(set->slots[5]->formatWord, 0u);
    set->Release();
    ExpectNothingLeft();
}

TEST_F(ContainerTest, DescriptionsSamplersAndExtendedHeaders) {
    TextureEntrySpec plain = Entry(0, 5, 4, 4);
    plain.samplerWord = 2 | 3 << 4 | 2 << 8 | 1 << 12 | 2 << 16 | 1 << 20 | 5 << 24;
    TextureEntrySpec single = Entry(0, 1, 3, 3);
    single.samplerWord = 1 << 20;  // a mip filter, ignored with one mip
    TextureEntrySpec ext = Entry(3, 1, 4, 4, 2);
    ext.extSize = 28;  // width and height, then 8 bytes read and ignored
    ext.width = 12;
    ext.height = 10;
    ext.srgb = true;
    ext.minLod = 3;
    ext.mipLodBias = -0.5f;
    ext.samplerWord = 2 << 8;
    TextureContainerSpec spec;
    spec.entries = {plain, single, ext};
    jxgl::CBindingTable* set = Load(tools::WriteTextureContainer(spec));
    ASSERT_NE(set, nullptr);
    const jxgl::STextureSlot& a = *set->slots[0];
    EXPECT_EQ(a.width, 16u);
    EXPECT_EQ(a.MipCount(), 5u);
    EXPECT_EQ(a.PixelFormat(), 0u);
    EXPECT_EQ(a.sampler.word0, 2 | 3 << 2 | 1 << 4 | 1 << 10 | 2 << 12 | 1 << 14);  // W clamped for 2D
    EXPECT_EQ(a.sampler.word1, 5 | 3 << 4);
    EXPECT_EQ(set->slots[1]->sampler.word0 >> 14, 0);
    const jxgl::STextureSlot& c = *set->slots[2];
    EXPECT_EQ(c.width, 12u);
    EXPECT_EQ(c.height, 10u);
    EXPECT_TRUE(c.SrgbSelected());
    EXPECT_EQ((c.sampler.word0 >> 4) & 3, 2);  // arrays read W
    EXPECT_EQ((c.sampler.word0 >> 6) & 15, 3);
    EXPECT_EQ(c.sampler.mipLodBias, -0.5f);
    ExpectTexels(ext, c, "extended");
    set->Release();
    ExpectNothingLeft();
}

TEST_F(ContainerTest, MipsAreDroppedBySkipCountAndLargestSize) {
    TextureContainerSpec spec;
    spec.entries = {Entry(0, 9, 8, 8), Entry(1, 3, 3, 3)};
    const std::vector<uint8_t> file = tools::WriteTextureContainer(spec);
    struct Case {
        uint32_t skip, maxLog2, size, mips, dropped, cubeSize;
    };
    const Case cases[] = {{2, 0x7FFFFFFF, 64, 7, 2, 2}, {0, 5, 32, 6, 3, 8}, {20, 0x7FFFFFFF, 1, 1, 8, 2},
                          {0, 0, 1, 1, 8, 2}};
    for (const Case& c : cases) {
        jxgl::CBindingTable* set = Load(file, c.skip, c.maxLog2);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->slots[0]->width, c.size) << c.skip << " " << c.maxLog2;
        EXPECT_EQ(set->slots[0]->MipCount(), c.mips);
        EXPECT_EQ(set->slots[0]->droppedMips, c.dropped);
        EXPECT_EQ(set->slots[1]->width, c.cubeSize);
        ExpectTexels(spec.entries[0], *set->slots[0], "dropped");
        ExpectTexels(spec.entries[1], *set->slots[1], "cube dropped");
        set->Release();
    }
    ExpectNothingLeft();
}

TEST_F(ContainerTest, MetadataChunksGoToTheirEntriesAndALoadAgainReplacesTheCountedBytes) {
    TextureContainerSpec spec;
    spec.entries = {Entry(0, 1, 2, 2), Entry(0, 1, 2, 2)};
    spec.entries[0].chunks = {{3, {0x11111111}}, {0x85, {}}};
    spec.entries[1].chunks = {{3, {0x22222222, 0x33333333}}};
    const std::vector<uint8_t> file = tools::WriteTextureContainer(spec);
    jxgl::CBindingTable* set = Load(file);
    ASSERT_NE(set, nullptr);
    const void* data = nullptr;
    uint32_t bytes = 0;
    ASSERT_TRUE(set->slots[0]->FindMetadataBlock(device, 3, &data, &bytes));
    EXPECT_EQ(*static_cast<const uint32_t*>(data), 0x11111111u);
    EXPECT_TRUE(set->slots[0]->FindMetadataBlock(device, 0x85, &data, &bytes));
    EXPECT_EQ(bytes, 0u);
    ASSERT_TRUE(set->slots[1]->FindMetadataBlock(device, 3, &data, &bytes));
    EXPECT_EQ(bytes, 8u);
    EXPECT_EQ(static_cast<const uint32_t*>(data)[1], 0x33333333u);
    EXPECT_FALSE(set->slots[1]->FindMetadataBlock(device, 0x85, &data, &bytes));  // entry 0's
    const uint64_t counted = set->countedBytes;

    // The entry loop run again on the same table counts its bytes once.
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
    jxgl::STextureContainerHeader header;
    ASSERT_TRUE(jxgl::ReadTextureContainerHeader(&stream, &header));
    stream.Skip(8);
    uint32_t processed = 0;
    ASSERT_TRUE(jxgl::LoadTextureSetEntries(device, set, nullptr, &stream, 0, 0x7FFFFFFF, header, 3, &processed));
    EXPECT_EQ(processed, 2u);
    EXPECT_EQ(set->countedBytes, counted);
    EXPECT_EQ(device->MemoryCounter(E_MemoryCounter::S_Texture) - staticBefore, static_cast<int64_t>(counted));
    set->Release();
    ExpectNothingLeft();
}

TEST_F(ContainerTest, MalformedContainersAreRefusedWithNothingLeft) {
    auto base = [] {
        TextureContainerSpec spec;
        spec.entries = {Entry(0, 2, 3, 3), Entry(3, 1, 2, 2, 2)};
        spec.entries[0].chunks = {{3, {1, 2}}};
        return spec;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases;
    auto variant = [&](const char* what, auto change) {
        TextureContainerSpec spec = base();
        change(spec);
        cases.push_back({what, tools::WriteTextureContainer(spec)});
    };
    variant("platform 1", [](TextureContainerSpec& s) { s.platform = 1; });
    variant("version 0601 is fine but 0605 is not", [](TextureContainerSpec& s) { s.version = 0x30303635; });
    variant("version 0100", [](TextureContainerSpec& s) { s.version = 0x30303130; });
    variant("header size below its fields", [](TextureContainerSpec& s) { s.headerSizeOverride = 24; });
    variant("mip count 0", [](TextureContainerSpec& s) { s.entries[0].mips = 0; });
    variant("extended header of 8 bytes", [](TextureContainerSpec& s) {
        s.entries[1].extSize = 8;
    });
    variant("chunk past the metadata", [](TextureContainerSpec& s) { s.entries[0].chunks[0].lengthOverride = 200; });
    variant("more chunks than the metadata holds", [](TextureContainerSpec& s) {
        s.entries[1].chunks = {{4, {}}};
        s.entries[1].chunks[0].lengthOverride = 3;
    });
    const std::vector<uint8_t> good = tools::WriteTextureContainer(base());
    for (size_t cut : {size_t{3}, size_t{19}, size_t{27}, size_t{30}, size_t{40}, good.size() - 1}) {
        cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut))});
    }
    // Counts and sizes no stream could back.
    std::vector<uint8_t> hugeCount = good;
    const uint32_t count = 0x3FFFFFFF;
    std::memcpy(&hugeCount[16], &count, 4);
    cases.push_back({"entry count", hugeCount});
    std::vector<uint8_t> hugeMetadata = good;
    const uint32_t size = 0xFFFFFFF0;
    std::memcpy(&hugeMetadata[24], &size, 4);
    cases.push_back({"metadata size", hugeMetadata});
    std::vector<uint8_t> hugeHeader = good;
    std::memcpy(&hugeHeader[12], &size, 4);
    cases.push_back({"header size", hugeHeader});
    for (const Case& c : cases) {
        EXPECT_EQ(Load(c.file), nullptr) << c.what;
        ExpectNothingLeft();
    }
    jxgl::CBindingTable* set = Load(good);
    ASSERT_NE(set, nullptr);
    set->Release();
    ExpectNothingLeft();
}

TEST_F(ContainerTest, CombinedArraysStackTheLayersAndMergeTheListChunks) {
    TextureEntrySpec a = Entry(3, 2, 3, 3, 2);
    a.chunks = {tools::TextureListChunk(0x77, {10, 11}), {5, {9}}};
    TextureEntrySpec b = Entry(3, 2, 3, 3, 3);
    b.seed = 50;
    b.chunks = {tools::TextureListChunk(0x99, {20, 21, 22})};
    std::vector<std::vector<uint8_t>> files;
    for (const TextureEntrySpec& e : {a, b}) {
        TextureContainerSpec spec;
        spec.entries = {e};
        files.push_back(tools::WriteTextureContainer(spec));
    }
    auto combine = [&](const std::vector<std::vector<uint8_t>>& inputs) {
        std::vector<jxgl::CMemoryInputStream> streams(inputs.size());
        std::vector<jxgl::IInputStream*> pointers;
        for (size_t i = 0; i < inputs.size(); ++i) {
            jxgl::OpenMemoryInputStream(streams[i], inputs[i].data(), 0, inputs[i].size());
            pointers.push_back(&streams[i]);
        }
        return device->CreateCombinedTextureArray(pointers.data(), static_cast<uint32_t>(pointers.size()));
    };
    jxgl::CBindingTable* set = combine(files);
    ASSERT_NE(set, nullptr);
    const jxgl::STextureSlot& slot = *set->slots[0];
    EXPECT_EQ(slot.depth, 5u);
    EXPECT_EQ(slot.Kind(), jxgl::Texture2DArray);
    const uint32_t mips = slot.MipCount();
    for (uint32_t layer = 0; layer < 5; ++layer) {
        const TextureEntrySpec& from = layer < 2 ? a : b;
        const uint32_t own = layer < 2 ? layer : layer - 2;
        const std::vector<uint8_t> data = tools::TextureEntryData(from);
        for (uint32_t m = 0; m < mips; ++m) {
            const auto* got = platform::gpu::NullGpuDevice::Bytes(slot.resource, m + mips * layer);
            ASSERT_NE(got, nullptr);
            const uint64_t at = tools::TextureEntryImageOffset(from, m, own);
            EXPECT_TRUE(std::equal(got->begin(), got->end(), data.begin() + static_cast<std::ptrdiff_t>(at)))
                << "layer " << layer << " mip " << m;
        }
    }
    const void* list = nullptr;
    uint32_t bytes = 0;
    ASSERT_TRUE(slot.FindMetadataBlock(device, 8, &list, &bytes));
    const auto* words = static_cast<const uint32_t*>(list);
    EXPECT_EQ(bytes, 4u * 8);
    EXPECT_EQ(std::vector<uint32_t>(words, words + 8), (std::vector<uint32_t>{8, 0x77, 5, 10, 11, 20, 21, 22}));
    EXPECT_EQ(device->MemoryCounter(E_MemoryCounter::S_Texture) - staticBefore, static_cast<int64_t>(set->countedBytes));
    set->Release();
    ExpectNothingLeft();

    // Entries that do not match the first, and a texture that cannot be made, give no table.
    TextureEntrySpec other = b;
    other.format = 10;
    TextureEntrySpec noResource = a;
    noResource.format = 14;
    for (const TextureEntrySpec& second : {other, noResource}) {
        TextureContainerSpec spec;
        spec.entries = {second};
        std::vector<std::vector<uint8_t>> inputs = {second.format == 14 ? tools::WriteTextureContainer(spec) : files[0],
                                                    tools::WriteTextureContainer(spec)};
        EXPECT_EQ(combine(inputs), nullptr) << second.format;
        ExpectNothingLeft();
    }
}

} // namespace texture_container_test
