// Selection keys and options of a shader package: the scored matches of keys 1 to 6 as a
// table of requests against builder-made key tables, the variant index, and option lookup
// by name hash.

#include "engine/file/stream/input_stream_memory.h"
#include "engine/gfx/shader/shader_package.h"
#include "tests/support/system_heap.h"
#include "tools/gfx/shader_package_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace shader_selection_keys_test {

using jxgl::CShaderPackage;

/// A package loaded from a description, released at the end.
struct LoadedPackage {
    explicit LoadedPackage(const tools::ShaderPackageDesc& desc) {
        file = tools::WriteShaderPackage(desc, tools::ShaderPackageLayout::V3000);
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
        package = CShaderPackage::Load(stream, &heap);
    }
    ~LoadedPackage() {
        if (package != nullptr) package->Release();
    }
    test::SystemHeap heap;
    std::vector<uint8_t> file;
    CShaderPackage* package = nullptr;
};

/// The description of a package whose only content is one key table (and a pass count).
tools::ShaderPackageDesc KeyTableDesc(uint32_t key, std::vector<std::vector<uint8_t>> entries, uint32_t passes = 0) {
    tools::ShaderPackageDesc d;
    d.passCount = passes;
    if (passes != 0) {
        d.variants.resize(passes * std::max<size_t>(entries.size(), 1));
        d.bindingLists = {{}};
    }
    d.keyEntries[key - 1] = std::move(entries);
    return d;
}

struct KeyPackage : LoadedPackage {
    KeyPackage(uint32_t key, std::vector<std::vector<uint8_t>> entries, uint32_t passes = 0)
        : LoadedPackage(KeyTableDesc(key, std::move(entries), passes)) {}
};

template <class T>
std::vector<uint8_t> Entry(const T& value) {
    std::vector<uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

struct Match {
    const char* what;
    int32_t index;
    bool exact;
};

void Expect(const Match& expected, int32_t index, bool exact) {
    EXPECT_EQ(index, expected.index) << expected.what;
    EXPECT_EQ(exact, expected.exact) << expected.what;
}

/// Runs `match` (index from a bool* flag) and checks both answers.
template <class F>
void ExpectMatch(const Match& expected, F&& match) {
    bool exact = !expected.exact;
    const int32_t index = match(&exact);
    Expect(expected, index, exact);
}

TEST(SelectionKeys, EmptyTablesAnswerMinusOne) {
    KeyPackage p(1, {});
    ASSERT_NE(p.package, nullptr);
    bool exact = true;
    EXPECT_EQ(p.package->MatchKey1({}, &exact), -1);
    EXPECT_FALSE(exact);
    EXPECT_EQ(p.package->MatchKey2(0, &exact), -1);
    EXPECT_EQ(p.package->MatchKey3({}, &exact), -1);
    EXPECT_EQ(p.package->MatchKey4({}, &exact), -1);
    EXPECT_EQ(p.package->MatchKey5({}, &exact), -1);
    EXPECT_EQ(p.package->MatchKey6({}, &exact), -1);
    EXPECT_FALSE(exact);
}

TEST(SelectionKeys, KeyTwoScoresTheXorWithTheMaskedKey) {
    struct Case {
        Match expected;
        uint32_t key;
        std::vector<uint32_t> entries;
    } cases[] = {
        {{"equal entry after one a bit away", 1, true}, 0x10, {0x11, 0x10}},
        {{"distance 5 after distance 6", 1, false}, 0, {6, 5}},
        {{"the first of equal distances", 0, false}, 0, {6, 6}},
        {{"bits outside 0xF1FF1 are not asked", 0, true}, 0xF000000Eu | 0x10, {0x10}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<uint8_t>> entries;
        for (uint32_t e : c.entries) entries.push_back(Entry(e));
        KeyPackage p(2, entries);
        bool exact = false;
        const int32_t index = p.package->MatchKey2(c.key, &exact);
        Expect(c.expected, index, exact);
    }
}

TEST(SelectionKeys, KeysSixFourAndThree) {
    {
        KeyPackage p(6, {Entry(jxgl::SShaderKey6{{'a', 'b', 'd'}, 0}), Entry(jxgl::SShaderKey6{{'b', 'b', 'c'}, 0})});
        ExpectMatch({"key 6: score 1 against 65536", 0, false}, [&](bool* e) { return p.package->MatchKey6({{'a', 'b', 'c'}, 0}, e); });
    }
    {
        // Flag bit 0 lets bit 1 of the value stand in for the key's: a near match, score 1.
        KeyPackage p(4, {Entry(jxgl::SShaderKey4{0, 0x100}), Entry(jxgl::SShaderKey4{1, 2}),
                         Entry(jxgl::SShaderKey4{1, 0x102})});
        ExpectMatch({"key 4 near match", 1, true}, [&](bool* e) { return p.package->MatchKey4({1, 0}, e); });
        ExpectMatch({"key 4 exact", 2, true}, [&](bool* e) { return p.package->MatchKey4({1, 0x102}, e); });
    }
    {
        KeyPackage p(3, {Entry(jxgl::SShaderKey3{0, 1, 0, 0}), Entry(jxgl::SShaderKey3{0, 1, 1, 1}),
                         Entry(jxgl::SShaderKey3{0, 1, 1, 2})});
        ExpectMatch({"key 3 exact", 2, true}, [&](bool* e) { return p.package->MatchKey3({0, 1, 1, 2}, e); });
        // Second value 0 against 1 costs 1; a third value of 0 below the key's 1 costs 2^24.
        ExpectMatch({"key 3 nearest", 1, false}, [&](bool* e) { return p.package->MatchKey3({0, 1, 0, 1}, e); });
    }
}

TEST(SelectionKeys, KeyOneWeighsHardAndSoftScores) {
    const jxgl::SShaderKey1 zero{};
    jxgl::SShaderKey1 extraBit{};
    extraBit.bits = 0x1;  // a bit the key does not ask: soft score 1
    jxgl::SShaderKey1 moreCount{};
    moreCount.counts[0] = 1;  // one more than asked without the bit that allows it: hard 16
    jxgl::SShaderKey1 missing{};
    missing.bits = 0x2;
    jxgl::SShaderKey1 hasBitMoreCount = missing;  // the asked bit, one count more: hard 16
    hasBitMoreCount.counts[0] = 1;
    struct Case {
        Match expected;
        jxgl::SShaderKey1 key;
        std::vector<jxgl::SShaderKey1> entries;
    } cases[] = {
        {{"an exact match ends the scan", 1, true}, zero, {extraBit, zero, zero}},
        {{"a soft match beats a later hard one", 0, true}, zero, {extraBit, moreCount}},
        {{"the smallest hard score", 1, false}, missing, {zero, hasBitMoreCount, extraBit}},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<uint8_t>> entries;
        for (const auto& e : c.entries) entries.push_back(Entry(e));
        KeyPackage p(1, entries);
        bool exact = false;
        const int32_t index = p.package->MatchKey1(c.key, &exact);
        Expect(c.expected, index, exact);
    }
}

TEST(SelectionKeys, KeyFiveComparesPairsAndCallsScoresBelowSixteenNear) {
    jxgl::SShaderKey5 key{};
    key.count = 3;
    key.pairs[0][0] = 1;
    key.pairs[1][1] = 4;
    jxgl::SShaderKey5 offByTwo = key;
    offByTwo.pairs[1][1] = 6;
    jxgl::SShaderKey5 newerBit = key;
    newerBit.flags = 0x800;
    {
        KeyPackage p(5, {Entry(offByTwo), Entry(newerBit)});
        ExpectMatch({"bit 11 the key lacks costs 1: near", 1, true}, [&](bool* e) { return p.package->MatchKey5(key, e); });
    }
    {
        KeyPackage p(5, {Entry(offByTwo)});
        ExpectMatch({"a pair two apart costs 32", 0, false}, [&](bool* e) { return p.package->MatchKey5(key, e); });
    }
    {
        // A count beyond the seven pairs an entry holds compares those seven. The table is
        // the last thing in the image, so reading further would leave the allocation.
        jxgl::SShaderKey5 many{};
        many.count = 100;
        KeyPackage p(5, {Entry(many)});
        ExpectMatch({"count 100", 0, true}, [&](bool* e) { return p.package->MatchKey5(many, e); });
    }
}

TEST(SelectionKeys, VariantIndexRunsThePassFastestAndKeyOneSlowest) {
    {
        KeyPackage p(1, {}, 3);
        EXPECT_EQ(p.package->ComputeVariantIndex(0, 0, 0, 0, 0, 0, 0, 2), 2u);
        EXPECT_EQ(p.package->VariantCount(), 3u);
    }
    tools::ShaderPackageDesc d;
    d.passCount = 2;
    const uint32_t counts[6] = {2, 3, 0, 2, 1, 2};  // key 3 empty: one position
    for (uint32_t k = 0; k < 6; ++k) d.keyEntries[k].resize(counts[k], std::vector<uint8_t>(4));
    d.techniqueBlockSize = 8;
    d.techniqueBlocks.resize(2, std::vector<uint8_t>(8));
    d.variants.resize(2 * 2 * 3 * 2 * 2 * 2);
    d.bindingLists = {{}};
    LoadedPackage loaded(d);
    CShaderPackage* package = loaded.package;
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->VariantCount(), 96u);
    const uint32_t p[7] = {1, 2, 0, 1, 0, 1, 1};
    const uint32_t expected = 1 + 2 * (p[6] + 2 * (p[5] + 2 * (p[4] + 1 * (p[3] + 2 * (p[2] + 1 * (p[1] + 3 * p[0]))))));
    EXPECT_EQ(package->ComputeVariantIndex(p[0], p[1], p[2], p[3], p[4], p[5], p[6], 1), expected);
    EXPECT_EQ(package->ComputeInnerIndex(p[2], p[3], p[4], p[5], p[6], 1) + (p[1] + 3 * p[0]) * 16, expected);
    EXPECT_EQ(package->FindVariantRecord(1, 2, 0, 1, 0, 1, 1) - package->FindVariantRecord(0, 0, 0, 0, 0, 0, 0),
              expected - 1);
    EXPECT_EQ(package->FindVariantRecord(2, 0, 0, 0, 0, 0, 0), nullptr) << "past the table";
    EXPECT_NE(package->TechniqueBlock(1), nullptr);
    EXPECT_EQ(package->TechniqueBlock(2), nullptr);
}

TEST(ShaderOptions, OptionsAreFoundByTheHashOfTheirNames) {
    EXPECT_EQ(jxgl::ShaderFeatureNameHash("ab"), 97u * 27 + 98);
    EXPECT_EQ(jxgl::ShaderFeatureNameHash("\xC3"), static_cast<uint32_t>(-61)) << "bytes are signed";
    tools::ShaderPackageDesc d;
    d.features = {{.name = "Skin", .options = {{"Count", 4}, {"Count", 8}, {"a", 1}}},
                  {.name = "Empty", .flags = 0, .options = {}}};
    LoadedPackage loaded(d);
    CShaderPackage* package = loaded.package;
    ASSERT_NE(package, nullptr);
    const jxgl::SShaderFeatureRecord* skin = package->FeatureRecord(0);
    EXPECT_EQ(jxgl::FindShaderOption(skin, "Count")->value, 4) << "the first of the same hash";
    EXPECT_EQ(jxgl::FindShaderOption(skin, "\x03\x10")->value, 1) << "names are not compared: both hash to 97";
    EXPECT_EQ(jxgl::FindShaderOption(skin, "Mode"), nullptr);
    EXPECT_EQ(jxgl::FindShaderOption(package->FeatureRecord(1), "Count"), nullptr);
}

} // namespace shader_selection_keys_test
