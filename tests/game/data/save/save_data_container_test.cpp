// The save blocks, their categories and the save image: the category rules as one table,
// the golden image, write-then-read, builder-made images of older versions read with absent
// fields defaulted, images too short for their version refused without changing anything,
// refused request kinds and the header stamp.

#include "game/data/save/save_data_container.h"

#include "game/data/save/play_timer.h"
#include "game/data/save/save_slot_summary.h"
#include "tests/game/data/data_fixture.h"
#include "tools/save/save_image_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace save_data_container_test {

// CRC-32 (reflected, polynomial 0xEDB88320) of the golden image.
uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

class SaveDataContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateSaveDataContainer());
        m_saves = SaveDataContainer();
        ASSERT_NE(m_saves->GetImage(), nullptr);
    }
    void TearDown() override { DestroySaveDataContainer(); }

    // Loads `image` into the buffer as the storage would and reads it.
    bool Load(const std::vector<uint8_t>& image) {
        if (image.size() > m_saves->GetImageCapacity()) return false;
        std::memcpy(m_saves->GetImage(), image.data(), image.size());
        m_saves->SetImageSize(image.size());
        return m_saves->Serialize(kSaveRequestLoad);
    }
    // Every copy of every block, as bytes (to see that nothing changed).
    std::vector<uint8_t> AllCopies() const {
        std::vector<uint8_t> out;
        m_saves->Serialize(kSaveRequestSave);
        out.assign(m_saves->GetImage(), m_saves->GetImage() + m_saves->GetSerializedSize());
        return out;
    }

    test::GameDataFixture m_data;
    CSaveDataContainer* m_saves = nullptr;
};

TEST_F(SaveDataContainerTest, CategoryRulesOfEveryBlock) {
    struct Case {
        int32_t id;
        bool category[6];
    };
    const Case cases[] = {
        {1, {true, false, false, false, true, true}},
        {2, {true, true, true, true, true, true}},
        {9, {true, true, true, true, false, false}},
        {10, {true, true, true, true, false, false}},
        {11, {true, true, true, true, true, true}},
        {17, {true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        ISaveData* block = m_saves->GetBlock(c.id);
        ASSERT_NE(block, nullptr) << c.id;
        for (int32_t category = 0; category < 6; ++category) {
            EXPECT_EQ(block->HasCategory(category), c.category[category]) << c.id << " " << category;
        }
        EXPECT_FALSE(block->HasCategory(6));
        EXPECT_FALSE(block->HasCategory(-1));
        SByteStream stream = MakeByteStream(m_saves->GetImage(), 64, 39, kStreamWrite);
        EXPECT_FALSE(block->SerializeCategory(0, stream)) << c.id;
    }
    for (int32_t id = 1; id <= 17; ++id) EXPECT_EQ(m_saves->GetEntry(id).id, id);
    EXPECT_EQ(m_saves->GetEntry(0).block, nullptr);

    // Committing category 1 on the header does nothing; restoring 4 leaves the flow record.
    auto* flow = LiveSaveRecord<SFlowSaveData>(9);
    flow->scenario = 77;
    m_saves->CommitCategory(4);
    flow->scenario = 12;
    m_saves->RestoreCategory(4);
    EXPECT_EQ(flow->scenario, 12) << "the flow block keeps no category 4";
    m_saves->GetBlock(1)->CommitToCategory(1);
    EXPECT_EQ(m_saves->GetBlock(1)->GetRecord(1, 0), nullptr);

    EXPECT_EQ(m_saves->GetBlock(11)->GetSectionSize(2, 18), 100u * 2796u);
    EXPECT_EQ(m_saves->GetBlock(1)->GetSectionSize(1, 39), 0u);
    EXPECT_EQ(m_saves->GetBlock(1)->GetSectionSize(7, 39), 0u);
}

TEST_F(SaveDataContainerTest, ResetToDefaultsReachesEveryCopy) {
    auto* player = LiveSaveRecord<SPlayerOptionSaveData>(3, 1);
    player->playerLevelSetting = 3;
    m_saves->CommitCategory(5);
    ISaveData* block = m_saves->GetBlock(3);
    block->ResetToDefaults();
    for (int32_t copy = 0; copy <= 5; ++copy) {
        for (uint64_t i = 0; i < 2; ++i) {
            const auto* r = static_cast<const SPlayerOptionSaveData*>(block->GetRecord(copy, i));
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->playerLevelSetting, 8);
            EXPECT_EQ(r->playerSwitch0, 1);
            EXPECT_EQ(r->playerOption4, 1);
        }
    }
    auto* common = LiveSaveRecord<SCommonSaveData>(4);
    EXPECT_EQ(common->selectedOfficer[0], 65535);
    EXPECT_EQ(common->corpsSlot[2], 255);
    auto* weapon = LiveSaveRecord<SHaveWeaponSaveData>(7, 1679);
    EXPECT_EQ(weapon->weaponId, 65535);
    EXPECT_EQ(weapon->skillId[7], 255);
    auto* reward = LiveSaveRecord<SRewardSaveData>(16, 255);
    EXPECT_EQ(reward->source, -1);
    EXPECT_EQ(reward->weaponId, -1);
    EXPECT_EQ(reward->owner, 255);
    auto* officer = LiveSaveRecord<SHazanBushouSaveData>(11, 99);
    EXPECT_EQ(officer->equippedHorseSlot, -1);
    EXPECT_EQ(officer->equippedWeaponSlot, -1);
    EXPECT_EQ(officer->weaponArtSlot[119], -1);
    EXPECT_EQ(officer->itemSlot[7], 255);
}

TEST_F(SaveDataContainerTest, TheDefaultImageIsPinned) {
    ASSERT_TRUE(m_saves->Serialize(kSaveRequestSave));
    const uint8_t* image = m_saves->GetImage();
    ASSERT_EQ(m_saves->GetSerializedSize(), 1626011u);
    EXPECT_EQ(image[0], 0x27);
    EXPECT_EQ(image[1], 0);
    EXPECT_EQ(image[2], 0);
    EXPECT_EQ(image[3], 0);
    EXPECT_EQ(Crc32(image, 1626011), 0xE92746A5u) << std::hex << Crc32(image, 1626011);
    EXPECT_EQ(m_saves->GetCategorySize(4, 39), 406402u);
    for (int32_t category : {1, 2, 3}) EXPECT_EQ(m_saves->GetCategorySize(category, 39), 406535u);
    struct Size {
        int32_t version;
        uint64_t bytes;
    };
    for (const Size s : {Size{0, 1086439}, Size{1, 1086439}, Size{13, 1157087}, Size{17, 1164547}, Size{18, 1574147},
                         Size{25, 1589319}, Size{30, 1613782}, Size{33, 1619787}, Size{35, 1623947}, Size{37, 1626011},
                         Size{38, 1626011}, Size{39, 1626011}}) {
        EXPECT_EQ(m_saves->GetSerializedSize(s.version), s.bytes) << s.version;
    }
}

TEST_F(SaveDataContainerTest, TheEngineAndTheBuilderAgreeOnEveryRecordAtEveryVersion) {
    tools::SaveImageWriter writer;
    for (int32_t version = 0; version <= 39; ++version) {
        for (int32_t id = 1; id <= 17; ++id) {
            EXPECT_EQ(GetSaveRecordSize(id, version), writer.RecordSize(id, version)) << id << " v" << version;
        }
    }
    // At version 39 the builder's image read and written again is the same bytes.
    const std::vector<uint8_t> image = writer.Image(39);
    ASSERT_TRUE(Load(image));
    ASSERT_TRUE(m_saves->Serialize(kSaveRequestSave));
    ASSERT_EQ(m_saves->GetSerializedSize(), image.size());
    EXPECT_EQ(std::memcmp(m_saves->GetImage(), image.data(), image.size()), 0);
}

TEST_F(SaveDataContainerTest, WriteThenReadLeavesEveryCategoryEqual) {
    tools::SaveImageWriter writer;
    ASSERT_TRUE(Load(writer.Image(39)));  // distinct values in every category
    const std::vector<uint8_t> before = AllCopies();
    ASSERT_TRUE(m_saves->Serialize(kSaveRequestSave));
    ASSERT_TRUE(m_saves->Serialize(kSaveRequestLoad));
    EXPECT_EQ(AllCopies(), before);
    EXPECT_EQ(m_saves->GetFormatVersion(), 39u);
}

TEST_F(SaveDataContainerTest, OlderImagesReadWithAbsentFieldsDefaulted) {
    tools::SaveImageWriter writer;
    struct Field {
        int32_t block;
        const char* name;
        int32_t from;
        uint64_t absent;
    };
    // Category 4 of each image is checked (restored last would be 3; read the copy directly).
    const Field fields[] = {
        {1, "saveTime", 24, 0},        {1, "playTime", 28, 0},       {1, "savedOption10", 28, 1},
        {1, "snapshotLayoutIndex", 33, 0},
        {2, "option10", 2, 1},         {2, "option13", 8, 0},        {2, "option11", 17, 1},
        {3, "playerLevelSetting", 19, 8},
        {4, "money", 0, 0},            {4, "corpsSlot", 13, 255},    {4, "contentFlags", 21, 0},
        {4, "officerUnlockFlags", 35, 0}, {4, "commonOption", 34, 1}, {4, "presetDropObtained", 35, 0},
        {4, "reservedByte", 26, 255},
        {5, "missionResult", 2, 255},  {5, "bestGrade", 31, 255},
        {7, "locked", 7, 0},           {7, "inUse", 25, 0},
        {11, "weaponArtFlags", 18, 0}, {11, "growthRank", 22, 0},   {11, "growthRank2", 22, 1},
        {12, "flags", 12, 0},          {12, "specialSlot", 25, 0},
        {13, "itemShopStock", 4, 0},   {13, "stableLevel", 0, 0},
        {16, "owner", 9, 255},         {16, "presetWeaponRow", 36, 255},
    };
    auto read = [](int32_t block, const char* name, const void* record) -> uint64_t {
        const std::string n = name;
        switch (block) {
        case 1: {
            const auto* r = static_cast<const SHeaderSaveData*>(record);
            if (n == "saveTime") return r->saveTime;
            if (n == "playTime") return r->playTime;
            if (n == "savedOption10") return r->savedOption10;
            return r->snapshotLayoutIndex;
        }
        case 2: {
            const auto* r = static_cast<const SOptionSaveData*>(record);
            return n == "option10" ? r->options[10] : n == "option13" ? r->options[13] : r->options[11];
        }
        case 3: return static_cast<const SPlayerOptionSaveData*>(record)->playerLevelSetting;
        case 4: {
            const auto* r = static_cast<const SCommonSaveData*>(record);
            if (n == "money") return r->money;
            if (n == "corpsSlot") return r->corpsSlot[0];
            if (n == "contentFlags") return r->contentFlags[0];
            if (n == "officerUnlockFlags") return r->officerUnlockFlags[0];
            if (n == "commonOption") return r->commonOption;
            if (n == "reservedByte") return r->reservedByte;
            return r->presetDropObtained[0];
        }
        case 5: {
            const auto* r = static_cast<const SScenarioSaveData*>(record);
            return n == "missionResult" ? r->missionResult[0] : r->bestGrade[0];
        }
        case 7: {
            const auto* r = static_cast<const SHaveWeaponSaveData*>(record);
            return n == "locked" ? r->locked : r->inUse;
        }
        case 11: {
            const auto* r = static_cast<const SHazanBushouSaveData*>(record);
            if (n == "weaponArtFlags") return r->weaponArtFlags[0];
            return n == "growthRank" ? r->growthRank : r->growthRank2;
        }
        case 12: {
            const auto* r = static_cast<const SHaveHorseSaveData*>(record);
            return n == "flags" ? r->flags : r->specialSlot;
        }
        case 13: {
            const auto* r = static_cast<const SResidenceSaveData*>(record);
            return n == "itemShopStock" ? r->itemShopStock[0] : r->stableLevel;
        }
        default: {
            const auto* r = static_cast<const SRewardSaveData*>(record);
            return n == "owner" ? r->owner : r->presetWeaponRow;
        }
        }
    };
    for (int32_t version : {0, 13, 18, 27, 34, 36, 39}) {
        const std::vector<uint8_t> image = writer.Image(version);
        ASSERT_EQ(image.size(), m_saves->GetSerializedSize(version)) << version;
        ASSERT_TRUE(Load(image)) << version;
        EXPECT_EQ(m_saves->GetFormatVersion(), uint32_t(version));
        for (const Field& f : fields) {
            const void* record = m_saves->GetBlock(f.block)->GetRecord(4, 0);
            const uint64_t expected = version >= f.from ? writer.Pattern(f.block, 4, 0, f.name, 0) : f.absent;
            EXPECT_EQ(read(f.block, f.name, record), expected) << "v" << version << " block " << f.block << " " << f.name;
        }
    }
}

TEST_F(SaveDataContainerTest, ImagesShortOfTheirVersionAreRefusedAndChangeNothing) {
    tools::SaveImageWriter writer;
    ASSERT_TRUE(Load(writer.Image(39)));
    const std::vector<uint8_t> before = AllCopies();
    struct Case {
        int32_t version;
        int64_t cut;
    };
    for (const Case c : {Case{39, 1}, Case{13, 1}, Case{13, 100000}, Case{0, 1086436}}) {
        std::vector<uint8_t> image = writer.Image(c.version);
        image.resize(image.size() - size_t(c.cut));
        EXPECT_FALSE(Load(image)) << c.version << " " << c.cut;
        EXPECT_EQ(AllCopies(), before) << c.version;
    }
    std::vector<uint8_t> negative = writer.Image(13);
    const int32_t minusOne = -1;
    std::memcpy(negative.data(), &minusOne, 4);
    EXPECT_FALSE(Load(negative));
    std::vector<uint8_t> later = writer.Image(39);
    const int32_t forty = 40;
    std::memcpy(later.data(), &forty, 4);
    EXPECT_TRUE(Load(later)) << "later versions read with the current layout";
}

TEST_F(SaveDataContainerTest, RecordsNeverPassTheEndOfTheirStream) {
    for (const SByteStream& base : {MakeByteStream(nullptr, 0, 39, kStreamWrite), MakeByteStream(nullptr, 0, 39, kStreamRead)}) {
        std::vector<uint8_t> bytes(41);  // the header needs 42 at version 39
        SByteStream stream = base;
        stream.base = stream.current = bytes.data();
        stream.size = uint32_t(bytes.size());
        SHeaderSaveData header;
        EXPECT_FALSE(SerializeRecord(stream, header)) << stream.mode;
        EXPECT_LE(stream.current - stream.base, 41) << stream.mode;
    }
}

TEST_F(SaveDataContainerTest, OtherRequestKindsTouchNothing) {
    tools::SaveImageWriter writer;
    const std::vector<uint8_t> image = writer.Image(39);
    ASSERT_TRUE(Load(image));
    const std::vector<uint8_t> copies = AllCopies();
    std::memcpy(m_saves->GetImage(), image.data(), image.size());
    for (int32_t kind : {5, 6, 7, 8, 9, 10, 11, -1}) {
        EXPECT_FALSE(m_saves->Serialize(kind)) << kind;
        EXPECT_EQ(std::memcmp(m_saves->GetImage(), image.data(), image.size()), 0) << kind;
    }
    EXPECT_EQ(AllCopies(), copies);
}

uint32_t g_now = 1000;
uint32_t FakeNow() { return g_now; }

TEST_F(SaveDataContainerTest, TheStampCapsPlayTimeAndFillsTheHeader) {
    SetPlayTimerSource(&FakeNow);
    g_now = 1000;
    ResetPlayTimerMarks();
    auto* common = LiveSaveRecord<SCommonSaveData>(4);
    auto* header = LiveSaveRecord<SHeaderSaveData>(1);
    auto* option = LiveSaveRecord<SOptionSaveData>(2);
    common->playTime = 100;
    g_now = 1060;
    const uint32_t calls = GetSaveSlotSummaryCalls();
    option->options[10] = 0;
    m_saves->StampSaveHeader(true);
    EXPECT_EQ(common->playTime, 160u);
    EXPECT_EQ(header->playTime, 160u);
    EXPECT_EQ(header->formatVersion, 39u);
    EXPECT_EQ(header->savedOption10, 0);
    EXPECT_EQ(header->battleKind, -1) << "no battle: 255";
    EXPECT_NE(common->saveTime, 0u);
    EXPECT_EQ(header->saveTime, common->saveTime);
    EXPECT_EQ(GetSaveSlotSummaryCalls(), calls + 1);

    common->playTime = 4000000;
    option->options[10] = 7;  // not 0 or 1: left as it was
    m_saves->StampSaveHeader(false);
    EXPECT_EQ(header->playTime, 3599999u);
    EXPECT_EQ(header->savedOption10, 0);
    g_now = 5000000;
    m_saves->StampSaveHeader(true);
    EXPECT_EQ(common->playTime, 3599999u) << "capped, never wrapped";
    SetPlayTimerSource(nullptr);
}

TEST_F(SaveDataContainerTest, AFailedCreatorStopsConstructionWithoutABuffer) {
    SaveBlockCreateFunc registry[kSaveBlockSlots];
    std::copy(std::begin(CSaveBlockRegistry), std::end(CSaveBlockRegistry), registry);
    registry[6] = [](uint64_t, uint64_t, bool, bool) -> ISaveData* { return nullptr; };
    auto* container = new CSaveDataContainer;
    EXPECT_FALSE(container->Construct(registry));
    EXPECT_NE(container->GetBlock(5), nullptr);
    EXPECT_EQ(container->GetBlock(6), nullptr);
    EXPECT_EQ(container->GetBlock(7), nullptr);
    EXPECT_EQ(container->GetImage(), nullptr);
    EXPECT_FALSE(container->Serialize(kSaveRequestSave));
    delete container;
}

} // namespace save_data_container_test
