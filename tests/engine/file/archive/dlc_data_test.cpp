// Downloadable-content fix-data files: the scan, the size limits and the parser.

#include "engine/file/archive/dlc_data.h"

#include "engine/file/game/file_reader.h"
#include "tests/engine/file/game/game_file_fixture.h"
#include "tools/base/link_data_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace dlc_data_test {

namespace {

uint32_t ItemOf(int32_t contentIndex) {
    for (const SDlcItemRow& row : kDlcItemRows) {
        if (row.contentIndex == contentIndex) return row.itemNumber;
    }
    return 0;
}

TEST(DlcData, AnEmptyFolderMarksEverythingAvailableAndFindsNoContent) {
    test::GameFileSystem game;
    uint8_t availability[kDlcEntryCount] = {};
    uint64_t bitmap[7] = {};
    ScanDownloadableContent(availability, bitmap);
    for (uint8_t byte : availability) ASSERT_EQ(byte, 255);
    for (uint64_t word : bitmap) EXPECT_EQ(word, 0u);
    EXPECT_FALSE(ReadDownloadableContentFixData(65, nullptr));
    EXPECT_FALSE(ReadDownloadableContentFixData(5, nullptr)) << "no row";
}

TEST(DlcData, TheScanAndTheFullReadHaveTheirOwnSizeLimits) {
    test::GameFileSystem game;
    tools::WriteBytesFile(tools::DlcFixDataPath(game.Root(), ItemOf(65)), std::vector<uint8_t>(1048576, 1));
    tools::WriteBytesFile(tools::DlcFixDataPath(game.Root(), ItemOf(224)), std::vector<uint8_t>(10, 2));
    tools::WriteBytesFile(tools::DlcFixDataPath(game.Root(), ItemOf(3)), std::vector<uint8_t>{});
    CDownloadableContentManager manager;
    manager.Refresh();
    EXPECT_FALSE(manager.HasContent(65)) << "1048576 bytes is too large for the scan";
    EXPECT_TRUE(manager.HasContent(224));
    EXPECT_FALSE(manager.HasContent(3)) << "an empty file";
    EXPECT_TRUE(ReadDownloadableContentFixData(65, nullptr)) << "but not for the full read";
    EXPECT_FALSE(ReadDownloadableContentFixData(3, nullptr));
}

TEST(DlcData, RejectedFixDataClearsTheContentBit) {
    test::GameFileSystem game;
    tools::WriteBytesFile(tools::DlcFixDataPath(game.Root(), ItemOf(100)), std::vector<uint8_t>{1, 2, 3});
    tools::WriteBytesFile(tools::DlcFixDataPath(game.Root(), ItemOf(101)), std::vector<uint8_t>{9});
    SetDlcFixDataParser([](CFileReader& reader, const uint8_t* buffer, uint64_t size, int32_t index, void* out) {
        EXPECT_TRUE(reader.IsPackedFile());
        *static_cast<int32_t*>(out) = index;
        return size == 3 && buffer[0] == 1;
    });
    int32_t record = -1;
    CDownloadableContentManager manager;
    manager.Refresh(&record);
    SetDlcFixDataParser(nullptr);
    EXPECT_TRUE(manager.HasContent(100));
    EXPECT_FALSE(manager.HasContent(101));
}

} // namespace

}  // namespace dlc_data_test
