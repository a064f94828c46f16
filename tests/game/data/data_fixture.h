#pragma once
// Test support for game/data: application heap 0 over a block owned by the test, the game
// file system of the archive tests, and a builder-made archive of all 247 tables.
//
//   test::GameDataFixture data;
//   data.Tables().Set(224, unitTypes.Bytes());
//   data.StartArchive();                      // writes the pairs, starts the archive
//   StartExcelDataSystems();

#include "engine/file/archive/link_data_archive.h"
#include "game/memory/app_memory_allocator.h"
#include "tests/engine/file/game/game_file_fixture.h"
#include "tools/data/excel_table_writer.h"
#include "tools/base/link_data_writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace test {

class GameDataFixture {
public:
    explicit GameDataFixture(std::size_t heapSize = std::size_t{48} << 20) : m_heapBlock(heapSize) {
        EXPECT_TRUE(GetAppHeap(0).Initialize(m_heapBlock.Data(), m_heapBlock.Size(), 0));
        m_game.Game().language = 1;  // EN
        std::memset(m_content.Availability(), 0, kDlcEntryCount);
    }
    ~GameDataFixture() {
        StopGameSystems();
        GetAppHeap(0).Teardown();
    }

    tools::ExcelTableSet& Tables() { return m_tables; }
    tools::LinkDataPair& Common() { return m_common; }
    tools::LinkDataPair& Language() { return m_language; }
    /// Writes every table into the pairs (unless `withTables` is false), writes the files and
    /// starts the archive.
    bool StartArchive(bool withTables = true) {
        if (withTables) m_tables.AddTo(m_common, m_language);
        m_common.WriteFiles(m_game.Root(), "");
        m_language.WriteFiles(m_game.Root(), "EN");
        return StartGameSystems(m_game.Services(), &m_content);
    }
    GameFileSystem& Game() { return m_game; }

private:
    AlignedBlock m_heapBlock;
    GameFileSystem m_game;
    CDownloadableContentManager m_content;
    tools::ExcelTableSet m_tables;
    tools::LinkDataPair m_common;
    tools::LinkDataPair m_language;
};

} // namespace test
