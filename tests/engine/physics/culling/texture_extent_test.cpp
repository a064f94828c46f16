// Tests of the texture extent query on texture slots with hand-made metadata chains.

#include "engine/physics/culling/texture_extent.h"

#include "engine/gfx/resource/base/gpu_resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace texture_extent_test {

// A chain of blocks: each (tag, words...) with the last flag on the final one.
std::vector<uint8_t> Chain(const std::vector<std::pair<uint16_t, std::vector<uint32_t>>>& blocks) {
    std::vector<uint8_t> bytes;
    for (size_t b = 0; b < blocks.size(); ++b) {
        const uint16_t tag = blocks[b].first;
        bytes.push_back(uint8_t(tag & 0xFF));
        bytes.push_back(uint8_t(tag >> 8));
        bytes.push_back(uint8_t(blocks[b].second.size()));
        bytes.push_back(b + 1 == blocks.size() ? 1 : 0);
        for (uint32_t w : blocks[b].second) {
            uint8_t raw[4];
            std::memcpy(raw, &w, 4);
            bytes.insert(bytes.end(), raw, raw + 4);
        }
    }
    return bytes;
}

TEST(TextureExtentInfo, ExtentsThenBlockFifteenWordsThreeZeroOneTwo) {
    const std::vector<uint8_t> chain = Chain({{3, {9}}, {15, {10, 11, 12, 13}}});
    jxgl::STextureSlot texture;
    texture.width = 640;
    texture.height = 360;
    texture.depth = 4;
    texture.metadata = chain.data();
    texture.metadataEnd = chain.data() + chain.size();
    uint32_t out[jxgl::kTextureExtentWords];
    ASSERT_TRUE(jxgl::TextureExtentInfo(out, texture, nullptr));
    const uint32_t expected[] = {640, 360, 4, 13, 10, 11, 12};
    for (int i = 0; i < jxgl::kTextureExtentWords; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

TEST(TextureExtentInfo, NoOrShortBlockGivesExtentsAndZeros) {
    const std::vector<uint8_t> none = Chain({{3, {9}}});
    const std::vector<uint8_t> shortBlock = Chain({{15, {10, 11}}});
    for (const std::vector<uint8_t>* chain : {&none, &shortBlock}) {
        std::vector<uint8_t> copy = *chain;  // exactly sized, so reading past it is caught
        jxgl::STextureSlot texture;
        texture.width = 8;
        texture.metadata = copy.data();
        texture.metadataEnd = copy.data() + copy.size();
        uint32_t out[jxgl::kTextureExtentWords];
        for (uint32_t& w : out) w = 0xFFFFFFFFu;
        EXPECT_FALSE(jxgl::TextureExtentInfo(out, texture, nullptr));
        EXPECT_EQ(out[0], 8u);
        EXPECT_EQ(out[2], 1u);
        for (int i = 3; i < jxgl::kTextureExtentWords; ++i) EXPECT_EQ(out[i], 0u);
    }
    jxgl::STextureSlot bare;  // no metadata at all
    uint32_t out[jxgl::kTextureExtentWords];
    EXPECT_FALSE(jxgl::TextureExtentInfo(out, bare, nullptr));
}

} // namespace texture_extent_test
