// Texture bind tables: builder-written tables of both forms read back, comment and short
// rows skipped, lookups on either side of the linear/binary switch, absent keys, and the
// loaded-data accessors.

#include "engine/scene/bind_table/texture_bind_table.h"

#include "engine/core/object/type_path_hash.h"
#include "engine/file/stream/input_stream_memory.h"
#include "tests/engine/core/core_services_fixture.h"
#include "tools/scene/texture_bind_table_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace texture_bind_table_test {

namespace {

class BindTable : public testing::Test {
protected:
    quon::STextureBindTable* Load(const void* bytes, size_t size, bool csv) {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bytes, 0, size);
        quon::STextureBindTable* table = csv ? quon::LoadTextureBindTableCsv(stream, &services.Allocator())
                                             : quon::LoadTextureBindTableBinary(stream, &services.Allocator());
        if (table != nullptr) tables.push_back(table);
        return table;
    }
    void TearDown() override {
        for (quon::STextureBindTable* t : tables) quon::ReleaseTextureBindTable(t, &services.Allocator());
        EXPECT_EQ(services.Allocator().GetUsedSize(), before);
    }
    test::ServicesInBlock services;
    uint64_t before = services.Allocator().GetUsedSize();
    std::vector<quon::STextureBindTable*> tables;
};

TEST_F(BindTable, LookupsInALargeTableFindEveryKeyAndNoOther) {
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (uint32_t i = 0; i < 1000; ++i) pairs.emplace_back(i * 7 + 3, i + 1);
    pairs.emplace_back(0xFFFFFFFFu, 5000);  // the largest key
    const std::vector<uint8_t> bytes = tools::BuildTextureBindTableBinary(pairs, 0);
    quon::STextureBindTable* table = Load(bytes.data(), bytes.size(), false);
    ASSERT_NE(table, nullptr);
    for (const auto& [key, value] : pairs) {
        EXPECT_EQ(quon::FindIntByHash(table, key), value) << key;
        if (key != 0xFFFFFFFFu) {
            EXPECT_EQ(quon::FindIntByHash(table, key + 1), 0u) << key + 1;
        }
    }
    EXPECT_EQ(quon::FindIntByHash(table, 0), 0u);
    EXPECT_EQ(quon::FindIntByHash(table, 0xFFFFFFFEu), 0u);
}

TEST_F(BindTable, BothFormsReadBackWhatTheBuilderWrote) {
    const std::vector<std::pair<uint32_t, std::string>> named = {
        {7, "Rock"}, {0, "Grass"}, {12, "Sand"}, {3, "Snow"}, {5, "Mud"}, {9, "Ice"}};
    const std::string text = tools::BuildTextureBindTableCsv(named, {"texture,name"});
    std::vector<std::pair<uint32_t, uint32_t>> hashed;
    for (const auto& [number, name] : named) hashed.emplace_back(number, quon::TypePathHash(name));
    const std::vector<uint8_t> bytes = tools::BuildTextureBindTableBinary(hashed, 5);  // a tail is ignored

    for (quon::STextureBindTable* table : {Load(text.data(), text.size(), true), Load(bytes.data(), bytes.size(), false)}) {
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->index.count, 6u);  // binary search: more than four rows
        for (const auto& [number, hash] : hashed) EXPECT_EQ(quon::FindIntByHash(table, number), hash) << number;
        EXPECT_EQ(quon::FindIntByHash(table, 4), 0u);
        EXPECT_EQ(quon::FindIntByHash(table, 0xFFFFFFFFu), 0u);
    }
}

TEST_F(BindTable, CommentsShortRowsAndEmptyTablesAreHandled) {
    const std::string text = ";comment,Nope\n,Empty\n2\n1,One\n;3,Hidden\n4,Four,extra\n";
    const quon::STextureBindTable* table = Load(text.data(), text.size(), true);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->index.count, 2u);  // linear search
    EXPECT_EQ(quon::FindIntByHash(table, 1), quon::TypePathHash("One"));
    EXPECT_EQ(quon::FindIntByHash(table, 4), quon::TypePathHash("Four"));
    EXPECT_EQ(quon::FindIntByHash(table, 2), 0u);
    const uint8_t shortFile[7] = {};
    const quon::STextureBindTable* empty = Load(shortFile, sizeof shortFile, false);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->index.count, 0u);
    EXPECT_EQ(quon::FindIntByHash(empty, 0), 0u);
    EXPECT_EQ(quon::FindIntByHash(nullptr, 0), 0u);
}

TEST(LoadedData, AccessorsReadTheFirstMemberAndTypedValues) {
    int object = 0;
    const void* record[2] = {&object, nullptr};
    EXPECT_EQ(quon::GetFirstMember(record), &object);
    EXPECT_EQ(quon::GetFirstMember(nullptr), nullptr);
    quon::STypedValue value{quon::kTypedValueObjectCode, 0, &object};
    EXPECT_EQ(quon::GetTypedValuePointer(&value), &object);
    value.typeCode = 5;
    EXPECT_EQ(quon::GetTypedValuePointer(&value), nullptr);
    EXPECT_EQ(quon::GetTypedValuePointer(nullptr), nullptr);
}

} // namespace

} // namespace texture_bind_table_test
