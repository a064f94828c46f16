// The resource-hash maps built from builder-made tables: lowest row wins, fixed scans past
// the table's end, resource-id values, the character map's key 0, none values, release, and
// a build whose container cannot be allocated.

#include "game/data/table/excel_data_map.h"

#include "game/data/table/excel_data_manager.h"
#include "tests/game/data/data_fixture.h"

#include <gtest/gtest.h>

namespace excel_data_map_test {

class ExcelDataMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        tools::ExcelTableImage se(8);  // 10 rows: rows 10..1523 read as zero
        for (uint32_t i = 0; i < 10; ++i) se.AddRow();
        se.Set<uint32_t>(2, 0, 0xA0A0);
        se.Set<uint32_t>(5, 0, 0xA0A0);  // the same hash again: row 2 keeps it
        se.Set<uint32_t>(9, 0, 0xB0B0);
        m_data.Tables().Set(170, se.Bytes());

        tools::ExcelTableImage effects(16);
        effects.AddRow();
        const uint32_t e = effects.AddRow();
        effects.Set<uint32_t>(e, 0, 0x1111);
        effects.Set<uint32_t>(e, 4, 0x2222);
        effects.Set<uint32_t>(e, 8, 0x3333);
        m_data.Tables().Set(61, effects.Bytes());

        tools::ExcelTableImage models(12);
        auto model = [&](uint32_t modelHash, uint32_t charaHash, int16_t rsc) {
            const uint32_t r = models.AddRow();
            models.Set<uint32_t>(r, 0, modelHash);
            models.Set<uint32_t>(r, 4, charaHash);
            models.Set<int16_t>(r, 8, rsc);
        };
        model(0x100, 0x200, 998);
        model(0x101, 0x201, 1200);
        model(0x102, 0x202, -5);
        model(0x103, 0, 17);      // character hash 0: key 0 enters map 6
        model(0, 0x204, 18);      // model hash 0: nothing in map 6
        m_data.Tables().Set(102, models.Bytes());
        ASSERT_TRUE(m_data.StartArchive());
    }
    void TearDown() override { StopExcelDataSystems(); }
    test::GameDataFixture m_data;
};

TEST_F(ExcelDataMapTest, FindAnswersRowsResourceIdsAndNoneValues) {
    ASSERT_TRUE(StartExcelDataSystems());
    struct Case {
        int map;
        uint32_t key;
        int32_t expected;
    };
    const Case cases[] = {
        {1, 0xA0A0, 2}, {1, 0xB0B0, 9}, {1, 0, -1}, {1, 0xCCCC, -1},
        {2, 0x1111, 1}, {3, 0x2222, 1}, {4, 0x3333, 1}, {3, 0x1111, -1}, {3, 0, -1},
        {5, 0x100, 998}, {5, 0x101, 999}, {5, 0x102, 999}, {5, 0x103, 17}, {5, 0, 999}, {5, 0x9999, 999},
        {6, 0x200, 998}, {6, 0, 17}, {6, 0x204, 999},
        {0, 0, -1}, {0, 0x1234, -1}, {7, 0, -1},
    };
    for (const Case& c : cases) {
        IExcelDataMapBase* map = ExcelDataMapManager()->GetMap(uint64_t(c.map));
        ASSERT_NE(map, nullptr);
        int32_t found = 0;
        switch (c.map) {
        case 0: found = FindExcelMap<CQuonHash2BgmMap>(c.key); break;
        case 1: found = FindExcelMap<CQuonHash2SeMap>(c.key); break;
        case 2: found = FindExcelMap<CQuonHash2EffectDataMap>(c.key); break;
        case 3: found = FindExcelMap<CQuonHash2EffectDispMap>(c.key); break;
        case 4: found = FindExcelMap<CQuonHash2EffectVmkDispMap>(c.key); break;
        case 5: found = FindExcelMap<CQuonHash2ModelDispMap>(c.key); break;
        case 6: found = FindExcelMap<CQuonCharaHash2RscDispMap>(c.key); break;
        default: found = FindExcelMap<CQuonHash2EventFaceDispMap>(c.key); break;
        }
        EXPECT_EQ(found, c.expected) << "map " << c.map << " key " << c.key;
    }
    auto* se = static_cast<CQuonHash2SeMap*>(ExcelDataMapManager()->GetMap(1));
    EXPECT_EQ(se->GetHashMap()->GetCount(), 2u) << "at most the table's rows";
    EXPECT_EQ(se->GetHashMap()->GetMaxElements(), 3u) << "three rows had a hash";
    auto* bgm = static_cast<CQuonHash2BgmMap*>(ExcelDataMapManager()->GetMap(0));
    EXPECT_EQ(bgm->GetHashMap()->GetMaxElements(), 1u) << "an empty table builds an empty map";
}

TEST_F(ExcelDataMapTest, ReleasedAndUnbuiltMapsFindNothing) {
    ASSERT_TRUE(StartExcelDataSystems());
    auto* se = static_cast<CQuonHash2SeMap*>(ExcelDataMapManager()->GetMap(1));
    se->Release();
    se->Release();
    EXPECT_EQ(se->GetHashMap(), nullptr);
    EXPECT_EQ(se->Find(0xA0A0), -1);
    auto* model = new CQuonHash2ModelDispMap;
    EXPECT_EQ(model->Find(0x100), 999) << "never built";
    model->Release();
    delete model;
    DestroyExcelDataMapManager();
    EXPECT_EQ(FindExcelMap<CQuonHash2SeMap>(0xA0A0), -1) << "no map list";
}

TEST_F(ExcelDataMapTest, ABuildWithoutMemoryFailsAndItsMapFindsNothing) {
    ASSERT_TRUE(StartExcelDataSystems());
    std::vector<void*> held;  // exhaust heap 0
    while (void* p = GetAppHeap(0).Allocate(4096, SAllocTag{48, 0, nullptr})) held.push_back(p);
    while (void* p = GetAppHeap(0).Allocate(16, SAllocTag{48, 0, nullptr})) held.push_back(p);
    IExcelDataMapBase* se = ExcelDataMapManager()->GetMap(1);
    EXPECT_FALSE(se->Build());
    EXPECT_EQ(FindExcelMap<CQuonHash2SeMap>(0xA0A0), -1);
    for (void* p : held) GetAppHeap(0).Free(p);
    DestroyExcelDataMapManager();
    ASSERT_TRUE(CreateExcelDataMapManager());
    EXPECT_TRUE(ExcelDataMapManager()->CreateAndBuildAll());
    EXPECT_EQ(FindExcelMap<CQuonHash2SeMap>(0xA0A0), 2);
}

} // namespace excel_data_map_test
