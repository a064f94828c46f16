// BinaryFile and CSVFile objects, the CSV shape and cursor, and resource names from a loaded
// name database.

#include "engine/core/database/data_file_types.h"

#include "engine/core/io/name_database.h"
#include "engine/core/resource/resource_load_request.h"
#include "tests/engine/core/object_database_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace data_file_types_test {

namespace {

quon::SCsvFileData Shape(const char* text) {
    quon::SCsvFileData data;
    quon::SCsvFileData::Init(&data, text);
    return data;
}

TEST(CsvTest, RowsCountLineFeedsAndColumnsOnlyRowsThatEndWithOne) {
    struct Case {
        const char* text;
        std::uint32_t rows;
        std::uint32_t columns;
    };
    const Case cases[] = {
        {"a,b\nc,d,e", 2, 2}, {"a,b\nc,d,e\n", 3, 3}, {"a,b\nc", 2, 2}, {"a,b,c", 1, 0}, {"", 1, 0}, {"\n\n", 3, 1},
    };
    for (const Case& c : cases) {
        const quon::SCsvFileData data = Shape(c.text);
        EXPECT_EQ(data.rowCount, c.rows) << c.text;
        EXPECT_EQ(data.columnCount, c.columns) << c.text;
    }
}

TEST(CsvTest, CursorWalksFieldsAcrossRowsAndStopsAtTheEnd) {
    quon::SCsvCursor cursor;
    const quon::SCsvFileData startsWithText = Shape("abc,d");
    quon::SCsvCursor::Init(&cursor, &startsWithText);
    EXPECT_EQ(cursor.length, 3u);
    const quon::SCsvFileData startsWithComma = Shape(",x");
    quon::SCsvCursor::Init(&cursor, &startsWithComma);
    EXPECT_EQ(cursor.length, 0u);
    const quon::SCsvFileData none{};
    quon::SCsvCursor::Init(&cursor, &none);
    EXPECT_EQ(cursor.position, nullptr);
    EXPECT_FALSE(quon::AdvanceCsvField(&cursor));

    const quon::SCsvFileData walk = Shape("x,y\nz");
    quon::SCsvCursor::Init(&cursor, &walk);
    ASSERT_TRUE(quon::AdvanceCsvField(&cursor));
    EXPECT_EQ(std::string(cursor.position, cursor.length), "y");
    EXPECT_EQ(cursor.row, 0u);
    EXPECT_EQ(cursor.column, 1u);
    ASSERT_TRUE(quon::AdvanceCsvField(&cursor));
    EXPECT_EQ(std::string(cursor.position, cursor.length), "z");
    EXPECT_EQ(cursor.row, 1u);
    EXPECT_EQ(cursor.column, 0u);
    EXPECT_FALSE(quon::AdvanceCsvField(&cursor));
    EXPECT_EQ(cursor.position, nullptr);
    quon::SCsvCursor::Reset(&cursor);
    EXPECT_EQ(cursor.row + cursor.column + cursor.length, 0u);
}

class DataFileObjectTest : public ::testing::Test {
protected:
    jxgl::IMemoryAllocator* Heap() { return &services.Allocator(); }
    test::ServicesInBlock services{std::size_t{8} << 20};
};

TEST_F(DataFileObjectTest, BinaryFileHoldsExactlyTheStreamBytesEvenWhenEmpty) {
    for (std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{4096}, std::size_t{70000}}) {
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
        quon::SBinaryFileData* data = quon::CreateBinaryFileData(stream, Heap());
        ASSERT_NE(data, nullptr) << size;
        ASSERT_NE(data->data, nullptr);
        EXPECT_EQ(std::vector<std::uint8_t>(data->data, data->data + data->size), bytes);
        quon::ReleaseDataFile(data, Heap());
    }
}

TEST_F(DataFileObjectTest, StreamsLongerThanTheBoundAreRefused) {
    std::vector<std::uint8_t> bytes(10000, 'a');
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
    const std::uint64_t before = Heap()->GetUsedSize();
    EXPECT_EQ(quon::CreateBinaryFileData(stream, Heap(), 8192), nullptr);
    EXPECT_EQ(Heap()->GetUsedSize(), before) << "nothing kept";
}

TEST(DataFileTypeTest, LoadsReadThePayloadSizeTheRequestGivesAndNoMore) {
    test::DatabaseFixture fx;
    const std::string text = "a,b\nc,d,e\nextra bytes past the payload";
    for (std::uint64_t size : {std::uint64_t{0}, std::uint64_t{10}}) {
        quon::SResourceLoadRequest request;
        request.system = fx.System();
        request.unpackedSize = size;
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, text.data(), 0, text.size());
        auto* binary = static_cast<quon::SBinaryFileData*>(fx.binaryFile.Load(&request, &stream));
        ASSERT_NE(binary, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(binary->data), binary->size), text.substr(0, size));
        fx.binaryFile.Release(&request, binary);
        jxgl::SeekMemoryInputStream(stream, 0);
        auto* csv = static_cast<quon::SCsvFileData*>(fx.csvFile.Load(&request, &stream));
        ASSERT_NE(csv, nullptr);
        EXPECT_EQ(std::string(csv->text), text.substr(0, size));
        EXPECT_EQ(csv->rowCount, size == 0 ? 1u : 3u);
        fx.csvFile.Release(&request, csv);
    }
    quon::SResourceLoadRequest tooLong;
    tooLong.system = fx.System();
    tooLong.unpackedSize = 0x7FFFFFF0u;  // a record claiming 2 GiB over a short stream
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, text.data(), 0, text.size());
    EXPECT_EQ(fx.binaryFile.Load(&tooLong, &stream), nullptr);
}

TEST_F(DataFileObjectTest, CsvFileEndsItsTextWithAZeroAndCountsItsShape) {
    const std::string text = "a,b\nc,d,e\n";
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, text.data(), 0, text.size());
    quon::SCsvFileData* data = quon::CreateCsvFileData(stream, Heap());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data->text), text);
    EXPECT_EQ(data->rowCount, 3u);
    EXPECT_EQ(data->columnCount, 3u);
    quon::ReleaseDataFile(data, Heap());
}

TEST(ResourceNameTest, NamesComeFromTheLoadedNameDatabaseInDevelopmentModeOnly) {
    for (std::uint32_t config : {std::uint32_t{quon::kConfigNamedResources}, 0u}) {
        test::DatabaseFixture fx(config);
        tools::NameDatabaseSpec names;
        names.records = {{0x5151u, {"rock.csv"}}, {0x5252u, {}}};
        fx.AddNameDatabase(0xC0DEu, names);
        fx.AddFile(0x5151u, quon::CCsvFileTypeInfo::kHash, {'1'});
        fx.AddFile(0x5252u, quon::CBinaryFileTypeInfo::kHash, {});
        fx.AddFile(0x5353u, quon::CBinaryFileTypeInfo::kHash, {});
        fx.BuildTable();
        fx.LoadAll();
        quon::AddResourceRef(fx.Entry(0xC0DEu), fx.System());
        const bool named = config != 0;
        const char* rock = quon::GetResourceName(fx.Entry(0x5151u), fx.System(), 0xC0DEu);
        EXPECT_EQ(rock != nullptr && std::string(rock) == "rock.csv", named);
        EXPECT_EQ(quon::GetResourceName(fx.Entry(0x5252u), fx.System(), 0xC0DEu), nullptr) << "no texts";
        EXPECT_EQ(quon::GetResourceName(fx.Entry(0x5353u), fx.System(), 0xC0DEu), nullptr) << "no record";
        EXPECT_EQ(quon::GetResourceName(fx.Entry(0x5151u), fx.System(), 0), nullptr) << "no database";
        EXPECT_EQ(quon::GetResourceName(fx.Entry(0x5151u), fx.System(), 0x5252u), nullptr) << "not a name database";
        quon::ReleaseResourceRef(fx.Entry(0xC0DEu), fx.System());
        EXPECT_EQ(quon::GetResourceName(fx.Entry(0x5151u), fx.System(), 0xC0DEu), nullptr) << "not ready";
    }
}

} // namespace

}  // namespace data_file_types_test
