// The battle snapshot object: its layout at the current save version, the empty header, the
// copy into the output buffers and the switch to the secondary image.

#include "game/data/save/battle_snapshot.h"

#include "game/data/save/save_data.h"
#include "game/data/save/save_data_container.h"
#include "tests/game/data/data_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace battle_snapshot_test {

int32_t I32At(const uint8_t* bytes, uint32_t offset) {
    int32_t value = 0;
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

class BattleSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateSaveDataContainer());
        ASSERT_TRUE(CreateBattleSnapshot());
        ASSERT_TRUE(CreateBattleSnapshot()) << "a second creation keeps the object";
        snapshot = GetBattleSnapshot();
        ASSERT_NE(snapshot, nullptr);
    }
    void TearDown() override {
        DestroyBattleSnapshot();
        EXPECT_EQ(GetBattleSnapshot(), nullptr);
        DestroySaveDataContainer();
    }

    test::GameDataFixture m_data;
    CBattleSnapshot* snapshot = nullptr;
};

TEST_F(BattleSnapshotTest, TheLayoutFitsTheImageAndTheHeaderStartsEmpty) {
    std::memset(snapshot->images[1], 0xAB, 64);
    ASSERT_TRUE(LayoutBattleSnapshot(*snapshot, 1));
    EXPECT_EQ(snapshot->current, 1);
    const uint64_t progress = SaveDataContainer()->GetCategorySize(2, kSaveFormatVersion);
    const uint64_t expected[kSnapshotSections] = {112, (progress + 15) / 16 * 16, 640000, 300000, 3008, 30000};
    uint64_t offset = 0;
    for (uint32_t s = 0; s < kSnapshotSections; ++s) {
        EXPECT_EQ(snapshot->sectionSizes[s], expected[s]) << s;
        EXPECT_EQ(snapshot->sectionOffsets[s], offset) << s;
        offset += expected[s];
    }
    EXPECT_GT(progress, 0u);
    EXPECT_LE(offset, kSnapshotImageSize) << "the six sections fit one image";
    EXPECT_EQ(GetSnapshotSectionSize(6, kSaveFormatVersion), 0u);

    const uint8_t* header = snapshot->images[1];
    EXPECT_EQ(header[0], 0) << "not valid";
    EXPECT_EQ(I32At(header, 4), -1);
    EXPECT_EQ(I32At(header, 8), 2);
    for (uint32_t at = 12; at < 28; at += 4) EXPECT_EQ(I32At(header, at), -1) << at;
    EXPECT_EQ(header[40], 0) << "the old bytes are cleared";
    EXPECT_FALSE(LayoutBattleSnapshot(*snapshot, 2));
    EXPECT_EQ(snapshot->current, 1);
}

TEST_F(BattleSnapshotTest, OutputsCopyBothImagesAndTheSecondaryImageReportsItsValidByte) {
    snapshot->images[0][5] = 7;
    snapshot->images[1][kSnapshotImageSize - 1] = 9;
    CopySnapshotsToOutput(*snapshot);
    ASSERT_NE(snapshot->outputs[0].data, nullptr);
    EXPECT_EQ(snapshot->outputs[0].size, kSnapshotImageSize);
    EXPECT_EQ(snapshot->outputs[0].data[5], 7);
    EXPECT_EQ(snapshot->outputs[1].data[kSnapshotImageSize - 1], 9);

    snapshot->current = 0;
    EXPECT_FALSE(MarkSnapshotSecondary()) << "image 1 holds no snapshot";
    EXPECT_EQ(snapshot->current, 1) << "but it is current all the same";
    snapshot->images[1][0] = 1;
    EXPECT_TRUE(MarkSnapshotSecondary());
}

} // namespace battle_snapshot_test
