// Stage binding tables, stage bindings with their program locations, register bitmaps, and
// the small routines of the shader core (serial numbers, keyed records, matrix clears).

#include "engine/file/stream/input_stream_memory.h"
#include "engine/gfx/resource/program/shader_program.h"
#include "engine/gfx/shader/shader_package.h"
#include "engine/gfx/shader/params/shader_parameter_table.h"
#include "engine/gfx/shader/params/shader_routines.h"
#include "engine/gfx/shader/params/shader_stage_binding.h"
#include "engine/gfx/shader/stage_binding_table.h"
#include "tests/engine/gfx/device/device_fixture.h"
#include "tests/support/system_heap.h"
#include "tools/gfx/program_blob_writer.h"
#include "tools/gfx/shader_package_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace shader_stage_binding_test {

using jxgl::SStageBindingEntry;
using jxgl::SStageBindingTable;

TEST(StageBindingTable, EntriesFollowTheirIdsAndTheCountTheHighestSampler) {
    SStageBindingTable table;
    std::memset(&table, 0x5A, sizeof table);
    jxgl::ResetStageBindingTable(table);
    EXPECT_EQ(table.empty, 1u);
    EXPECT_EQ(table.count, 0);
    EXPECT_EQ(table.second[87].slot, SStageBindingEntry::kNoSlot);

    jxgl::SetStageBinding(table, 11, 2, 3, "gDiffuse");
    EXPECT_EQ(table.first[11].slot, 2);
    EXPECT_EQ(table.count, 4);
    EXPECT_EQ(table.empty, 0u);
    jxgl::SetStageBinding(table, 5, -1, 1, "gMask");
    EXPECT_EQ(table.count, 4) << "a lower sampler slot leaves the count";
    EXPECT_EQ(table.first[5].slot, SStageBindingEntry::kNoSlot) << "a negative slot is none";
    jxgl::SetStageBindingSecond(table, 130, 7, -1, "gShadow");
    EXPECT_EQ(table.second[82].slot, 7) << "130 and 82 are one entry";
    EXPECT_EQ(table.second[82].samplerSlot, SStageBindingEntry::kNoSampler);

    // Ids outside the banks, and slots the device has not, are ignored.
    const SStageBindingTable before = table;
    for (int32_t id : {-1, 88, 127, 136, 200, 32767}) jxgl::SetStageBinding(table, id, 1, 1, "x");
    jxgl::SetStageBinding(table, 3, 17, 0, "x");
    jxgl::SetStageBinding(table, 3, 0, 16, "x");
    EXPECT_EQ(std::memcmp(&before, &table, sizeof table), 0);
    EXPECT_EQ(jxgl::StageBindingEntryIndex(135), 87);
    EXPECT_EQ(jxgl::StageBindingEntryIndex(87), 87);
}

TEST(StageBindingTable, FillsFromAPassBindingList) {
    tools::ShaderPackageDesc d;
    d.bindingLists = {{.entries = {{1, 1, 0, 0, "gSame"}, {2, 9, 1, 2, "gPair"}, {0, 4, 3, 3, "gSecondOnly"},
                                   {2, -1, 5, 5, "gLater"}}}};
    d.variants = {{}};
    const std::vector<uint8_t> file = tools::WriteShaderPackage(d, tools::ShaderPackageLayout::V3000);
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
    test::SystemHeap heap;
    jxgl::CShaderPackage* package = jxgl::CShaderPackage::Load(stream, &heap);
    ASSERT_NE(package, nullptr);
    SStageBindingTable table;
    jxgl::ResetStageBindingTable(table);
    jxgl::FillStageBindingTable(table, *package,
                                package->BindingList(package->FindVariantRecord(0, 0, 0, 0, 0, 0, 0)->bindingList));
    EXPECT_STREQ(table.first[1].name, "gSame");
    EXPECT_EQ(table.second[1].slot, SStageBindingEntry::kNoSlot) << "equal ids: first bank only";
    EXPECT_STREQ(table.first[2].name, "gLater") << "a later entry of the same id wins";
    EXPECT_EQ(table.first[2].slot, 5);
    EXPECT_STREQ(table.second[9].name, "gPair");
    EXPECT_EQ(table.first[0].slot, SStageBindingEntry::kNoSlot) << "id 0 is not set";
    EXPECT_EQ(table.second[4].slot, 3);
    EXPECT_EQ(table.count, 6);
    package->Release();
}

TEST(RegisterRanges, RangesSpillIntoTheNextWord) {
    uint64_t bitmap[2] = {0, 0};
    const uint32_t at62 = 62u << 4;
    EXPECT_FALSE(jxgl::TestRegisterRange(bitmap, 2, at62, 4));
    jxgl::MarkRegisterRange(bitmap, 2, at62, 4);
    EXPECT_EQ(bitmap[0], 3ull << 62);
    EXPECT_EQ(bitmap[1], 3ull);
    EXPECT_TRUE(jxgl::TestRegisterRange(bitmap, 2, 65u << 4, 1));
    EXPECT_FALSE(jxgl::TestRegisterRange(bitmap, 2, 66u << 4, 8));
    // A range past the bitmap touches nothing; a range of 64 is refused.
    uint64_t guarded[3] = {0, 0, 0};
    jxgl::MarkRegisterRange(guarded, 2, 126u << 4, 4);
    EXPECT_EQ(guarded[1], 3ull << 62);
    EXPECT_EQ(guarded[2], 0u) << "the word after the bitmap";
    jxgl::MarkRegisterRange(guarded, 2, 0, 64);
    EXPECT_EQ(guarded[0], 0u);
    EXPECT_FALSE(jxgl::TestRegisterRange(bitmap, 2, 0, 64));
}

TEST(ShaderRoutines, SerialsKeyedRecordsAndMatrices) {
    jxgl::SetShaderSerialSource(nullptr, nullptr);
    const uint32_t start = jxgl::NextShaderSerial();
    for (uint32_t i = 1; i < 256; ++i) EXPECT_EQ(jxgl::NextShaderSerial(), (start + i) & 0xFF);
    EXPECT_EQ(jxgl::NextShaderSerial(), start) << "the counter wraps at 256";
    static uint32_t base = 100;
    jxgl::SetShaderSerialSource([](void* context) -> uint32_t { return *static_cast<uint32_t*>(context) + 1; }, &base);
    EXPECT_EQ(jxgl::NextShaderSerial(), 101u);
    jxgl::SetShaderSerialSource(nullptr, nullptr);

    test::SystemHeap heap;
    jxgl::KeyedRecordTable records;
    ASSERT_TRUE(records.Allocate(2, &heap));
    EXPECT_FALSE(records.Allocate(4, &heap)) << "storage exists";
    uint8_t* a = records.Insert(7);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(records.Insert(7), nullptr) << "already present";
    EXPECT_EQ(records.Insert(0), nullptr) << "0 marks a free record";
    EXPECT_NE(records.Insert(9), nullptr);
    EXPECT_EQ(records.Insert(11), nullptr) << "full";
    EXPECT_EQ(records.UsedCount(), 2u);
    EXPECT_EQ(records.Find(7), a);
    EXPECT_EQ(records.Find(11), nullptr);
    records.ReleaseRecords();
    EXPECT_EQ(heap.liveBlocks, 0);
    EXPECT_EQ(records.Capacity(), 0u);

    float matrices[64];
    std::fill(matrices, matrices + 64, 1.0f);
    EXPECT_EQ(jxgl::ClearMatrices4(matrices), matrices);
    EXPECT_EQ(matrices[63], 0.0f);
}

class StageBindingTest : public test::DeviceTest {
protected:
    void SetUp() override {
        test::DeviceTest::SetUp();
        ASSERT_TRUE(Make());
    }
};

TEST_F(StageBindingTest, LocationsComeFromTheProgramForTheRowsOfTheStage) {
    const std::vector<uint8_t> blob = tools::ProgramBlob(platform::gpu::ShaderStage::Pixel)
                                          .ConstantBuffer("Material", 256, 2)
                                          .Variable("gTint", 16, 16)
                                          .Variable("litCol", 32, 128, 8)
                                          .Write();
    jxgl::CPixelProgram* program = device->CreatePixelShader(blob.data(), static_cast<uint32_t>(blob.size()));
    ASSERT_NE(program, nullptr);
    static const jxgl::ParameterDescriptorEntry kEntries[] = {
        {"gTint", 2, jxgl::kShaderFloat4, 0},
        {"vertexOnly", 1, jxgl::kShaderFloat4, 0},
        {"litCol", 3, jxgl::kShaderFloat4, 32},
        {"absent", 2, jxgl::kShaderFloat, 0},
    };
    const jxgl::ParameterDescriptor descriptor{nullptr, 0, 4, kEntries};
    test::SystemHeap heap;
    jxgl::CShaderParameterTable* table = jxgl::CShaderParameterTable::Create(&heap, &descriptor, 0);
    ASSERT_NE(table, nullptr);

    jxgl::CShaderStageBinding* binding = jxgl::CShaderStageBinding::Create(3, program, &heap);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(program->PeekRefCount(), 2);
    ASSERT_TRUE(binding->AppendTableLocationsPixel(table, 0, ~0ull));
    const jxgl::CShaderStageBinding::SEntry* e = binding->Entries();
    EXPECT_EQ(e[0].location, program->FindConstant("gTint"));
    EXPECT_EQ(e[0].location & 0xFFFF, 16u);
    EXPECT_EQ(e[0].registerBase, jxgl::RegisterBaseOf(e[0].location));
    EXPECT_EQ(e[1].elementCount, 8u) << "litCol: the program declares 8";
    EXPECT_EQ(e[2].location, 0u) << "a name the program lacks";
    EXPECT_FALSE(binding->AppendTableLocationsPixel(table, 1, ~0ull)) << "entries run out";
    EXPECT_TRUE(binding->AppendTableLocationsPixel(table, 1, 0b1010)) << "the mask skips rows 0 and 2";
    EXPECT_EQ(binding->Entries()[1].location, 0u);
    binding->Destroy(&heap);

    jxgl::CShaderStageBinding* empty = jxgl::CShaderStageBinding::Create(0, program, &heap);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(heap.GetBlockSize(empty), 24u) << "room for one entry";
    EXPECT_FALSE(empty->AppendTableLocationsPixel(table, 0, ~0ull));
    EXPECT_TRUE(empty->AppendTableLocationsHull(table, 0, ~0ull)) << "no hull rows";
    empty->Destroy(&heap);
    table->Release();
    EXPECT_EQ(program->PeekRefCount(), 1);
    program->Release();
    EXPECT_EQ(heap.liveBlocks, 0);
}

} // namespace shader_stage_binding_test
