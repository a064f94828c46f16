// Render-part switches: the sorted hash search on both sides of its halving threshold, part
// and group switches through the displayset's tables (groups 3 and 7 never show, unknown
// hashes change nothing, recursion into additional models), the default selection, the
// effective mask of a chosen parts set and the material table choice.

#include "engine/scene/model_placeable/object/placeable/model_render_parts.h"
#include "engine/scene/model_placeable/model_setup.h"
#include "engine/scene/model_placeable/pose/model_motion.h"
#include "engine/scene/model_placeable/pose/model_pose_binding.h"
#include "tests/engine/scene/model_placeable/model_placeable_fixture.h"

#include <gtest/gtest.h>

namespace model_render_parts_test {

using model_placeable_fixture::ModelFixture;
using model_placeable_fixture::Values;
using namespace quon::impl_jxgl;

TEST(SortedHashTable, FindsEveryKeyLinearlyBelowFiveAndByHalvingFromFive) {
    const std::uint32_t keys[] = {3, 9, 12, 40, 41, 77, 100, 101, 102, 5000, 0xFFFFFFFFu};
    std::uint8_t values[11];
    for (std::uint8_t i = 0; i < 11; ++i) values[i] = static_cast<std::uint8_t>(i * 10);
    for (std::uint32_t count : {1u, 4u, 5u, 6u, 11u}) {
        const SortedByteTable table{keys, values, count};
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint8_t v = 0;
            ASSERT_TRUE(FindByteByHash(table, keys[i], &v)) << count << " keys, key " << keys[i];
            EXPECT_EQ(v, i * 10);
        }
        std::uint8_t v = 0;
        EXPECT_FALSE(FindByteByHash(table, 10, &v)) << count;
        EXPECT_FALSE(FindByteByHash(table, 1, &v)) << count;
    }
    std::uint8_t records[5 * 16] = {};
    records[3 * 16] = 0xAB;
    const SortedRecordTable table{keys, records, 5};
    ASSERT_NE(FindRecordByHash(table, 40), nullptr);
    EXPECT_EQ(*FindRecordByHash(table, 40), 0xAB);
    EXPECT_EQ(FindRecordByHash(table, 42), nullptr);
    EXPECT_EQ(FindRecordByHash(SortedRecordTable{}, 40), nullptr) << "an empty table";
}

// Parts 0xA0.. at bits 0, 70, 130, 255; group 0 {0xA0, 0xA1}, 3 {0xA2}, 7 {0xA3}; one parts
// set {5, 200}; two material tables.
struct Tables {
    static constexpr std::uint32_t keys[4] = {0xA0, 0xA1, 0xA2, 0xA3};
    static constexpr std::uint8_t bits[4] = {0, 70, 130, 255};
    static constexpr std::uint32_t group0[2] = {0xA0, 0xA1};
    static constexpr std::uint32_t group3[1] = {0xA2};
    static constexpr std::uint32_t group7[1] = {0xA3};
    static constexpr std::uint8_t set0[2] = {5, 200};
    static bool Read(quon::CObjectRecord*, quon::CQuonSystem*, SRenderPartTables* out) {
        static const SPartHashList groups[8] = {{group0, 2}, {}, {}, {group3, 1}, {}, {}, {}, {group7, 1}};
        static const SPartIdList sets[1] = {{set0, 2}};
        out->parts = SortedByteTable{keys, bits, 4};
        out->groups = groups;
        out->groupCount = 8;
        out->partsSets = sets;
        out->partsSetCount = 1;
        out->materialTableCount = 2;
        return true;
    }
};

bool Bit(const CModelPlaceable* m, std::uint32_t bit) { return (m->partMask[bit / 64] >> (bit % 64) & 1u) != 0; }

class ModelRenderParts : public testing::Test, public ModelFixture {
protected:
    ModelRenderParts() { previous = SetRenderPartTablesReader(&Tables::Read); }
    ~ModelRenderParts() override { SetRenderPartTablesReader(previous); }
    CModelPlaceable* Make(const Values& extra = Values()) {
        if (named.empty()) Named(displayset, 0x100);
        Values v = extra;
        return Model(Create(v.U32("DisplaysetObjectNameHash", {0x100})));
    }
    RenderPartTablesReader previous = nullptr;
};

TEST_F(ModelRenderParts, PartsSwitchByNameAndUnknownNamesChangeNothing) {
    CModelPlaceable* m = Make();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(SetPartVisible(m, system, 0xA1, false));
    EXPECT_FALSE(Bit(m, 70));
    EXPECT_TRUE(Bit(m, 69));
    EXPECT_FALSE(SetPartVisible(m, system, 0xBEEF, false));
    EXPECT_EQ(m->partMask[0], ~0ull);
    EXPECT_EQ(m->partMask[1], ~(1ull << 6));
    EXPECT_EQ(m->partMask[2], ~0ull);
    const std::uint32_t list[] = {0xA0, 0xBEEF, 0xA3};
    EXPECT_EQ(SetPartsVisible(m, system, list, 3, false), 2u);
    EXPECT_FALSE(Bit(m, 0));
    EXPECT_FALSE(Bit(m, 255));
    EXPECT_TRUE(SetPartVisible(m, system, 0xA3, true));
    EXPECT_TRUE(Bit(m, 255));
}

TEST_F(ModelRenderParts, GroupsThreeAndSevenNeverShowAndGroupsReachAdditionalModels) {
    CModelPlaceable* m = Make();
    CModelPlaceable* child = Make();
    quon::CObjectRecord* childRecord = created.back();
    quon::CObjectRecord* slots[1] = {childRecord};
    m->additionalModels = slots;
    m->additionalModelCount = 1;
    EXPECT_TRUE(SetPartGroupVisible(m, system, 3, true, true));
    EXPECT_FALSE(Bit(m, 130)) << "group 3 switched on goes off";
    EXPECT_FALSE(Bit(child, 130)) << "recursive";
    for (std::uint64_t& w : m->partMask) w = 0;
    EXPECT_TRUE(SetPartGroupVisible(m, system, 0, true, false));
    EXPECT_TRUE(Bit(m, 0));
    EXPECT_TRUE(Bit(m, 70));
    EXPECT_FALSE(SetPartGroupVisible(m, system, 9, true, false)) << "no such group";
    SetAllRenderParts(m, system, true, false);
    EXPECT_FALSE(Bit(m, 130));
    EXPECT_FALSE(Bit(m, 255));
    EXPECT_TRUE(Bit(m, 131));
    m->additionalModels = nullptr;
    m->additionalModelCount = 0;
}

TEST_F(ModelRenderParts, ResetShowsTheSelectionOrEverythingAndPartsSetsDecideTheEffectiveMask) {
    CModelPlaceable* plain = Make();
    for (std::uint64_t& w : plain->partMask) w = 0;
    plain->partsSet = 3.0f;
    ResetSelectedRenderParts(plain, system);
    EXPECT_EQ(plain->partsSet, -1.0f);
    EXPECT_EQ(plain->partMask[3], ~0ull) << "no selection: all parts";

    CModelPlaceable* m = Make(Values().U32("SelectRenderParts", {0xA2, 0xBEEF}));
    ResetSelectedRenderParts(m, system);
    EXPECT_EQ(m->partMask[0] | m->partMask[1] | m->partMask[3], 0u);
    EXPECT_EQ(m->partMask[2], 1ull << 2) << "only part 0xA2 (bit 130)";

    std::uint64_t mask[4] = {7, 7, 7, 7};
    GetEffectivePartMask(m, system, mask, 9);
    EXPECT_EQ(mask[2], 1ull << 2) << "no parts set chosen: partMask";
    m->partsSet = 0.5f;
    GetEffectivePartMask(m, system, mask, 4);
    EXPECT_EQ(mask[0], 1ull << 5);
    EXPECT_EQ(mask[3], 1ull << 8);
    m->partsSet = 1.0f;
    GetEffectivePartMask(m, system, mask, 2);
    EXPECT_EQ(mask[0], 0u) << "set 1 does not exist: partMask";
    EXPECT_EQ(mask[3], 1ull << 8) << "only two words written";
}

TEST_F(ModelRenderParts, MaterialTablesAreChosenWithinTheDisplaysetsCount) {
    CModelPlaceable* m = Make();
    m->materialTable = 5;
    EXPECT_TRUE(SelectMaterialTable(m, system, 0));
    EXPECT_EQ(m->materialTable, 0);
    EXPECT_TRUE(SelectMaterialTable(m, system, 2));
    EXPECT_EQ(m->materialTable, 2);
    EXPECT_FALSE(SelectMaterialTable(m, system, 3));
    EXPECT_EQ(m->materialTable, 2);
    m->renderFlags |= kRenderFlagNotModelDisplayset;
    EXPECT_FALSE(SelectMaterialTable(m, system, 0)) << "not a model's displayset";
    m->renderFlags &= ~kRenderFlagNotModelDisplayset;
    quon::CObjectRecord* displayset = m->displaysetRecord;
    m->displaysetRecord = nullptr;
    EXPECT_FALSE(SelectMaterialTable(m, system, 0));
    m->displaysetRecord = displayset;
}

TEST_F(ModelRenderParts, ReplacementMapsNameTheFirstPairOfEachMaterial) {
    const std::uint32_t materials[3] = {0x10, 0x20, 0x30};
    const std::uint32_t pairs[6] = {0x20, 0xA, 0x40, 0xB, 0x20, 0xC};
    STextureOverride* map = MakeTextureOverride(&fixture.services.Allocator(), materials, 3, pairs, 3);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->materialCount, 3u);
    EXPECT_EQ(map->pairIndex[0], -1);
    EXPECT_EQ(map->pairIndex[1], 0) << "the first of two pairs";
    EXPECT_EQ(map->pairIndex[2], -1);
    EXPECT_EQ(map->objects[2], nullptr);
    fixture.services.Allocator().Free(map);

    // One map per level, in a row in one block: the second level's materials 0x40 and 0x50.
    const std::uint32_t second[2] = {0x40, 0x50};
    const SMaterialNames levels[2] = {{materials, 3}, {second, 2}};
    STextureOverride* maps = MakeTextureOverrides(&fixture.services.Allocator(), levels, 2, pairs, 3);
    ASSERT_NE(maps, nullptr);
    EXPECT_EQ(maps[0].pairIndex[1], 0);
    ASSERT_EQ(maps[1].materialCount, 2u);
    EXPECT_EQ(maps[1].pairIndex[0], 1);
    EXPECT_EQ(maps[1].pairIndex[1], -1);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(maps[1].objects), reinterpret_cast<unsigned char*>(maps[0].pairIndex) + 12)
        << "the second level's arrays follow the first's";
    fixture.services.Allocator().Free(maps);

    CModelPlaceable* m = Make();
    EXPECT_TRUE(CopyMaterialReplacementPairs(m, system, pairs, 3));
    EXPECT_EQ(m->textureOverrideCount, 1u) << "a displayset without materials still gets its map";
    EXPECT_EQ(static_cast<STextureOverride*>(m->textureOverrides)->materialCount, 0u);
    EXPECT_TRUE(CopyMaterialReplacementPairs(m, system, nullptr, 0));
    EXPECT_EQ(m->textureOverrides, nullptr) << "no pairs: no map";
}

} // namespace model_render_parts_test
