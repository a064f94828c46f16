// Name databases: builder round trips, both magics, header skipping, and the refusal of every
// size, count and offset that does not fit the file.

#include "engine/core/io/name_database.h"

#include "engine/core/system/quon_system.h"
#include "engine/file/stream/input_stream_memory.h"
#include "tests/engine/core/core_services_fixture.h"
#include "tests/engine/core/data_file_test_allocator.h"
#include "tools/base/name_database_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace name_database_test {

namespace {

using quon::CNameDatabase;

class NameDatabaseTest : public ::testing::Test {
protected:
    CNameDatabase* Load(const std::vector<std::uint8_t>& bytes, std::uint32_t configFlags = 0) {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
        CNameDatabase* database = CNameDatabase::Load(stream, &services.Allocator(), configFlags);
        if (database != nullptr) loaded.push_back(database);
        return database;
    }
    void TearDown() override {
        for (CNameDatabase* database : loaded) CNameDatabase::Release(database, &services.Allocator());
    }

    static tools::NameDatabaseSpec Sample() {
        tools::NameDatabaseSpec spec;
        spec.records = {{0x00000010u, {"Lamp", "", "Colour", "Height"}},
                        {0xFFFFFFF0u, {"Gate"}},
                        {0x80000000u, {"Odd length name", "x"}}};
        return spec;
    }

    test::ServicesInBlock services{std::size_t{8} << 20};
    std::vector<CNameDatabase*> loaded;
};

void Poke(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, 4);
}

TEST_F(NameDatabaseTest, BuilderOutputReadsBackUnderEitherMagic) {
    for (const char* magic : {"_VAV", "_RNJ"}) {
        tools::NameDatabaseSpec spec = Sample();
        spec.magic = magic;
        CNameDatabase* database = Load(tools::BuildNameDatabase(spec));
        ASSERT_NE(database, nullptr) << magic;
        EXPECT_EQ(database->GetRecordCount(), spec.records.size());
        for (const tools::NameRecordSpec& record : spec.records) {
            const quon::SNameRecord* found = database->FindRecord(record.nameHash);
            ASSERT_NE(found, nullptr) << magic << " " << std::hex << record.nameHash;
            ASSERT_EQ(found->textCount, record.texts.size());
            for (std::uint32_t i = 0; i < record.texts.size(); ++i) {
                EXPECT_EQ(std::string(quon::GetNameRecordText(found, i)), record.texts[i]);
            }
            EXPECT_EQ(quon::GetNameRecordText(found, found->textCount), nullptr);
        }
        EXPECT_EQ(database->FindRecord(0x12345678u), nullptr);
        EXPECT_EQ(database->FindRecord(0xFFFFFFFFu), nullptr);
    }
}

TEST_F(NameDatabaseTest, HeaderBytesBeyondTheKnownWordsAreSkipped) {
    tools::NameDatabaseSpec spec = Sample();
    spec.headerPadding = 4;  // header size 28
    CNameDatabase* database = Load(tools::BuildNameDatabase(spec));
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->GetHeaderWord(2), 28u);
    EXPECT_STREQ(quon::GetNameRecordText(database->FindRecord(0xFFFFFFF0u), 0), "Gate");
}

TEST_F(NameDatabaseTest, EmptyDatabaseAndTextlessRecordsAnswerNull) {
    CNameDatabase* empty = Load(tools::BuildNameDatabase({}));
    ASSERT_NE(empty, nullptr);
    for (std::uint32_t hash : {0u, 1u, 0xFFFFFFFFu}) EXPECT_EQ(empty->FindRecord(hash), nullptr);

    tools::NameDatabaseSpec spec;
    spec.records = {{0x42u, {}}};
    CNameDatabase* textless = Load(tools::BuildNameDatabase(spec));
    ASSERT_NE(textless, nullptr);
    EXPECT_NE(textless->FindRecord(0x42u), nullptr);
    EXPECT_EQ(quon::GetNameRecordText(textless->FindRecord(0x42u), 0), nullptr);
    EXPECT_EQ(quon::GetNameRecordText(nullptr, 0), nullptr);
}

TEST_F(NameDatabaseTest, ForeignFormatWordsAreAcceptedOnlyWithTheConfigurationBit) {
    tools::NameDatabaseSpec spec = Sample();
    spec.magic = "ABCD";
    spec.version = "0001";
    spec.kind = 11;
    const std::vector<std::uint8_t> bytes = tools::BuildNameDatabase(spec);
    EXPECT_EQ(Load(bytes), nullptr);
    EXPECT_NE(Load(bytes, quon::kConfigAcceptForeignRecords), nullptr);
}

TEST_F(NameDatabaseTest, RefusesEverySizeCountAndOffsetThatLeavesTheFile) {
    // The first record starts at 24: size at 32, text count at 40, first text offset at 44.
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    const std::vector<Case> cases = {
        {"wrong magic", [](auto& b) { b[0] = 'X'; }},
        {"wrong version", [](auto& b) { b[7] = '1'; }},
        {"wrong kind", [](auto& b) { Poke(b, 12, 11); }},
        {"header size below 24", [](auto& b) { Poke(b, 8, 20); }},
        {"end offset below the header", [](auto& b) { Poke(b, 20, 16); }},
        {"end offset at 2^31", [](auto& b) { Poke(b, 20, 0x80000000u); }},
        {"end offset past the stream", [](auto& b) { Poke(b, 20, static_cast<std::uint32_t>(b.size() + 4)); }},
        {"more records than bytes", [](auto& b) { Poke(b, 16, 1000); }},
        {"record size 0", [](auto& b) { Poke(b, 32, 0); }},
        {"record size below its words", [](auto& b) { Poke(b, 32, 16); }},
        {"record size past the end", [](auto& b) { Poke(b, 32, 4000); }},
        {"text table past the record", [](auto& b) { Poke(b, 40, 100); }},
        {"text offset past the record", [](auto& b) { Poke(b, 44, 3000); }},
        {"text without its zero byte",
         [](auto& b) {
             const std::uint32_t size = b[32] | b[33] << 8;
             b[24 + size - 1] = 'z';  // the last text of record 0 loses its terminator
         }},
        {"repeated name hash", [](auto& b) { Poke(b, 36, 0xFFFFFFF0u); }},
        {"truncated stream", [](auto& b) { b.resize(b.size() - 3); }},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = tools::BuildNameDatabase(Sample());
        c.damage(bytes);
        EXPECT_EQ(Load(bytes), nullptr) << c.name;
    }
}

TEST_F(NameDatabaseTest, HeaderClaimingGigabytesCostsOnlyTheBytesThatArrive) {
    std::vector<std::uint8_t> bytes = tools::BuildNameDatabase(Sample());
    Poke(bytes, 20, 0x7FFFFF00u);  // nearly 2 GiB of data claimed, a few bytes present
    test::RecordingAllocator heap(services.Allocator());
    const std::uint64_t before = heap.GetUsedSize();
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
    EXPECT_EQ(CNameDatabase::Load(stream, &heap, 0), nullptr);
    EXPECT_LE(heap.largestRequest, std::uint64_t{1} << 20);
    EXPECT_EQ(heap.GetUsedSize(), before);
}

} // namespace

}  // namespace name_database_test
