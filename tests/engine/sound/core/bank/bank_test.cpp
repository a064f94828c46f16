#include "engine/sound/core/bank/bank.h"
#include "engine/sound/core/library_heap.h"
#include "tools/sound/sound_bank_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace bank_test {

using namespace quon;

struct SHeapFixture : ::testing::Test {
    SHeapFixture() : region(1 << 20) { heap = Jxsl2Heap::Construct(region.data(), static_cast<std::uint32_t>(region.size())); }
    ~SHeapFixture() override { heap->~Jxsl2Heap(); }

    Jxsl2Bank* Load(const std::vector<std::uint8_t>& bytes, bool aux = false) {
        Jxsl2Bank* bank = Jxsl2Bank::Create(heap, nullptr, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        if (aux) bank->flags |= kJxsl2BankAux;
        return bank;
    }
    std::int32_t Register(Jxsl2Bank* bank) {
        const std::int32_t r = RegisterBankContents(indexes, bank, heap);
        if (r == 0) {
            bank->flags |= kJxsl2BankRegistered;
            banks.push_back(bank);
        }
        return r;
    }
    void TearDown() override {
        for (auto it = banks.rbegin(); it != banks.rend(); ++it) {
            UnregisterBankContents(indexes, *it);
            Jxsl2Bank::Destroy(*it);
        }
        Jxsl2AllocatorStatistics s;
        heap->GetStatistics(s);
        EXPECT_EQ(s.usedBlocks, 0u) << "every bank and registration block went back";
    }

    alignas(8) std::vector<std::byte> region;
    Jxsl2Heap* heap = nullptr;
    Jxsl2BankIndexes indexes;
    std::vector<Jxsl2Bank*> banks;
};

using SoundBankRegistration = SHeapFixture;

TEST_F(SoundBankRegistration, DefinitionAndAssetPackagesEnterTheirIndexes) {
    ASSERT_EQ(Register(Load(tools::SampleSoundDefinitionPackage())), 0);
    ASSERT_EQ(Register(Load(tools::SampleSoundAssetPackage())), 0);
    for (std::uint32_t hash : {0x5000u, 0x5004u, 0x5100u, 0x5200u, 0x5300u, 0x5400u, 0x5500u}) {
        EXPECT_NE(FindDefinition(indexes.sounds, hash), nullptr) << std::hex << hash;
    }
    EXPECT_NE(FindDefinition(indexes.sfxTemplates, 0x7E01), nullptr);
    EXPECT_NE(FindDefinition(indexes.strTemplates, 0x7E02), nullptr);
    EXPECT_EQ(FindDefinition(indexes.sfxTemplates, 0x7E03), nullptr) << "family 2 templates are not indexed";
    EXPECT_NE(FindDefinition(indexes.waves, 0xA002), nullptr);
    EXPECT_NE(FindDefinition(indexes.effects, 0xE002), nullptr);
    EXPECT_NE(FindDefinition(indexes.presets, 0xF001), nullptr);
    EXPECT_NE(FindDefinition(indexes.ranges, 0xD001), nullptr);
    EXPECT_EQ(indexes.groups.tree.Count(), 1u) << "a group definition already indexed is skipped";
    EXPECT_EQ(indexes.records.count, 1u);
    // One alias step in each of the six indexes.
    EXPECT_EQ(FindDefinition(indexes.sounds, 0x6000), FindDefinition(indexes.sounds, 0x5000));
    EXPECT_EQ(FindDefinition(indexes.sounds, 0x6001), nullptr);
    EXPECT_EQ(FindDefinition(indexes.waves, 0xA00F), FindDefinition(indexes.waves, 0xA001));
    EXPECT_EQ(FindDefinition(indexes.effects, 0xE00F), FindDefinition(indexes.effects, 0xE001));
    EXPECT_EQ(FindDefinition(indexes.presets, 0xF00F), FindDefinition(indexes.presets, 0xF001));
    EXPECT_EQ(FindDefinition(indexes.ranges, 0xD00F), FindDefinition(indexes.ranges, 0xD001));
    EXPECT_EQ(FindDefinition(indexes.groups, 0xC00F), FindDefinition(indexes.groups, 0xC001));
}

TEST_F(SoundBankRegistration, WaveNodesCarryCategoriesAndLevelRulesEffectsTheirBuses) {
    struct SConfig {
        static std::int32_t Category(void*, std::uint32_t id, float* gain) {
            if (id == 0x1001) return *gain = 0.5f, 0;
            if (id == 0x1002) return *gain = 0.25f, 3;
            return -1;
        }
        static std::int32_t Rule(void*, std::uint32_t id) { return id == 0x7001 ? 2 : -1; }
    };
    indexes.configuration = {SConfig::Category, SConfig::Rule, nullptr};
    const std::uint32_t buses[] = {0xB0, 0xB1, 0xB2};
    indexes.busIds = buses;
    indexes.busCount = 3;
    ASSERT_EQ(Register(Load(tools::SampleSoundAssetPackage())), 0);
    const Jxsl2DefinitionNode* wave = FindDefinition(indexes.waves, 0xA002);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->categoryMask, 1u << 3) << "the unknown id 0x9999 sets nothing";
    EXPECT_FLOAT_EQ(wave->volumeProduct, 0.25f);
    EXPECT_EQ(wave->levelRuleMask, 1u << 2);
    const Jxsl2DefinitionNode* effect = FindDefinition(indexes.effects, 0xE002);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->busCount, 3u);
    EXPECT_EQ(effect->busSlots[0], 2);
    EXPECT_EQ(effect->busSlots[1], 1);
    EXPECT_EQ(effect->busSlots[2], 255);
}

TEST_F(SoundBankRegistration, FirstBankWinsUnlessALaterBankIsAux) {
    tools::SoundDefinitionDesc d{.kind = tools::SoundDefinitionDesc::Kind::Direct, .nameHash = 0x42};
    const auto bytes = tools::BuildSoundDefinitionPackage({d}, {});
    Jxsl2Bank* first = Load(bytes);
    Jxsl2Bank* second = Load(bytes);
    ASSERT_EQ(Register(first), 0);
    ASSERT_EQ(Register(second), 0);
    EXPECT_EQ(FindDefinition(indexes.sounds, 0x42)->bank, first);
    Jxsl2Bank* aux = Load(bytes, true);
    ASSERT_EQ(Register(aux), 0);
    EXPECT_EQ(FindDefinition(indexes.sounds, 0x42)->bank, aux);
    EXPECT_EQ(FindDefinitionInBank(indexes.sounds, 0x42, second)->bank, second);
    // A chain prefers its earliest bank: second -> first.
    second->chainNext = first;
    first->chainParent = second;
    Jxsl2Bank* chainTop = second;
    EXPECT_EQ(FindDefinitionInBank(indexes.sounds, 0x42, chainTop)->bank, second);
    UnregisterBankContents(indexes, aux);
    std::erase(banks, aux);
    Jxsl2Bank::Destroy(aux);
    first->chainParent = nullptr;
    second->chainNext = nullptr;
    EXPECT_EQ(FindDefinition(indexes.sounds, 0x42)->bank, first) << "the older node comes back";
}

TEST_F(SoundBankRegistration, LaterAliasTablesAreSearchedFirstAndAZeroTargetHidesNothing) {
    tools::SoundDefinitionDesc a{.kind = tools::SoundDefinitionDesc::Kind::Direct, .nameHash = 0xAA};
    tools::SoundDefinitionDesc b{.kind = tools::SoundDefinitionDesc::Kind::Direct, .nameHash = 0xBB};
    ASSERT_EQ(Register(Load(tools::BuildSoundDefinitionPackage({a, b}, {}))), 0);
    tools::SoundAssetDesc older;
    older.aliases = {{0x820741afu, {{0x99, 0xAA}}}};
    tools::SoundAssetDesc newer;
    newer.aliases = {{0x820741afu, {{0x99, 0}}}, {0x820741afu, {{0x99, 0xBB}, {0xBB, 0xAA}}}};
    ASSERT_EQ(Register(Load(tools::BuildSoundAssetPackage(older))), 0);
    ASSERT_EQ(Register(Load(tools::BuildSoundAssetPackage(newer))), 0);
    EXPECT_EQ(FindDefinition(indexes.sounds, 0x99)->tree.key, 0xBBu);
}

TEST_F(SoundBankRegistration, TemplatesOfOtherFamiliesNeedNoMemory) {
    Jxsl2Bank* bank = Load(tools::BuildSoundDefinitionPackage({}, {{0x7E03, 0x20000}}));
    ASSERT_EQ(Register(bank), 0);
    EXPECT_EQ(bank->registration, nullptr);
}

TEST_F(SoundBankRegistration, BrokenFilesAreRefusedAndLeaveTheIndexesUnchanged) {
    ASSERT_EQ(Register(Load(tools::SampleSoundDefinitionPackage())), 0);
    const std::uint32_t before = indexes.sounds.tree.Count();
    struct SCase {
        const char* name;
        std::int32_t result;
    };
    const SCase cases[] = {
        {"zero-size-chunk", -53}, {"chunk-past-end", -53}, {"short-definition", -53},
        {"object-table-past-chunk", -53}, {"object-cycle", -53}, {"alias-count-past-chunk", -53},
        {"wave-categories-past-chunk", -53}, {"variant-table-past-chunk", -53}, {"switch-entries-past-chunk", -53},
        {"key-past-file", -52}, {"bad-magic", -52}, {"bad-version", -54}, {"bad-platform", -52}, {"end-past-file", -52},
    };
    ASSERT_EQ(std::size(cases), tools::BrokenSoundBankNames().size());
    for (const SCase& c : cases) {
        Jxsl2Bank* bank = Load(tools::BuildBrokenSoundBank(c.name));
        EXPECT_EQ(RegisterBankContents(indexes, bank, heap), c.result) << c.name;
        EXPECT_EQ(bank->registration, nullptr) << c.name;
        Jxsl2Bank::Destroy(bank);
        EXPECT_EQ(indexes.sounds.tree.Count(), before) << c.name;
        EXPECT_EQ(indexes.sounds.aliases.count + indexes.waves.tree.Count(), 0u) << c.name;
    }
    EXPECT_EQ(RegisterBankContents(indexes, nullptr, heap), -4);
}

TEST_F(SoundBankRegistration, LongKeysAreReadOnlyInsideTheFile) {
    // Key bytes past the header's 31 are the first chunk's own bytes.
    std::vector<std::uint8_t> bytes = tools::SampleSoundAssetPackage();
    bytes[32] = 40;
    Jxsl2Bank* bank = Load(bytes);
    ASSERT_EQ(Register(bank), 0);
    EXPECT_EQ(bank->keyLength, 40u);
    EXPECT_EQ(bank->key[39], static_cast<std::uint8_t>(bytes[72]));
}

TEST_F(SoundBankRegistration, OutOfMemoryLeavesNothingBehind) {
    alignas(8) static std::byte small[600];
    Jxsl2Heap* tiny = Jxsl2Heap::Construct(small, sizeof small);
    const auto bytes = tools::SampleSoundAssetPackage();
    Jxsl2Bank* bank = Load(bytes);
    EXPECT_EQ(RegisterBankContents(indexes, bank, tiny), -51);
    EXPECT_EQ(indexes.waves.tree.Count(), 0u);
    Jxsl2Bank::Destroy(bank);
    tiny->~Jxsl2Heap();
}

} // namespace bank_test
