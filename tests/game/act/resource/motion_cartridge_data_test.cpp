// Tests of the motion cartridge build over builder-made files: ranges, links, owner motions,
// the (78, 76, 168) rewrite, raw data and cartridge 120, shared rules by mask and by id in
// their placement order, each malformed form refused with every record given back, and the
// shared shot table.

#include "game/act/resource/motion_cartridge_data.h"

#include "game/memory/app_memory_allocator.h"
#include "tests/engine/core/core_services_fixture.h"
#include "tools/anim/motion_cartridge_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace motion_cartridge_data_test {

uint16_t Read16(const void* p, size_t at) {
    uint16_t v = 0;
    std::memcpy(&v, static_cast<const uint8_t*>(p) + at, 2);
    return v;
}

class MotionCartridgeTest : public ::testing::Test {
protected:
    MotionCartridgeTest() {
        EXPECT_TRUE(GetAppHeap(1).Initialize(m_block.Data(), m_block.Size(), 1));
        EXPECT_TRUE(pools.Init(2));
        EXPECT_TRUE(cartridge.Init());
        freeAtStart = FreeRecords();
    }
    ~MotionCartridgeTest() override {
        FreeCartridge(cartridge, pools);
        FreeSharedSets(shared, pools);
        pools.Free();
        TeardownAppHeaps();  // the cartridge's tables lie in the test's block
    }
    uint32_t FreeRecords() const {
        return pools.entries.FreeCount() + pools.descriptors.FreeCount() + pools.shots.FreeCount() +
               pools.subA.FreeCount() + pools.subB.FreeCount() + pools.extensions.FreeCount() +
               pools.variants.FreeCount() + pools.links.FreeCount() + pools.rawBlocks.FreeCount() +
               pools.rules.FreeCount();
    }
    // Two motions: 10 (key 7, 2 shots, 1 sub A, extension 1) and 20 (base 10, key 9, 1 shot,
    // 2 sub B, extensions 0 and 1); shot 0 animated and owned by 20, shot 1 owned by 10 but
    // not animated, shot 2 owner 6000; links 7->9 (value 4), 7->8 (none), 9->7.
    static tools::MotionCartridgeSpec Sample() {
        tools::MotionCartridgeSpec spec;
        tools::CartridgeMotion a;
        a.id = 10;
        a.key = 7;
        a.shotCount = 2;
        a.subACount = 1;
        a.extensionRefs = {1};
        a.params[0] = 11;
        a.params[7] = -3;
        a.word0 = 0xAB;
        tools::CartridgeMotion b;
        b.id = 20;
        b.baseId = 10;
        b.key = 9;
        b.shotCount = 1;
        b.subBCount = 2;
        b.extensionRefs = {0, 1};
        spec.motions = {a, b};
        spec.shots = {tools::ShotRecord(5, 20, true), tools::ShotRecord(6, 10, false), tools::ShotRecord(7, 6000, true)};
        spec.shotVariantCounts = {2, 0, 1};
        spec.variants.resize(3);
        spec.variants[2][0] = 0x33;
        spec.subA.resize(1);
        spec.subB.resize(2);
        spec.extensions = {tools::ExtensionRecord(78, 76, 168, (1u << 5) | 1u), tools::ExtensionRecord(1, 2, 3, 0)};
        spec.links = {{7, 9, 4}, {7, 8, 5}, {9, 7, 6}};
        spec.rawTable = {1, 2, 3, 4};
        spec.rawPayload = {0xEE, 0xFF};
        return spec;
    }
    bool Build(const std::vector<uint8_t>& image, int32_t id = 3, int32_t category = 2) {
        return BuildCartridge(cartridge, pools, shared, image.data(), image.size(), id, category);
    }

    test::AlignedBlock m_block{std::size_t{64} << 20};
    SActMotionPools pools;
    SActSharedMotionSets shared;
    CActMotionCartridgeData cartridge;
    uint32_t freeAtStart = 0;
};

TEST_F(MotionCartridgeTest, ABuiltCartridgeLinksItsRecords) {
    ASSERT_TRUE(Build(tools::BuildMotionCartridge(Sample())));
    EXPECT_EQ(cartridge.inUse, 1);
    ASSERT_EQ(cartridge.motionCount, 2);
    SActMotionDesc* a = cartridge.descriptors[0];
    SActMotionDesc* b = cartridge.descriptors[1];
    EXPECT_EQ(a->motionId, 10);
    EXPECT_EQ(b->baseMotion, a);
    EXPECT_EQ(a->baseMotion, nullptr) << "base id 0 names none";
    EXPECT_EQ(a->params[0], 11);
    EXPECT_EQ(a->params[7], -3);
    // Ranges follow one another in file order.
    EXPECT_EQ(a->shots.start, 0);
    EXPECT_EQ(a->shots.count, 2);
    EXPECT_EQ(b->shots.start, 2);
    EXPECT_EQ(b->shots.count, 1);
    EXPECT_EQ(a->subA.count, 1);
    EXPECT_EQ(b->subB.count, 2);
    // Owner motions only for animated shots naming an existing motion below 6000.
    auto* shot0 = static_cast<SActShotData*>(cartridge.shots.base[0]);
    EXPECT_EQ(shot0->OwnerMotion(), b);
    EXPECT_EQ(shot0->EffectId(), 5);
    EXPECT_EQ(static_cast<SActShotData*>(cartridge.shots.base[1])->OwnerMotion(), nullptr);
    EXPECT_EQ(static_cast<SActShotData*>(cartridge.shots.base[2])->OwnerMotion(), nullptr);
    auto* shot2 = static_cast<SActShotData*>(cartridge.shots.base[2]);
    EXPECT_EQ(shot2->variants.start, 2);
    EXPECT_EQ(shot2->variants.count, 1);
    EXPECT_EQ(static_cast<const uint8_t*>(shot2->variants.base[2])[0], 0x33);
    // Links: the run of owner 7 is two long, its second target names no motion.
    EXPECT_EQ(a->links.start, 0);
    EXPECT_EQ(a->links.count, 2);
    EXPECT_EQ(static_cast<SActMotionLink*>(a->links.base[0])->target, b);
    EXPECT_EQ(static_cast<SActMotionLink*>(a->links.base[0])->value, 4);
    EXPECT_EQ(static_cast<SActMotionLink*>(a->links.base[1])->target, nullptr);
    EXPECT_EQ(b->links.start, 2);
    EXPECT_EQ(static_cast<SActMotionLink*>(b->links.base[2])->target, a);
    // The (78, 76, 168) record is stored as (78, 168, 170) without bit 5.
    const void* rewritten = cartridge.extensions.base[0];
    EXPECT_EQ(Read16(rewritten, 0), 78);
    EXPECT_EQ(Read16(rewritten, 2), 168);
    EXPECT_EQ(Read16(rewritten, 4), 170);
    EXPECT_EQ(static_cast<const uint8_t*>(rewritten)[28], 1u);
    ASSERT_EQ(b->extensions.count, 2);
    EXPECT_EQ(b->extensions.base[b->extensions.start], cartridge.extensions.base[0]);
    // Raw data: the table 4 bytes in, the data at (2 N + 21) rounded down to 16.
    ASSERT_NE(cartridge.raw.block, nullptr);
    EXPECT_EQ(cartridge.raw.table[3], 4);
    EXPECT_EQ(cartridge.raw.data, cartridge.raw.block + 16);
    EXPECT_EQ(cartridge.raw.data[0], 0xEE);
    EXPECT_EQ(a->raw, &cartridge.raw);

    EXPECT_FALSE(Build(tools::BuildMotionCartridge(Sample()))) << "a cartridge in use is refused";
    FreeCartridge(cartridge, pools);
    EXPECT_EQ(cartridge.inUse, 0);
    EXPECT_EQ(FreeRecords(), freeAtStart) << "every record is back";
}

TEST_F(MotionCartridgeTest, LayoutVariantsReadTheSame) {
    struct Variant {
        const char* name;
        std::function<void(tools::MotionCartridgeSpec&)> change;
        int32_t id;
    };
    const std::vector<Variant> variants = {
        {"format 11 keeps the raw fields at 84", [](tools::MotionCartridgeSpec& s) { s.format = 11; }, 3},
        {"8-byte key entries", [](tools::MotionCartridgeSpec& s) { s.wideKeys = false; }, 3},
        {"cartridge 120 has no raw block", [](tools::MotionCartridgeSpec& s) { s.withRaw = false; }, 120},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        tools::MotionCartridgeSpec spec = Sample();
        v.change(spec);
        ASSERT_TRUE(Build(tools::BuildMotionCartridge(spec), v.id));
        EXPECT_EQ(static_cast<SActMotionLink*>(cartridge.descriptors[0]->links.base[0])->target,
                  cartridge.descriptors[1]);
        if (v.id == 120) {
            EXPECT_EQ(cartridge.raw.block, nullptr);
            EXPECT_EQ(cartridge.descriptors[0]->raw, &cartridge.raw) << "still the cartridge's (empty) record";
        } else {
            EXPECT_EQ(cartridge.raw.table[0], 1);
        }
        FreeCartridge(cartridge, pools);
    }
    EXPECT_EQ(FreeRecords(), freeAtStart);
}

TEST_F(MotionCartridgeTest, SharedRulesJoinByMaskOrIdInTheirPlacementOrder) {
    // Category 1: a placed rule matching motion 10 by id, a placed rule by mask on word 0
    // (0xAB: motion 10 only), an unplaced rule matching motion 20 by id, and a rule by mask
    // that matches nobody. Rule records are copied unchanged, even (78, 76, 168).
    const auto placed = [](uint16_t a) { return tools::ExtensionRecord(a, 76, 168, 1u << 30); };
    const std::vector<std::array<uint8_t, 80>> rules = {
        tools::SharedRule(placed(78), 10, 0, 0, 0, 0),
        tools::SharedRule(tools::ExtensionRecord(500, 0, 0, (1u << 30) | (1u << 31)), 0, 0xAB, 0, 0xFF, 0),
        tools::SharedRule(tools::ExtensionRecord(600, 0, 0, 0), 20, 0, 0, 0, 0),
        tools::SharedRule(tools::ExtensionRecord(700, 0, 0, 1u << 31), 0, 0x1234, 0, 0xFFFF, 0),
    };
    const std::vector<uint8_t> image = tools::BuildSharedRules(rules);
    ASSERT_TRUE(LoadSharedRules(shared, pools, 1, image.data(), image.size()));
    EXPECT_EQ(shared.rules[1][0].count, 2);
    EXPECT_EQ(shared.rules[1][1].count, 2);
    ASSERT_TRUE(Build(tools::BuildMotionCartridge(Sample()), 3, 1));
    auto firsts = [this](const SActMotionDesc* desc) {
        std::vector<uint16_t> values;
        for (uint32_t i = 0; i < desc->extensions.count; ++i) {
            values.push_back(Read16(desc->extensions.base[desc->extensions.start + i], 0));
        }
        return values;
    };
    EXPECT_EQ(firsts(cartridge.descriptors[0]), (std::vector<uint16_t>{78, 500, 1}))
        << "placed rules, then its own references";
    EXPECT_EQ(Read16(cartridge.descriptors[0]->extensions.base[0], 2), 76) << "rule records are not rewritten";
    EXPECT_EQ(firsts(cartridge.descriptors[1]), (std::vector<uint16_t>{78, 1, 600}))
        << "its own references, then the unplaced rules";
    FreeCartridge(cartridge, pools);
    ASSERT_TRUE(Build(tools::BuildMotionCartridge(Sample()), 3, 0));
    EXPECT_EQ(cartridge.descriptors[0]->extensions.count, 1) << "category 0 has no rules";
}

TEST_F(MotionCartridgeTest, MalformedFilesAreRefusedAndGiveBackWhatTheyTook) {
    const std::vector<uint8_t> good = tools::BuildMotionCartridge(Sample());
    auto patch32 = [](std::vector<uint8_t> image, size_t at, uint32_t value) {
        std::memcpy(image.data() + at, &value, 4);
        return image;
    };
    uint32_t counts = 0;
    std::memcpy(&counts, good.data() + 4, 4);
    uint32_t extensions = 0;
    std::memcpy(&extensions, good.data() + 44, 4);
    uint32_t raw = 0;
    std::memcpy(&raw, good.data() + 92, 4);
    auto patch16 = [](std::vector<uint8_t> image, size_t at, uint16_t value) {
        std::memcpy(image.data() + at, &value, 2);
        return image;
    };
    tools::MotionCartridgeSpec badRef = Sample();
    badRef.motions[1].extensionRefs = {0, 2};  // only two extension records
    tools::MotionCartridgeSpec tooManyShots = Sample();
    tooManyShots.motions[1].shotCount = 2;  // 2 + 2 > 3 shot records
    tools::MotionCartridgeSpec tooManyMotions;
    tooManyMotions.motions.resize(601);
    tooManyMotions.rawTable = {1};
    struct Bad {
        const char* name;
        std::vector<uint8_t> image;
        int32_t id;
    };
    const std::vector<Bad> bads = {
        {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 99), 3},
        {"count block past the end", patch32(good, 4, static_cast<uint32_t>(good.size())), 3},
        {"motion entries past the end", patch32(good, 12, static_cast<uint32_t>(good.size() - 8)), 3},
        {"extension records past the end", patch32(good, 44, 0xFFFFFFF0u), 3},
        {"key table smaller than 8 per motion", patch32(good, 72, 15), 3},
        {"raw data larger than a block", patch32(good, 96, kRawDataBlockSize + 1), 3},
        {"raw table longer than the raw data", patch32(good, raw, 1000), 3},
        {"no raw data outside cartridge 120", patch32(good, 96, 0), 3},
        {"links past the end", patch32(good, 80, 0x7FFFFFFFu), 3},
        {"more variants listed than stored", patch16(good, counts + 32, 9), 3},
        {"a motion block longer than the file", patch16(good, counts + 48, 0xFFFF), 3},
        {"an extension index past the records", tools::BuildMotionCartridge(badRef), 3},
        {"shot ranges past the records", tools::BuildMotionCartridge(tooManyShots), 3},
        {"more than 600 motions", tools::BuildMotionCartridge(tooManyMotions), 3},
        {"more pointers than the table holds", patch16(good, counts + 22, 0xFFFF), 3},
    };
    (void)extensions;
    for (const Bad& bad : bads) {
        SCOPED_TRACE(bad.name);
        EXPECT_FALSE(Build(bad.image, bad.id));
        EXPECT_EQ(cartridge.inUse, 0);
        EXPECT_EQ(cartridge.motionCount, 0);
        EXPECT_EQ(FreeRecords(), freeAtStart) << "the failed build gave everything back";
    }
    EXPECT_TRUE(Build(good)) << "the cartridge is still usable";
}

TEST_F(MotionCartridgeTest, FullPoolsFailTheBuildCleanly) {
    // Two cartridges' worth of pools: the third build of a large file runs out of shot records.
    tools::MotionCartridgeSpec big = Sample();
    big.shots.resize(200, tools::ShotRecord(1, 6000, false));
    big.shotVariantCounts.resize(200, 0);
    const std::vector<uint8_t> image = tools::BuildMotionCartridge(big);
    CActMotionCartridgeData second;
    ASSERT_TRUE(second.Init());
    ASSERT_TRUE(Build(image));
    const uint32_t afterFirst = FreeRecords();
    EXPECT_FALSE(BuildCartridge(second, pools, shared, image.data(), image.size(), 4, 2)) << "56 shot records left";
    EXPECT_EQ(FreeRecords(), afterFirst);
    EXPECT_EQ(second.inUse, 0);
}

TEST_F(MotionCartridgeTest, TheSharedShotTableKeepsItsVariantRanges) {
    const std::vector<uint8_t> shots =
        tools::BuildSharedShots({tools::ShotRecord(11, 3, true), tools::ShotRecord(12, 0, false)});
    std::vector<std::array<uint8_t, 32>> variantRecords(3);
    variantRecords[2][0] = 0x77;
    const std::vector<uint8_t> variants = tools::BuildSharedShotVariants({2, 1}, variantRecords);
    ASSERT_TRUE(LoadSharedShots(shared, pools, shots.data(), shots.size(), variants.data(), variants.size()));
    ASSERT_EQ(shared.shots.count, 2);
    auto* second = static_cast<SActShotData*>(shared.shots.base[1]);
    EXPECT_EQ(second->EffectId(), 12);
    EXPECT_EQ(second->variants.start, 2);
    EXPECT_EQ(static_cast<const uint8_t*>(second->variants.base[2])[0], 0x77);
    EXPECT_EQ(static_cast<SActShotData*>(shared.shots.base[0])->OwnerMotion(), nullptr);
    FreeSharedSets(shared, pools);
    EXPECT_EQ(FreeRecords(), freeAtStart);

    // Malformed shared entries are refused whole.
    const std::vector<uint8_t> tooMany = tools::BuildSharedShots(std::vector<std::array<uint8_t, 224>>(101));
    const std::vector<uint8_t> manyCounts(101, 0);
    EXPECT_FALSE(LoadSharedShots(shared, pools, tooMany.data(), tooMany.size(), manyCounts.data(), manyCounts.size()));
    const std::vector<uint8_t> overCounted = tools::BuildSharedShotVariants({5, 0}, variantRecords);
    EXPECT_FALSE(LoadSharedShots(shared, pools, shots.data(), shots.size(), overCounted.data(), overCounted.size()));
    const std::vector<uint8_t> tooManyRules(uint64_t{kSharedRuleSize} * 2001, 0);
    EXPECT_FALSE(LoadSharedRules(shared, pools, 0, tooManyRules.data(), tooManyRules.size()));
    EXPECT_EQ(FreeRecords(), freeAtStart);

    // A refused category leaves the other sets as they were; a pool running out mid-load gives
    // back what the category took.
    const std::vector<uint8_t> one = tools::BuildSharedRules({tools::SharedRule(tools::ExtensionRecord(1, 2, 3, 0), 10, 0, 0, 0, 0)});
    ASSERT_TRUE(LoadSharedRules(shared, pools, 0, one.data(), one.size()));
    ASSERT_TRUE(LoadSharedShots(shared, pools, shots.data(), shots.size(), variants.data(), variants.size()));
    const uint32_t loaded = FreeRecords();
    const std::vector<uint8_t> many(uint64_t{kSharedRuleSize} * 2000, 0);  // more than 2 x 256 rule records
    EXPECT_FALSE(LoadSharedRules(shared, pools, 1, many.data(), many.size()));
    EXPECT_EQ(FreeRecords(), loaded);
    EXPECT_EQ(shared.rules[0][1].count, 1);
    EXPECT_EQ(shared.shots.count, 2);
    EXPECT_FALSE(LoadSharedRules(shared, pools, 0, one.data(), one.size())) << "category 0 is loaded";
    EXPECT_EQ(shared.rules[0][1].count, 1);
}

} // namespace motion_cartridge_data_test
