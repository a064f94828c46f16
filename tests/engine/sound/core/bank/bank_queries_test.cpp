#include "engine/sound/core/bank/bank_queries.h"
#include "tools/sound/sound_bank_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bank_queries_test {

using namespace quon;

const std::byte* Bytes(const std::vector<std::uint8_t>& v) { return reinterpret_cast<const std::byte*>(v.data()); }
std::uint32_t Size(const std::vector<std::uint8_t>& v) { return static_cast<std::uint32_t>(v.size()); }

TEST(SoundBankQueries, ValidationAndPlatformCodes) {
    const auto asset = tools::SampleSoundAssetPackage();
    const auto definitions = tools::SampleSoundDefinitionPackage();
    EXPECT_EQ(Jxsl2ValidateBank(Bytes(asset), Size(asset)), Bytes(asset));
    EXPECT_EQ(Jxsl2ValidateBank(Bytes(definitions), Size(definitions)), nullptr) << "configuration readers want assets";
    EXPECT_EQ(Jxsl2ValidateBank(Bytes(asset), 63), nullptr);
    std::vector<std::uint8_t> header(64, 0);
    for (const auto& [code, expected] : {std::pair{256u, 256u}, {258u, 0u}, {1520u, 1520u}, {0u, 0u}}) {
        header[10] = static_cast<std::uint8_t>(code);
        header[11] = static_cast<std::uint8_t>(code >> 8);
        EXPECT_EQ(Jxsl2GetPlatformCode(reinterpret_cast<const std::byte*>(header.data())), expected);
    }
}

TEST(SoundBankQueries, EnumerationListsEveryDefinitionWithItsNameThenEnds) {
    const auto bytes = tools::SampleSoundDefinitionPackage();
    std::vector<std::string> names;
    std::vector<Jxsl2DefinitionInfo> infos;
    const std::byte* cursor = nullptr;
    for (;;) {
        Jxsl2DefinitionInfo info;
        char name[64] = {};
        Jxsl2NameRequest request{sizeof name};
        const std::int32_t r = Jxsl2EnumDefinitions(Bytes(bytes), Size(bytes), &info, name, &request, &cursor);
        if (r == -57) break;
        ASSERT_EQ(r, 0);
        names.emplace_back(name, request.capacity);
        infos.push_back(info);
    }
    EXPECT_EQ(cursor, nullptr);
    const std::vector<std::string> expected = {"mode0", "mode1", "mode2", "mode3", "mode4", "grouped",
                                               "stream", "variant", "switch", "direct"};
    EXPECT_EQ(names, expected) << "scrambled names come back descrambled";
    EXPECT_EQ(infos[0].variations, 1u) << "mode 0 builds every child";
    EXPECT_EQ(infos[1].variations, 3u);
    EXPECT_EQ(infos[6].family, 2u);
    EXPECT_EQ(infos[8].variations, 1u) << "the switch's default target is mode0";
    EXPECT_EQ(infos[9].family, 4u);
    EXPECT_EQ(infos[9].word3, 9u);
}

TEST(SoundBankQueries, NamesCopyUpToTheCapacityOrTellTheirLength) {
    const std::string text = "abcdef";
    const auto plain = reinterpret_cast<const std::byte*>(text.c_str());
    char four[4];
    EXPECT_EQ(Jxsl2CopyName(four, 4, plain, 7, false, 0), 4u);
    EXPECT_EQ(std::string(four, 4), "abcd");
    const auto scrambled = tools::ScrambleSoundName(text, 0xAB123456u);
    char out[16];
    EXPECT_EQ(Jxsl2CopyName(out, 16, reinterpret_cast<const std::byte*>(scrambled.data()), 7, true, 0xAB123456u), 6u);
    EXPECT_STREQ(out, "abcdef");
    EXPECT_EQ(Jxsl2CopyName(out, 16, plain, 3, false, 0), 3u) << "an unterminated name stops at its source's end";

    const auto bytes = tools::SampleSoundDefinitionPackage();
    Jxsl2DefinitionInfo info;
    Jxsl2NameRequest request{0};
    const std::byte* cursor = nullptr;
    ASSERT_EQ(Jxsl2EnumDefinitions(Bytes(bytes), Size(bytes), &info, nullptr, &request, &cursor), 0);
    EXPECT_EQ(request.capacity, 5u) << "without a buffer: the length of \"mode0\"";
}

TEST(SoundBankQueries, VariantsAndSwitchEntries) {
    const auto bytes = tools::SampleSoundDefinitionPackage();
    std::uint32_t count = 0;
    ASSERT_EQ(Jxsl2GetVariantCount(Bytes(bytes), Size(bytes), 0x5300, &count, nullptr), 0);
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(Jxsl2GetVariantCount(Bytes(bytes), Size(bytes), 0x5400, &count, nullptr), 0);
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(Jxsl2GetVariantCount(Bytes(bytes), Size(bytes), 0x5000, &count, nullptr), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Jxsl2GetVariantCount(Bytes(bytes), Size(bytes), 0x9999, &count, nullptr), -57);

    Jxsl2DefinitionInfo info;
    char name[32] = {};
    Jxsl2NameRequest request{sizeof name};
    ASSERT_EQ(Jxsl2GetVariantInfo(Bytes(bytes), Size(bytes), 0x5300, 0, &info, name, &request, nullptr), 0);
    EXPECT_EQ(info.nameHash, 0x11u);
    EXPECT_EQ(info.variations, 3u);
    EXPECT_STREQ(name, "first");
    EXPECT_EQ(Jxsl2GetVariantInfo(Bytes(bytes), Size(bytes), 0x5300, 2, &info, nullptr, nullptr, nullptr), -63);
    request = {sizeof name};
    ASSERT_EQ(Jxsl2GetVariantInfo(Bytes(bytes), Size(bytes), 0x5400, 0, &info, name, &request, nullptr), 0);
    EXPECT_EQ(info.variations, 3u) << "entry 1 targets variant 0x11 of 0x5300";
    EXPECT_STREQ(name, "one");
    EXPECT_EQ(Jxsl2GetVariantInfo(Bytes(bytes), Size(bytes), 0x5000, 0, &info, nullptr, nullptr, nullptr), -63);

    // Variant choice: key 0 the default, a disabled match the default, an unknown key the default.
    EXPECT_EQ(Jxsl2CountVariations(Bytes(bytes), Size(bytes), 0x5300, 0x11), 3u);
    EXPECT_EQ(Jxsl2CountVariations(Bytes(bytes), Size(bytes), 0x5300, 0x22), 1u);
    EXPECT_EQ(Jxsl2CountVariations(Bytes(bytes), Size(bytes), 0x5300, 0), 1u);
    EXPECT_EQ(Jxsl2CountVariations(Bytes(bytes), Size(bytes), 0x5003, 0), 3u);
}

TEST(SoundBankQueries, NoDefaultAndNoEnabledVariantIsNotPlayable) {
    tools::SoundDefinitionDesc d{.kind = tools::SoundDefinitionDesc::Kind::Variant, .nameHash = 0x77, .noDefault = true};
    d.variants = {{0x1, 1, "", {}}};
    const auto bytes = tools::BuildSoundDefinitionPackage({d}, {});
    const std::byte* chunk = Bytes(bytes) + 64;
    EXPECT_EQ(Jxsl2FindVariant(chunk, 0x1), nullptr);
    EXPECT_EQ(Jxsl2FindVariant(chunk, 0), nullptr);
}

TEST(SoundBankQueries, BrokenFilesAnswerWithoutReadingOutside) {
    for (const std::string& name : tools::BrokenSoundBankNames()) {
        const auto bytes = tools::BuildBrokenSoundBank(name);
        Jxsl2DefinitionInfo info;
        const std::byte* cursor = nullptr;
        std::int32_t r = 0;
        for (int i = 0; i < 64 && r == 0; ++i) r = Jxsl2EnumDefinitions(Bytes(bytes), Size(bytes), &info, nullptr, nullptr, &cursor);
        EXPECT_NE(r, 0) << name;
        EXPECT_EQ(Jxsl2CountVariations(Bytes(bytes), Size(bytes), 0x5000, 0), 1u) << name;
    }
}

} // namespace bank_queries_test
