// The catalogue and registry as one table, and the data manager: loading all 247 builder-made
// tables (language tables from the language pair), the reference copy of table 224, and
// the two ways LoadAll stops.

#include "game/data/table/excel_data_manager.h"

#include "game/data/table/excel_data_registry.h"
#include "game/data/table/excel_row.h"
#include "tests/game/data/data_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace excel_data_manager_test {

class ExcelDataManagerTest : public ::testing::Test {
protected:
    void TearDown() override { StopExcelDataSystems(); }
    test::GameDataFixture m_data;
};

TEST_F(ExcelDataManagerTest, TheCatalogueMakesOneTableOfEachId) {
    std::set<int32_t> entries;
    int languageTables = 0;
    for (int32_t id = 0; id < kExcelTableIdBound; ++id) {
        const SExcelDataCreatorEntry& entry = g_excelDataRegistry[id];
        EXPECT_EQ(entry.reserved, 0u);
        if (id == 0 || id == 248) {
            EXPECT_EQ(entry.creator, nullptr) << id;
            continue;
        }
        const SExcelCatalogueRow& row = kExcelCatalogue[id - 1];
        ASSERT_EQ(row.tableId, id);
        EXPECT_EQ(entry.creator, row.creator) << id;
        EXPECT_TRUE(entries.insert(row.archiveEntryId).second) << "entry shared: " << row.archiveEntryId;
        const bool language = row.archiveEntryId >= 1161 && row.archiveEntryId <= 2075;
        languageTables += language ? 1 : 0;
        EXPECT_TRUE(language || (row.archiveEntryId >= 6 && row.archiveEntryId <= 208)) << id;
        IExcelData* table = entry.creator(&id);
        ASSERT_NE(table, nullptr) << id;
        EXPECT_EQ(table->GetTableId(), id);
        EXPECT_EQ(table->GetArchiveEntryId(), row.archiveEntryId);
        EXPECT_EQ(table->GetRowCount(), 0u);
        EXPECT_EQ(static_cast<CExcelDataBase*>(table)->GetRowSize(), row.rowSize) << id;
        delete table;
    }
    EXPECT_EQ(languageTables, 47);
    struct Known {
        int32_t id, entry;
        uint32_t rowSize;
    };
    for (const Known k : {Known{1, 6, 40}, Known{247, 208, 48}, Known{21, 1162, 8}, Known{93, 2075, 4},
                          Known{224, 186, 44}, Known{167, 129, 144}}) {
        EXPECT_EQ(kExcelCatalogue[k.id - 1].archiveEntryId, k.entry) << k.id;
        EXPECT_EQ(kExcelCatalogue[k.id - 1].rowSize, k.rowSize) << k.id;
    }
}

TEST_F(ExcelDataManagerTest, ACreatorKeepsTheIdItIsGivenAndFailsOnAFullHeap) {
    int32_t nine = 9;
    IExcelData* a = CreateUnitTypeExcelData(&nine);
    IExcelData* b = CreateUnitTypeExcelData(&nine);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetTableId(), 9);
    EXPECT_EQ(a->GetArchiveEntryId(), 186);
    delete a;
    delete b;
    EXPECT_EQ(CreateExcelData(0), nullptr);
    EXPECT_EQ(CreateExcelData(248), nullptr);
    EXPECT_EQ(CreateExcelData(249), nullptr);

    std::vector<void*> held;  // exhaust heap 0
    while (void* p = GetAppHeap(0).Allocate(4096, SAllocTag{48, 0, nullptr})) held.push_back(p);
    while (void* p = GetAppHeap(0).Allocate(16, SAllocTag{48, 0, nullptr})) held.push_back(p);
    int32_t id = 224;
    EXPECT_EQ(CreateUnitTypeExcelData(&id), nullptr);
    for (void* p : held) GetAppHeap(0).Free(p);
}

TEST_F(ExcelDataManagerTest, LoadsEveryTableAndKeepsTheReferenceCopyPut) {
    tools::ExcelTableImage units(44);
    for (uint32_t i = 0; i < 4; ++i) units.Set<uint32_t>(units.AddRow(), 0, 1000 + i);
    m_data.Tables().Set(224, units.Bytes());
    tools::ExcelTableImage words(4);
    words.SetText(words.AddRow(), 0, "hello");
    m_data.Tables().Set(94, words.Bytes());  // entry 1164: the language pair
    m_data.Common().AddStored(1164, tools::ExcelTableImage(4).Bytes());  // the common copy is not read
    ASSERT_TRUE(m_data.StartArchive());

    ASSERT_TRUE(StartExcelDataSystems());
    CExcelDataManager* manager = ExcelDataManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetTableListCount(), 248u);
    EXPECT_EQ(manager->GetReferenceListCount(), 1u);
    EXPECT_EQ(manager->GetTable(0), nullptr);
    EXPECT_EQ(manager->GetTable(248), nullptr);
    EXPECT_EQ(manager->GetTable(100000), nullptr);
    for (int32_t id = 1; id <= kExcelTableCount; ++id) {
        ASSERT_NE(manager->GetTable(id), nullptr) << id;
        EXPECT_EQ(manager->GetTable(id)->GetTableId(), id);
    }
    const auto* wordTable = GetExcelTable<CWordStringExcelData>();
    ASSERT_EQ(wordTable->GetRowCount(), 1u);
    EXPECT_STREQ(wordTable->GetText(ExcelRow<CWordStringExcelData>(0).bytes), "hello");
    EXPECT_STREQ(wordTable->GetText(ExcelRow<CWordStringExcelData>(1).bytes), "");

    auto* live = GetExcelTable<CUnitTypeExcelData>();
    auto* reference = static_cast<CUnitTypeExcelData*>(manager->GetReferenceTable());
    ASSERT_NE(reference, nullptr);
    EXPECT_NE(static_cast<IExcelData*>(live), manager->GetReferenceTable());
    EXPECT_EQ(RowU32(live->GetRow(3), 0), 1003u);
    EXPECT_EQ(RowU32(reference->GetRow(3), 0), 1003u);
    live->GetMutableRow(3)->bytes[0] = 7;
    EXPECT_EQ(RowU32(ExcelRow<CUnitTypeExcelData>(3), 0), (1003u & ~0xFFu) | 7u) << "the live row changed";
    EXPECT_EQ(RowU32(reference->GetRow(3), 0), 1003u) << "the reference copy stays as loaded";
}

TEST_F(ExcelDataManagerTest, ANullCreatorStopsBeforeAnyLoad) {
    ASSERT_TRUE(m_data.StartArchive());
    SExcelDataCreatorEntry registry[kExcelTableIdBound];
    std::copy(std::begin(g_excelDataRegistry), std::end(g_excelDataRegistry), registry);
    registry[100].creator = [](const int32_t*) -> IExcelData* { return nullptr; };
    auto* manager = new CExcelDataManager;
    ASSERT_TRUE(manager->MakeLists());
    EXPECT_FALSE(manager->LoadAll(registry));
    EXPECT_EQ(manager->GetTableListCount(), 100u) << "null and tables 1..99";
    for (int32_t id = 1; id < 100; ++id) EXPECT_EQ(manager->GetTable(id)->GetRowCount(), 0u) << "none loaded";
    for (int32_t id : {100, 101, 247}) EXPECT_EQ(manager->GetTable(id), nullptr) << id;
    EXPECT_EQ(manager->GetReferenceTable(), nullptr);
    delete manager;  // deletes the 99 tables (the sanitizer sees any left behind)
}

TEST_F(ExcelDataManagerTest, AFailedLoadStopsLoadingAndReadersGetDefaultRows) {
    for (int32_t id : {1, 2, 3, 4, 6}) {
        tools::ExcelTableImage image(kExcelCatalogue[id - 1].rowSize);
        image.Set<uint32_t>(image.AddRow(), 0, 42);
        m_data.Tables().Set(id, image.Bytes());
    }
    m_data.Tables().Omit(5);  // entry 10 absent: table 5 fails to load
    ASSERT_TRUE(m_data.StartArchive());

    EXPECT_FALSE(StartExcelDataSystems());
    CExcelDataManager* manager = ExcelDataManager();
    ASSERT_NE(manager, nullptr);
    for (int32_t id = 1; id <= 4; ++id) EXPECT_EQ(manager->GetTable(id)->GetRowCount(), 1u) << id;
    for (int32_t id = 5; id <= 247; ++id) EXPECT_EQ(manager->GetTable(id)->GetRowCount(), 0u) << id;
    EXPECT_EQ(manager->GetReferenceListCount(), 0u) << "the reference instance is not even created";
    EXPECT_EQ(RowU32(ExcelRow<CComboGrowthWeaponExcelData>(0), 0), 0u) << "table 6 unbound: default row";
    EXPECT_EQ(RowU32(ExcelRow<CComboFlowExcelData>(0), 0), 42u);
}

} // namespace excel_data_manager_test
