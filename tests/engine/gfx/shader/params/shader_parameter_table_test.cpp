// Shader parameter tables: rows laid out from a descriptor chain, where values live, the
// compare-before-write setters and their dirty ranges, attach and detach, the shared table's
// active rows, and the shader's own and extra tables searched by name and by packed id.

#include "engine/gfx/shader/shader.h"
#include "engine/gfx/shader/params/shader_parameter_table.h"
#include "tests/support/system_heap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace shader_parameter_table_test {

using jxgl::CShaderParameterTable;
using jxgl::ParameterDescriptor;
using jxgl::ParameterDescriptorEntry;

const ParameterDescriptorEntry kBaseEntries[] = {
    {"vATest", 2, jxgl::kShaderFloat, 0},
    {"litCol", 35, jxgl::kShaderFloat4, 32},
    {"mW2P", 31, jxgl::kShaderMatrix, 0},
};
const ParameterDescriptor kBase{nullptr, 0, 3, kBaseEntries};
const ParameterDescriptorEntry kOwnEntries[] = {
    {"nLoop", 1, jxgl::kShaderInt, 3},
    {"vATest", 3, jxgl::kShaderInt, 5},
};
const ParameterDescriptor kDerived{&kBase, 3, 2, kOwnEntries};

struct Table {
    explicit Table(const ParameterDescriptor* d, uint32_t extra = 0)
        : table(CShaderParameterTable::Create(&heap, d, extra)) {}
    ~Table() {
        if (table != nullptr) table->Release();
    }
    CShaderParameterTable* operator->() const { return table; }
    test::SystemHeap heap;
    CShaderParameterTable* table;
};

TEST(ShaderParameterTable, RowsFollowTheChainParentFirst) {
    Table t(&kDerived);
    ASSERT_NE(t.table, nullptr);
    EXPECT_EQ(t->rowCount, 5u);
    EXPECT_EQ(jxgl::FindShaderParameterIndex(&kDerived, "vATest"), 4) << "the derived block wins";
    EXPECT_EQ(jxgl::FindShaderParameterIndex(&kDerived, "nLoop"), 3);
    struct Case {
        uint32_t row;
        uint16_t source;
        uint16_t count;
    } cases[] = {
        {0, jxgl::kValueInline, 0},   // a single float
        {1, jxgl::kValueNone, 32},    // a float4 array needs storage
        {2, jxgl::kValueNone, 0},     // so does a matrix
        {3, jxgl::kValueInline, 3},   // an int array of three lives inline
        {4, jxgl::kValueNone, 5},     // of five it does not
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t->Rows()[c.row].valueSource, c.source) << c.row;
        EXPECT_EQ(t->Rows()[c.row].elementCount, c.count) << c.row;
    }
    // Stage numbering: vertex rows 1, 2, 3, 4; pixel rows 0, 1, 2, 4.
    EXPECT_EQ(t->rowsPerStage[0], 4u);
    EXPECT_EQ(t->Rows()[0].StageIndex(0), -1);
    EXPECT_EQ(t->Rows()[3].StageIndex(0), 2);
    EXPECT_EQ(t->Rows()[4].StageIndex(1), 3);
    EXPECT_EQ(t->Rows()[2].StageIndex(4), 0) << "mW2P is the first geometry row";
}

TEST(ShaderParameterTable, SingleValuesMarkTheRowOnlyWhenTheyChange) {
    Table t(&kBase);
    const float zero = 0.0f, negativeZero = -0.0f, one = 1.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    jxgl::SetShaderParameterValue(t.table, 0, jxgl::kShaderFloat, &zero);
    EXPECT_FALSE(t->IsDirty(0)) << "the value it holds";
    jxgl::SetShaderParameterValue(t.table, 0, jxgl::kShaderFloat, &negativeZero);
    EXPECT_FALSE(t->IsDirty(0)) << "-0.0 equals 0.0";
    jxgl::SetShaderParameterValue(t.table, 0, jxgl::kShaderFloat, &one);
    EXPECT_TRUE(t->IsDirty(0));
    for (int i = 0; i < 2; ++i) {
        t->dirtyMask = 0;
        jxgl::SetShaderParameterValue(t.table, 0, jxgl::kShaderFloat, &nan);
        EXPECT_TRUE(t->IsDirty(0)) << "a NaN is a change every time";
    }
    // A matrix without storage writes nothing; with storage it compares first.
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    t->dirtyMask = 0;
    jxgl::SetShaderParameterValue(t.table, 2, jxgl::kShaderMatrix, identity);
    EXPECT_FALSE(t->IsDirty(2));
    std::vector<float> storage(16, 0.0f);
    EXPECT_TRUE(t->AttachBlock(2, storage.data(), 64));
    EXPECT_EQ(t->Rows()[2].elementCount, 0u) << "a single matrix keeps count 0";
    jxgl::SetShaderParameterValue(t.table, 2, jxgl::kShaderMatrix, identity);
    EXPECT_TRUE(t->IsDirty(2));
    EXPECT_EQ(storage[15], 1.0f);
    t->dirtyMask = 0;
    jxgl::SetShaderParameterValue(t.table, 2, jxgl::kShaderMatrix, identity);
    EXPECT_FALSE(t->IsDirty(2));
}

TEST(ShaderParameterTable, ArraysWidenTheDirtyRangeAndStayInTheirStorage) {
    Table t(&kDerived, 256);
    ASSERT_TRUE(t->AttachArray(1, t->ExtraBytes(), 256));
    EXPECT_EQ(t->Rows()[1].elementCount, 16u);
    const std::vector<float> values(4 * 20, 2.0f);
    jxgl::SetShaderParameterArray(t.table, 1, jxgl::kShaderFloat4, 3, values.data());
    EXPECT_EQ(t->Rows()[1].dirtyFirst, 0u);
    EXPECT_EQ(t->Rows()[1].dirtyCount, 3u);
    jxgl::SetShaderParameterArray(t.table, 1, jxgl::kShaderFloat4, 2, values.data());
    EXPECT_EQ(t->Rows()[1].dirtyCount, 3u) << "the union of [0, 3) and [0, 2)";

    // Storage of four elements takes four, however many are written.
    std::vector<float> small(16, 0.0f);
    ASSERT_TRUE(t->AttachArray(1, small.data(), 64));
    jxgl::SetShaderParameterArray(t.table, 1, jxgl::kShaderFloat4, 20, values.data());
    EXPECT_EQ(t->Rows()[1].dirtyCount, 4u);
    // A float array without storage writes nothing.
    ASSERT_TRUE(t->AttachArray(1, nullptr, 0));
    jxgl::SetShaderParameterArray(t.table, 1, jxgl::kShaderFloat4, 3, values.data());
    EXPECT_FALSE(t->IsDirty(1));

    // An inline int row keeps four words at most and marks itself only on a change.
    const int32_t words[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint64_t reserved = t->Rows()[3].reserved;
    jxgl::SetShaderParameterArray(t.table, 3, jxgl::kShaderInt, 8, words);
    EXPECT_EQ(t->Rows()[3].value.words[3], 4u);
    EXPECT_EQ(t->Rows()[3].reserved, reserved) << "nothing past the inline value";
    EXPECT_TRUE(t->IsDirty(3));
    t->dirtyMask = 0;
    jxgl::SetShaderParameterArray(t.table, 3, jxgl::kShaderInt, 3, words);
    EXPECT_FALSE(t->IsDirty(3));
}

TEST(ShaderParameterTable, Float4SlotsMarkOnlyOnChangeAndTurnInline) {
    Table t(&kDerived, 512);
    const float v[4] = {1, 2, 3, 4};
    jxgl::SetConstantSlotFloat4(t.table, 0, v);
    EXPECT_TRUE(t->IsDirty(0));
    t->dirtyMask = 0;
    jxgl::SetConstantSlotFloat4(t.table, 0, v);
    EXPECT_FALSE(t->IsDirty(0)) << "the same value after an upload";
    const float nan[4] = {1, std::numeric_limits<float>::quiet_NaN(), 3, 4};
    jxgl::SetConstantSlotFloat4(t.table, 0, nan);
    t->dirtyMask = 0;
    jxgl::SetConstantSlotFloat4(t.table, 0, nan);
    EXPECT_TRUE(t->IsDirty(0)) << "a NaN always differs";

    ASSERT_TRUE(t->AttachArray(1, t->ExtraBytes(), 512));
    std::memcpy(t->ExtraBytes(), v, 16);
    t->dirtyMask = 0;
    jxgl::SetConstantSlotFloat4(t.table, 1, v);
    EXPECT_EQ(t->Rows()[1].valueSource, jxgl::kValueInline) << "an attached row turns inline";
    EXPECT_TRUE(t->IsDirty(1)) << "even with an equal value";
    jxgl::SetConstantSlotFloat4(t.table, 64, v);  // past the rows: nothing
}

TEST(ShaderParameterTable, AttachFollowsTheDescriptorEntry) {
    Table t(&kDerived);
    std::vector<uint8_t> bytes(512);
    ASSERT_TRUE(t->AttachArray(1, bytes.data(), 256));
    t->MarkDirty(1);
    jxgl::SetShaderParameterArray(t.table, 1, jxgl::kShaderFloat4, 10, bytes.data());
    // Shrinking the storage cuts the dirty range to what is left.
    ASSERT_TRUE(t->AttachArray(1, bytes.data(), 96));
    EXPECT_EQ(t->Rows()[1].elementCount, 6u);
    EXPECT_EQ(t->Rows()[1].dirtyCount, 6u);
    EXPECT_TRUE(t->AttachArray(1, nullptr, 0));
    EXPECT_EQ(t->Rows()[1].elementCount, 32u) << "detach restores the descriptor's count";
    EXPECT_FALSE(t->IsDirty(1));
    EXPECT_EQ(t->Rows()[1].valueSource, jxgl::kValueNone);

    EXPECT_FALSE(t->AttachArray(3, bytes.data(), 16)) << "an int array of three lives inline";
    EXPECT_FALSE(t->AttachBlock(0, bytes.data(), 16)) << "a single float lives inline";
    EXPECT_TRUE(t->AttachBlock(4, bytes.data(), 40));
    EXPECT_EQ(t->Rows()[4].elementCount, 10u);
    EXPECT_FALSE(t->AttachArray(9, bytes.data(), 16)) << "no such row";

    // An indexed block: u32 slice size, u32, u32 slice index, u32, then the slices.
    std::vector<uint32_t> block(4 + 3 * 8, 0);
    block[0] = 32;
    block[2] = 2;
    ASSERT_TRUE(t->AttachIndexedBlock(1, block.data()));
    const jxgl::SShaderParameterRow& row = t->Rows()[1];
    EXPECT_EQ(row.valueSource, jxgl::kValueIndexedBlock);
    EXPECT_EQ(row.value.attached.data, block.data() + 4 + 16);
    EXPECT_EQ(row.value.attached.size, static_cast<uint32_t>(-80)) << "block start minus data start";
    EXPECT_EQ(row.elementCount, 2u);
}

TEST(ShaderParameterTable, MarkAllDirtyCoversWhatTheBoundProgramsHold) {
    Table t(&kDerived, 512);
    ASSERT_TRUE(t->AttachArray(1, t->ExtraBytes(), 512));
    t->Rows()[1].uploadedVP[0] = 8;
    t->Rows()[1].uploadedVP[1] = 12;
    t->MarkAllDirty();
    EXPECT_EQ(t->Rows()[1].dirtyCount, 12u);
    EXPECT_TRUE(t->IsDirty(0)) << "inline rows have a value";
    EXPECT_FALSE(t->IsDirty(2)) << "a matrix without storage has none";
}

TEST(ShaderParameterTable, SharedTablesNumberTheirActiveRows) {
    std::vector<ParameterDescriptorEntry> entries(60, {"x", 2, jxgl::kShaderFloat4, 0});
    entries[5].stageMask = 3;
    entries[7].stageMask = 1;
    const ParameterDescriptor shared{nullptr, 0, 60, entries.data()};
    alignas(16) uint8_t memory[64 + CShaderParameterTable::SizeFor(60)];
    auto* prefix = reinterpret_cast<jxgl::SShaderSharedRows*>(memory);
    CShaderParameterTable* table = CShaderParameterTable::InitShared(prefix, &shared);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->SharedRows(), prefix);
    table->Rows()[5].RegisterBase(0) = 77;
    ASSERT_TRUE(table->SetActiveRows((1u << 2) | (1u << 5) | (1u << 7)));
    EXPECT_EQ(prefix->activeCount, 3u);
    EXPECT_EQ(std::vector<uint8_t>(prefix->list, prefix->list + 3), (std::vector<uint8_t>{2, 5, 7}));
    EXPECT_EQ(table->Rows()[5].StageIndex(0), 0);
    EXPECT_EQ(table->Rows()[7].StageIndex(0), 1);
    EXPECT_EQ(table->rowsPerStage[0], 2u);
    EXPECT_EQ(table->rowsPerStage[1], 2u) << "rows 2 and 5";
    EXPECT_EQ(table->Rows()[5].RegisterBase(0), 0u) << "a newly active row loses its registers";
    EXPECT_FALSE(table->SetActiveRows(uint64_t{1} << 60)) << "past the rows";
    EXPECT_FALSE(table->SetActiveRows((uint64_t{1} << 53) - 1)) << "53 active rows";
    EXPECT_EQ(prefix->activeCount, 3u) << "a refused mask changes nothing";

    std::vector<ParameterDescriptorEntry> tooMany(65, {"x", 1, jxgl::kShaderFloat, 0});
    const ParameterDescriptor big{nullptr, 0, 65, tooMany.data()};
    test::SystemHeap heap;
    EXPECT_EQ(CShaderParameterTable::Create(&heap, &big, 0), nullptr) << "65 rows";
    EXPECT_EQ(heap.liveBlocks, 0);
}

TEST(ShaderParameterTable, ShadersFindParametersInTheirOwnThenExtraTables) {
    const ParameterDescriptorEntry extra[] = {{"gTint", 2, jxgl::kShaderFloat4, 0}};
    const ParameterDescriptor extraDescriptor{nullptr, 0, 1, extra};
    Table own(&kDerived);
    Table first(&extraDescriptor);
    Table third(&extraDescriptor);
    {
        jxgl::CShader* shader = new jxgl::CShader("s");
        shader->ownTable = own.table;
        ASSERT_TRUE(shader->AddParameterTable(first.table));
        ASSERT_TRUE(shader->AddParameterTable(third.table));  // slot 2 for now
        EXPECT_EQ(first->refCount, 2);
        EXPECT_EQ(shader->FindParameterTable(&extraDescriptor), first.table);
        EXPECT_EQ(shader->FindParameterTable(&kBase), nullptr) << "the own table is not an extra table";
        int32_t row = 0;
        EXPECT_EQ(shader->FindParameter("nLoop", &row), own.table);
        EXPECT_EQ(row, 3);
        EXPECT_EQ(shader->FindParameter("gTint", &row), first.table);
        EXPECT_EQ(shader->FindParameter("none", &row), nullptr);
        EXPECT_EQ(row, -1);
        const float tint[4] = {1, 2, 3, 4};
        EXPECT_TRUE(shader->SetParameterByName("gTint", jxgl::kShaderFloat4, 1, tint));
        EXPECT_TRUE(first->IsDirty(0));
        EXPECT_FALSE(shader->SetParameterByName("none", jxgl::kShaderFloat4, 1, tint));

        // Put the tables in slots 1 and 3: id 0x8005 starts at table 2, then 3, 4 and 1.
        shader->extraTables[2] = shader->extraTables[1];
        shader->extraTables[1] = nullptr;
        first->dirtyMask = third->dirtyMask = 0;
        const float other[4] = {5, 6, 7, 8};
        EXPECT_TRUE(shader->SetParameterById(0x8000, jxgl::kShaderFloat4, 1, other, nullptr));
        EXPECT_TRUE(third->IsDirty(0));
        EXPECT_FALSE(first->IsDirty(0));
        EXPECT_TRUE(shader->SetParameterById(0x0000, jxgl::kShaderFloat4, 1, other, "gTint"));
        EXPECT_TRUE(first->IsDirty(0)) << "an id below 0x4000 starts at table 1";
        EXPECT_FALSE(shader->SetParameterById(0x0005, jxgl::kShaderFloat4, 1, tint, nullptr)) << "row 5 is nowhere";
        EXPECT_FALSE(shader->SetParameterById(0x0000, jxgl::kShaderFloat4, 1, tint, "none"));

        jxgl::SShaderParameterRef refs[3] = {};
        refs[0].name = "nLoop";
        refs[1].name = "gTint";
        refs[2].name = "none";
        shader->ResolveParameterRefs(refs, 3);
        EXPECT_EQ(refs[0].id, 3u);
        EXPECT_EQ(refs[1].id, 1u << 14) << "extra table 1, row 0";
        EXPECT_EQ(refs[2].id, 0xFFFFu);
        shader->extraTables[0] = nullptr;  // only table 3 is left
        refs[1].id = 0;
        shader->ResolveParameterRefs(refs + 1, 1);
        EXPECT_EQ(refs[1].id, 3u << 14);
        shader->extraTables[0] = first.table;
        shader->Release();
    }
    EXPECT_EQ(first->refCount, 1) << "the shader gave its references back";
    EXPECT_EQ(third->refCount, 1);
}

} // namespace shader_parameter_table_test
