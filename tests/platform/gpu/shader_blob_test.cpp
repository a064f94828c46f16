// The program container: a written container reads back equal, and every kind of damage
// is refused with a reason instead of being read past its end.

#include "platform/gpu/shader_blob.h"

#include <gtest/gtest.h>

#include <cstring>

namespace shader_blob_test {

namespace {

using namespace platform::gpu;

ShaderReflection SampleReflection() {
    ShaderReflection r;
    r.stage = ShaderStage::Hull;
    r.code = {1, 2, 3, 4, 5};
    r.constantBuffers.push_back({"cb0", 48, 0, {{"vATest", 0, 4, 0, 2}, {"planes", 16, 32, 2, 2}}});
    r.bindings.push_back({"tex", kBindingTexture, 0, 1, 4});
    r.inputs.push_back({"POSITION", 0, 0, 3, 7});
    r.outputs.push_back({"SV_Position", 0, 0, 3, 15});
    r.outputControlPoints = 3;
    r.threadGroup[0] = 8;
    return r;
}

TEST(ShaderBlob, RoundTripsEveryField) {
    const ShaderReflection r = SampleReflection();
    const std::vector<uint8_t> blob = WriteShaderBlob(r);
    ShaderReflection back;
    std::string error;
    ASSERT_TRUE(ParseShaderBlob(blob.data(), blob.size(), &back, &error)) << error;
    EXPECT_EQ(back, r);
}

TEST(ShaderBlob, DamageIsRefusedAtEveryLength) {
    const std::vector<uint8_t> blob = WriteShaderBlob(SampleReflection());
    // Every truncation before the end of the last chunk's bytes (its padding is optional)
    // fails cleanly; ASan catches any read past the copy.
    uint32_t reflectionSize = 0;
    std::memcpy(&reflectionSize, blob.data() + 36, 4);
    const size_t end = 40 + reflectionSize;
    for (size_t n = 0; n < end; ++n) {
        std::vector<uint8_t> cut(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(n));
        ShaderReflection out;
        EXPECT_FALSE(ParseShaderBlob(cut.data(), cut.size(), &out, nullptr)) << n;
    }
    struct Case {
        size_t offset;
        uint32_t value;
        const char* reason;
    };
    const Case cases[] = {
        {0, 0x12345678u, "not a program container"},
        {4, 7u, "unknown container version"},
        {8, 6u, "stage outside 0..5"},
        {20, 0x7FFFFFFFu, "chunk past the end"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = blob;
        std::memcpy(bad.data() + c.offset, &c.value, 4);
        ShaderReflection out;
        std::string error;
        EXPECT_FALSE(ParseShaderBlob(bad.data(), bad.size(), &out, &error));
        EXPECT_EQ(error, c.reason);
    }
    // A huge buffer count inside the reflection chunk is refused before anything is sized by it.
    std::vector<uint8_t> bad = blob;
    const size_t reflectionStart = 16 + 8 + 8 + 8;  // header, code chunk (5 bytes padded to 8), reflection header
    const uint32_t huge = 0x40000000u;
    std::memcpy(bad.data() + reflectionStart, &huge, 4);
    ShaderReflection out;
    std::string error;
    EXPECT_FALSE(ParseShaderBlob(bad.data(), bad.size(), &out, &error));
    EXPECT_EQ(error, "count larger than the data");
}

TEST(ShaderBlob, AdoptingALinkedReflectionTakesItsConstantsAndKeepsSignaturesAndOtherBindings) {
    ShaderReflection container = SampleReflection();
    container.stage = ShaderStage::Compute;
    container.bindings.insert(container.bindings.begin(), {"cb0", kBindingConstantBuffer, 0, 1, 0});
    ShaderReflection linked;
    linked.stage = ShaderStage::Compute;
    linked.constantBuffers.push_back({"cb0", 64, 3, {{"vATest", 48, 4, 0, 2}}});
    linked.bindings = {{"cb0", kBindingConstantBuffer, 3, 1, 0}, {"SPIRV_Cross_Combinedtex", kBindingTexture, 0, 1, 0}};
    linked.threadGroup[0] = 4;
    linked.threadGroup[1] = 2;
    linked.threadGroup[2] = 1;
    ShaderReflection adopted = container;
    AdoptLinkedReflection(linked, &adopted);
    EXPECT_EQ(adopted.constantBuffers, linked.constantBuffers);
    // The constant-buffer binding first (as the buffers), then the container's texture.
    EXPECT_EQ(adopted.bindings, (std::vector<ShaderBinding>{linked.bindings[0], container.bindings[1]}));
    EXPECT_EQ(adopted.inputs, container.inputs);
    EXPECT_EQ(adopted.outputs, container.outputs);
    EXPECT_EQ(adopted.code, container.code);
    EXPECT_EQ(adopted.threadGroup[0], 4u);
    EXPECT_EQ(adopted.threadGroup[1], 2u);
}

} // namespace

}  // namespace shader_blob_test
