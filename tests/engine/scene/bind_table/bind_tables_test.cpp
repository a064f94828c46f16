// Bind and stage tables through their resource types: both forms of each family load equal
// tables from builder-written files; the edge cases of each family (base node rows, pairing
// conflicts, value counts, section rows, stage counts, group limits); and the allocator is
// back where it was after every load, failed load and release.

#include "engine/scene/bind_table/bind_table_types.h"
#include "engine/scene/bind_table/bind_tables.h"
#include "engine/scene/display/model_displayset.h"

#include "engine/core/object/type_path_hash.h"
#include "engine/core/resource/resource_load_request.h"
#include "engine/file/stream/input_stream_memory.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tools/scene/bind_table_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace bind_tables_test {

using Bytes = std::vector<std::uint8_t>;
using Rows = std::vector<std::vector<std::string>>;

class BindTables : public ::testing::Test {
protected:
    template <class T = void>
    T* Load(const char* kind, const void* data, std::size_t size, std::size_t available = SIZE_MAX) {
        auto* type = quon::GetBindTableTypeInfo(quon::ResourceKindHash(*quon::FindResourceKind(kind)));
        EXPECT_NE(type, nullptr) << kind;
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, data, 0, std::min(size, available));
        quon::SResourceLoadRequest request;
        request.system = fixture.system.get();
        request.stream = &stream;
        request.unpackedSize = size;
        return static_cast<T*>(type->Load(&request, &stream));
    }
    template <class T = void>
    T* Load(const char* kind, const Bytes& bytes) { return Load<T>(kind, bytes.data(), bytes.size()); }
    template <class T = void>
    T* LoadCsv(const char* kind, const Rows& rows) {
        text = tools::BuildCsvTable(rows);
        return Load<T>(kind, text.data(), text.size());
    }
    void Release(const char* kind, void* table) {
        quon::SResourceLoadRequest request;
        request.system = fixture.system.get();
        quon::GetBindTableTypeInfo(quon::ResourceKindHash(*quon::FindResourceKind(kind)))->Release(&request, table);
    }
    std::uint64_t Used() { return fixture.services.Allocator().GetUsedSize(); }

    test::QuonSystemFixture fixture;
    std::string text;
};

std::uint32_t H(const char* name) { return quon::TypePathHash(name); }

TEST_F(BindTables, OidTablesOfBothFormsAgreeAndTheLastBaseRowWins) {
    const std::uint64_t before = Used();
    auto* csv = LoadCsv<quon::SOidBindTable>("OIDBindTableCSVFile", {{"; id", "name"}, {"0", "Root"}, {"2", "ICE_Base"},
                                                                     {"", "skipped"}, {"4", "ICE_Base"}, {"5"}});
    auto* binary = Load<quon::SOidBindTable>(
        "OIDBindTableBinaryFile", tools::BuildOidBindTableBinary(4, {{0, H("Root")}, {2, H("ICE_Base"), 1}, {4, H("ICE_Base"), 1}}));
    for (quon::SOidBindTable* table : {csv, binary}) {
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->count, 5u) << "a row without a second cell is no data row";
        EXPECT_EQ(table->baseNodeId, 4) << "the later base row wins";
        const std::uint32_t expected[] = {H("Root"), 0, H("ICE_Base"), 0, H("ICE_Base")};
        for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(table->hashes[i], expected[i]) << i << ": unnamed entries are 0";
    }
    EXPECT_EQ(std::string(csv->names[2].text, csv->names[2].length), "ICE_Base");
    Release("OIDBindTableCSVFile", csv);
    Release("OIDBindTableBinaryFile", binary);

    struct Bad {
        const char* kind;
        Bytes bytes;
    };
    const std::string negative = tools::BuildCsvTable({{"0", "Root"}, {"-3", "Bad"}});
    const std::string empty = tools::BuildCsvTable({{"; only", "comments"}, {"7"}});
    const Bad bad[] = {{"OIDBindTableCSVFile", Bytes(negative.begin(), negative.end())},
                       {"OIDBindTableCSVFile", Bytes(empty.begin(), empty.end())},
                       {"OIDBindTableBinaryFile", tools::BuildOidBindTableBinary(2, {{3, 1}})},
                       {"OIDBindTableBinaryFile", tools::BuildOidBindTableBinary(0xFFFFFFFFu, {{3, 1}})},
                       {"OIDBindTableBinaryFile", tools::BuildOidBindTableBinary(2, {})}};
    for (const Bad& b : bad) EXPECT_EQ(Load(b.kind, b.bytes), nullptr) << b.kind;
    const Bytes whole = tools::BuildOidBindTableBinary(3, {{1, 5}, {3, 6, 1}});
    for (std::size_t cut = 0; cut < whole.size(); ++cut) EXPECT_EQ(Load("OIDBindTableBinaryFile", whole.data(), whole.size(), cut), nullptr) << cut;
    EXPECT_EQ(Used(), before);
}

TEST_F(BindTables, OidExPairsLoadOnceEachAndConflictsFail) {
    const std::uint64_t before = Used();
    auto* csv = LoadCsv<quon::SOidBindExTable>("OIDBindTableCSVFileEx", {{"3", "5", "10", "20"}, {"5", "3", "10", "20"}, {"1", "2"}});
    auto* binary = Load<quon::SOidBindExTable>("OIDBindTableBinaryFileEx",
                                               tools::BuildOidBindExTableBinary(5, {{3, 5, 10, 20}, {5, 3, 10, 20}, {1, 2, 0xFFFF, 0xFFFF}}));
    for (quon::SOidBindExTable* table : {csv, binary}) {
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->count, 6u);
        EXPECT_EQ(table->entries[3].partner, 5);
        EXPECT_EQ(table->entries[5].partner, 3);
        EXPECT_EQ(table->entries[5].first, 10u);
        EXPECT_EQ(table->entries[5].second, 20u);
        EXPECT_EQ(table->entries[0].partner, -1);
        EXPECT_EQ(table->entries[0].first, 0xFFFFFFFFu);
        EXPECT_EQ(table->entries[2].partner, 1);
    }
    EXPECT_EQ(csv->entries[1].first, 0xFFFFFFFFu) << "a two-cell row leaves both values all bits one";
    EXPECT_EQ(csv->entries[1].second, 0xFFFFFFFFu);
    Release("OIDBindTableCSVFileEx", csv);
    Release("OIDBindTableBinaryFileEx", binary);

    const Rows conflicts[] = {{{"3", "5"}, {"3", "7"}}, {{"3", "5"}, {"7", "5"}}, {{"0", "-1"}}};
    for (const Rows& rows : conflicts) EXPECT_EQ(LoadCsv("OIDBindTableCSVFileEx", rows), nullptr) << rows[1 % rows.size()][0];
    EXPECT_EQ(Load("OIDBindTableBinaryFileEx", tools::BuildOidBindExTableBinary(7, {{3, 5}, {3, 7}})), nullptr);
    EXPECT_EQ(Load("OIDBindTableBinaryFileEx", tools::BuildOidBindExTableBinary(7, {{3, 5}, {7, 5}})), nullptr)
        << "node 5 is already paired with 3";
    EXPECT_EQ(Load("OIDBindTableBinaryFileEx", tools::BuildOidBindExTableBinary(4, {{3, 5}})), nullptr) << "node above the largest";
    EXPECT_EQ(Used(), before);
}

TEST_F(BindTables, MaterialGroupsOfBothFormsAgreeAndValueCountsAreChecked) {
    const std::uint64_t before = Used();
    auto* csv = LoadCsv<quon::SMaterialGroupBindTable>(
        "MaterialGroupBindTableCSVFile",
        {{"Skin", "1", "2", "300"}, {"NoValues"}, {"Cloth", "7"}, {"#"}, {"x", "11", "0"}, {"x", "12", "1"}, {"x", "13", "9"},
         {"x", "14", "0"}, {"#"}, {"x", "15", "0"}});
    auto* binary = Load<quon::SMaterialGroupBindTable>(
        "MaterialGroupBindTableBinaryFile",
        tools::BuildMaterialGroupBindTableBinary({{H("Skin"), {1, 2, 300}}, {H("Cloth"), {7}}}, {11, 14}, {12}));
    for (quon::SMaterialGroupBindTable* table : {csv, binary}) {
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->n, 2u);
        EXPECT_EQ(table->hashes[0], H("Skin"));
        EXPECT_EQ(table->hashes[1], H("Cloth"));
        const std::uint8_t skin[] = {3, 1, 2, 44};
        EXPECT_TRUE(std::equal(skin, skin + 4, table->lists[0])) << "count byte, then the low bytes";
        EXPECT_EQ(table->lists[1][0], 1u);
        EXPECT_EQ(table->lists[1][1], 7u);
        ASSERT_NE(table->extra, nullptr);
        ASSERT_EQ(table->extra->listA->count, 2u);
        EXPECT_EQ(table->extra->listA->values[1], 14u);
        ASSERT_EQ(table->extra->listB->count, 1u);
        EXPECT_EQ(table->extra->listB->values[0], 12u);
    }
    Release("MaterialGroupBindTableCSVFile", csv);
    Release("MaterialGroupBindTableBinaryFile", binary);
    auto* plain = Load<quon::SMaterialGroupBindTable>("MaterialGroupBindTableBinaryFile",
                                                      tools::BuildMaterialGroupBindTableBinary({{1, {2}}}, {}, {}));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->extra, nullptr) << "no lists: no extra-list record";
    Release("MaterialGroupBindTableBinaryFile", plain);

    // A group of 256 values does not fit its count byte.
    std::vector<std::string> row{"Big"};
    for (int i = 0; i < 256; ++i) row.push_back("1");
    EXPECT_EQ(LoadCsv("MaterialGroupBindTableCSVFile", {row}), nullptr);
    row.pop_back();
    auto* full = LoadCsv<quon::SMaterialGroupBindTable>("MaterialGroupBindTableCSVFile", {row});
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->lists[0][0], 255u);
    Release("MaterialGroupBindTableCSVFile", full);
    const std::vector<std::uint32_t> many(256, 1);
    EXPECT_EQ(Load("MaterialGroupBindTableBinaryFile", tools::BuildMaterialGroupBindTableBinary({{1, many}}, {}, {})), nullptr);
    for (std::int64_t total : {2, 4, 0x7FFFFFFF}) {
        EXPECT_EQ(Load("MaterialGroupBindTableBinaryFile", tools::BuildMaterialGroupBindTableBinary({{1, {2, 3, 4}}}, {}, {}, total)),
                  nullptr)
            << "the values do not add up to " << total;
    }
    const Bytes whole = tools::BuildMaterialGroupBindTableBinary({{1, {2, 3}}, {4, {5}}}, {6}, {7});
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        EXPECT_EQ(Load("MaterialGroupBindTableBinaryFile", whole.data(), cut), nullptr) << cut;
        EXPECT_EQ(Load("MaterialGroupBindTableBinaryFile", whole.data(), whole.size(), cut), nullptr) << cut;
    }
    EXPECT_EQ(Used(), before);
}

TEST_F(BindTables, PartsModelGroupsPackRangesAndAnswerByHash) {
    const std::uint64_t before = Used();
    auto* csv = LoadCsv<quon::SPartsModelGroupTable>("PartsModelGroupBindTableCSVFile",
                                                     {{"; name", "x", "s0"}, {"Head", "0", "1", "2", "3", "4", "5", "6"},
                                                      {"Arm", "0", "7", "8", "9", "1", "1", "1"}});
    auto* binary = Load<quon::SPartsModelGroupTable>(
        "PartsModelGroupBindTableBinaryFile",
        tools::BuildPartsModelGroupBindTableBinary({{H("Head"), {1, 2, 3}, {4, 5, 6}}, {H("Arm"), {7, 8, 9}, {1, 1, 1}}}));
    for (quon::SPartsModelGroupTable* table : {csv, binary}) {
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->n, 2u);
        EXPECT_EQ(table->begin[1], 7u | 8u << 10 | 9u << 20);
        EXPECT_EQ(table->end[0], 4u | 5u << 10 | 6u << 20);
        EXPECT_EQ(table->end[1], 5u | 6u << 10 | 7u << 20) << "running sums of the counts";
        EXPECT_EQ(quon::FindPartsModelGroup(table, H("Arm")), 1);
        EXPECT_EQ(quon::FindPartsModelGroup(table, H("Head")), 0);
        EXPECT_EQ(quon::FindPartsModelGroup(table, H("Leg")), -1);
    }
    // A Model displayset maps its nodes to groups through the loaded table: the nodes of a
    // group's first range take its name hash.
    quon::ModelDisplaysetInstance instance;
    instance.allocator = &fixture.services.Allocator();
    instance.partsGroupTable = binary;
    const std::uint32_t nodeNames[1 + 12] = {12};
    instance.nodeNameTable = nodeNames;
    ASSERT_TRUE(quon::BuildNodeGroupMap(&instance, fixture.system.get(), nullptr));
    for (std::uint32_t node = 0; node < 12; ++node) {
        const std::uint32_t expected = node >= 1 && node <= 4 ? H("Head") : node == 7 ? H("Arm") : 0u;
        EXPECT_EQ(instance.nodeGroupMap[node], expected) << node;
    }
    fixture.services.Allocator().Free(instance.nodeGroupMap);
    instance.nodeGroupMap = nullptr;
    Release("PartsModelGroupBindTableCSVFile", csv);
    Release("PartsModelGroupBindTableBinaryFile", binary);
    std::vector<tools::PartsModelGroup> groups(257);
    for (std::uint32_t i = 0; i < groups.size(); ++i) groups[i].nameHash = i;
    EXPECT_EQ(Load("PartsModelGroupBindTableBinaryFile", tools::BuildPartsModelGroupBindTableBinary(groups)), nullptr)
        << "257 groups do not fit 8-bit indexes";
    groups.pop_back();
    auto* most = Load<quon::SPartsModelGroupTable>("PartsModelGroupBindTableBinaryFile", tools::BuildPartsModelGroupBindTableBinary(groups));
    ASSERT_NE(most, nullptr);
    EXPECT_EQ(quon::FindPartsModelGroup(most, 255), 255);
    Release("PartsModelGroupBindTableBinaryFile", most);
    EXPECT_EQ(Load("PartsModelGroupBindTableBinaryFile", Bytes(31, 0)), nullptr);
    EXPECT_EQ(LoadCsv("PartsModelGroupBindTableCSVFile", {{"; nothing"}}), nullptr);
    EXPECT_EQ(Used(), before);
}

TEST_F(BindTables, TextureStageTablesFollowTheirSectionsAndLengths) {
    const std::uint64_t before = Used();
    auto* csv = LoadCsv<quon::STexStageTable>(
        "TexStageTableCSVFile",
        {{"; stage table"}, {"5"}, {"2"}, {"#"}, {"9"}, {"#"}, {"11"}, {"#"}, {"1", "2", "3", "4", "5", "6"},
         {"7", "8", "9", "10", "11", "12"}, {"13", "14", "15", "16", "17", "18"}, {"1"}, {"1"}, {"#"}, {"99"}});
    ASSERT_NE(csv, nullptr);
    EXPECT_EQ(csv->StageCount(), 2u) << "the last count row wins";
    EXPECT_EQ(csv->Word(2), 9u);
    EXPECT_EQ(csv->Word(4), 11u);
    EXPECT_EQ(csv->Word(8), 1u);
    EXPECT_EQ(csv->Word(8 + 12 + 10), 12u);
    EXPECT_EQ(csv->Word(8 + 24), 0u) << "only as many entries as stages";
    Release("TexStageTableCSVFile", csv);

    Bytes table(92);
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i + 1);
    auto* binary = Load<quon::STexStageTable>("TexStageTableBinaryFile", tools::BuildTexStageTableBinary(table));
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(binary->table[91], 92u);
    EXPECT_EQ(binary->table[92], 0u) << "a 100-byte file reads 92 bytes; the rest stays zero";
    Release("TexStageTableBinaryFile", binary);
    auto* longer = Load<quon::STexStageTable>("TexStageTableBinaryFile", tools::BuildTexStageTableBinary(Bytes(300, 7)));
    ASSERT_NE(longer, nullptr);
    EXPECT_EQ(longer->table[199], 7u);
    Release("TexStageTableBinaryFile", longer);
    EXPECT_EQ(Load("TexStageTableBinaryFile", tools::BuildTexStageTableBinary(table, 1)), nullptr);
    Bytes wrong = tools::BuildTexStageTableBinary(table);
    wrong[0] = 'X';
    EXPECT_EQ(Load("TexStageTableBinaryFile", wrong), nullptr);
    EXPECT_EQ(Used(), before);
}

TEST_F(BindTables, ShaderBindRowsIncludeSemicolonNamesAndNeedOneRow) {
    const std::uint64_t before = Used();
    auto* table = LoadCsv<quon::SShaderBindTable>("ShaderBindTableCSVFile", {{";Skin", "ShaderA"}, {"Hair", "ShaderB"}, {"", "x"}, {"Lone"}});
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->index.count, 2u);
    EXPECT_EQ(quon::FindShaderBindValue(table, quon::ShaderBindKey(";Skin")), H("ShaderA"));
    EXPECT_EQ(quon::FindShaderBindValue(table, quon::ShaderBindKey("Hair")), H("ShaderB"));
    EXPECT_EQ(quon::ShaderBindKey("Hair"), static_cast<std::uint32_t>('H') + H("Hair"));
    EXPECT_EQ(quon::FindShaderBindValue(table, H("Hair")), 0u);
    Release("ShaderBindTableCSVFile", table);
    EXPECT_EQ(LoadCsv("ShaderBindTableCSVFile", {{"", "x"}, {"Lone"}}), nullptr);
    EXPECT_EQ(Used(), before);
}

TEST(SortedHashIndex, SortsByKeyThenValueLikeAStableSortOfPairs) {
    std::mt19937 random(7);
    for (std::uint32_t n : {1u, 2u, 5u, 1000u, 5000u}) {
        std::vector<std::uint32_t> keys(n), values(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            keys[i] = random() % (n / 2 + 1) * 0x01010101u;
            values[i] = random();
        }
        std::vector<std::pair<std::uint32_t, std::uint32_t>> expected(n);
        for (std::uint32_t i = 0; i < n; ++i) expected[i] = {keys[i], values[i]};
        std::sort(expected.begin(), expected.end());
        std::vector<std::uint32_t> outKeys(n), outValues(n);
        test::QuonSystemFixture fixture;
        ASSERT_TRUE(quon::BuildSortedHashIndex(keys.data(), values.data(), n, outKeys.data(), outValues.data(),
                                               &fixture.services.Allocator()));
        for (std::uint32_t i = 0; i < n; ++i) {
            ASSERT_EQ(outKeys[i], expected[i].first) << n << " " << i;
            ASSERT_EQ(outValues[i], expected[i].second) << n << " " << i;
        }
    }
}

} // namespace bind_tables_test
