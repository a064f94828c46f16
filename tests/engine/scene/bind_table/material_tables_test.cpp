// The G-buffer material id and ground material type tables through their resource types:
// data rows and their bytes, groups of consecutive rows, the declared limits, and the
// process-wide current ground table (replaced by each load, cleared by its release).

#include "engine/scene/bind_table/bind_table_types.h"
#include "engine/scene/bind_table/material_tables.h"

#include "engine/core/object/type_path_hash.h"
#include "engine/core/resource/resource_load_request.h"
#include "engine/file/stream/input_stream_memory.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tools/scene/bind_table_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace material_tables_test {

using Rows = std::vector<std::vector<std::string>>;

class MaterialTables : public ::testing::Test {
protected:
    quon::CBindTableTypeInfo* Type(const char* kind) {
        return quon::GetBindTableTypeInfo(quon::ResourceKindHash(*quon::FindResourceKind(kind)));
    }
    template <class T>
    T* Load(const char* kind, const Rows& rows) {
        const std::string text = tools::BuildCsvTable(rows, true);
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, text.data(), 0, text.size());
        quon::SResourceLoadRequest request;
        request.system = fixture.system.get();
        request.unpackedSize = text.size();
        return static_cast<T*>(Type(kind)->Load(&request, &stream));
    }
    void Release(const char* kind, void* table) {
        quon::SResourceLoadRequest request;
        request.system = fixture.system.get();
        Type(kind)->Release(&request, table);
    }
    std::uint64_t Used() { return fixture.services.Allocator().GetUsedSize(); }
    test::QuonSystemFixture fixture;
};

constexpr const char* kGBuffer = "GBufferMaterialIDTableCSVFile";
constexpr const char* kGround = "GroundMaterialTypeTableCSVFile";

TEST_F(MaterialTables, GBufferRowsNeedTwoValueCellsAndKeepLowBytes) {
    const std::uint64_t before = Used();
    auto* table = Load<quon::SGBufferMaterialIdTable>(kGBuffer, {{"; a", "b", "c", "d"}, {"1", "2", "3"}, {"300", "5", "6", "7"},
                                                                 {"9", "9"}, {"", "1", "2"}});
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->count, 2u) << "a row with only two cells is no data row";
    const std::uint8_t expected[] = {1, 2, 3, 0, 44, 5, 6, 7};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(table->rows[i], expected[i]) << i;
    Release(kGBuffer, table);
    EXPECT_EQ(Load<void>(kGBuffer, {{"; nothing"}, {"1", "2"}}), nullptr);
    EXPECT_EQ(Used(), before);
}

Rows GroundRows(const std::vector<std::string>& groups, const std::string& capacity, const std::string& declared) {
    Rows rows{{"; ground material types"}, {capacity, declared}};
    int n = 0;
    for (const std::string& g : groups) {
        const std::string k = std::to_string(n++);
        rows.push_back({g, "", "A" + k, "", "B" + k, "", "C" + k, "", "D" + k});
    }
    return rows;
}

TEST_F(MaterialTables, GroundGroupsAreRunsOfOneNameFoundByHash) {
    const std::uint64_t before = Used();
    auto* table = Load<quon::SGroundMaterialTypeTable>(kGround, GroundRows({"Grass", "Grass", "Rock", "Grass"}, "3", "3"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->groupCount, 3u) << "the same name after another group opens a new group";
    EXPECT_EQ(quon::GetCurrentGroundMaterialTypeTable(), table);
    const quon::SGroundMaterialGroup* rock = quon::FindGroundMaterialGroup(table, quon::TypePathHash("Rock"));
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->p[0][0], quon::TypePathHash("A2"));
    EXPECT_EQ(rock->p[3][0], quon::TypePathHash("D2"));
    EXPECT_EQ(rock->p[0][1], 0u) << "entries past the rows read as zero";
    for (std::uint32_t i = 1; i < table->groupCount; ++i) EXPECT_LE(table->hashes[i - 1], table->hashes[i]) << "hash order";
    // Of the two "Grass" groups, one holds two entries and one holds one.
    std::uint32_t grassEntries = 0;
    for (std::uint32_t i = 0; i < table->groupCount; ++i) {
        if (table->hashes[i] == quon::TypePathHash("Grass")) grassEntries += table->entryCounts[i];
    }
    EXPECT_EQ(grassEntries, 3u);

    auto* second = Load<quon::SGroundMaterialTypeTable>(kGround, GroundRows({"Sand"}, "1", "1"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(quon::GetCurrentGroundMaterialTypeTable(), second) << "the last load wins";
    Release(kGround, second);
    EXPECT_EQ(quon::GetCurrentGroundMaterialTypeTable(), nullptr) << "a released table is not current";
    Release(kGround, table);
    EXPECT_EQ(quon::GetCurrentGroundMaterialTypeTable(), nullptr);

    struct Bad {
        Rows rows;
        const char* why;
    };
    Rows shortRow = GroundRows({"Grass"}, "2", "2");
    shortRow.back().resize(8);
    const Bad bad[] = {{GroundRows({"Grass", "Grass", "Grass"}, "2", "2"), "a group past its capacity"},
                       {GroundRows({"Grass", "Rock", "Sand"}, "2", "2"), "more groups than declared"},
                       {shortRow, "a row without its fourth value"},
                       {{{"only"}}, "no rows"}};
    for (const Bad& b : bad) EXPECT_EQ(Load<void>(kGround, b.rows), nullptr) << b.why;
    EXPECT_EQ(Used(), before);
}

} // namespace material_tables_test
