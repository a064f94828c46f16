// Constant uploads: the words each emitter records for single values and arrays in location
// and register form, the table flushes over their masks, and register placement.

#include "engine/gfx/device/command/graphics_command.h"
#include "engine/gfx/resource/program/shader_program.h"
#include "engine/gfx/shader/params/constant_upload.h"
#include "engine/gfx/shader/params/shader_parameter_table.h"
#include "engine/gfx/shader/params/shader_stage_binding.h"
#include "tests/engine/gfx/device/device_fixture.h"
#include "tests/support/system_heap.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

namespace constant_upload_test {

using jxgl::CShaderParameterTable;
using jxgl::SShaderParameterRow;

const jxgl::ParameterDescriptorEntry kEntries[] = {
    {"fScale", 3, jxgl::kShaderFloat, 0},     // 0
    {"litCol", 3, jxgl::kShaderFloat4, 32},   // 1
    {"fWeights", 3, jxgl::kShaderFloat, 8},   // 2
    {"mW2P", 3, jxgl::kShaderMatrix, 0},      // 3
    {"nLoop", 3, jxgl::kShaderInt, 3},        // 4
};
const jxgl::ParameterDescriptor kDescriptor{nullptr, 0, 5, kEntries};

constexpr uint32_t kSlot2At32 = 0x20010020u;  // slot 2, one element, byte 32

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

class ConstantUploadTest : public test::DeviceTest {
protected:
    void SetUp() override {
        test::DeviceTest::SetUp();
        ASSERT_TRUE(Make());
        table = CShaderParameterTable::Create(&heap, &kDescriptor, 0);
        ASSERT_NE(table, nullptr);
        start = device->WriteCursor();
    }
    void TearDown() override {
        table->Release();
        test::DeviceTest::TearDown();
    }
    std::vector<uint32_t> Recorded() { return std::vector<uint32_t>(start, device->WriteCursor()); }
    SShaderParameterRow& Row(uint32_t r) { return table->Rows()[r]; }
    /// Attached storage of `elements` float4s counting 0, 1, 2 ... in their first lane.
    void AttachFloat4s(uint32_t row, uint32_t elements) {
        storage.assign(4 * elements, 0.0f);
        for (uint32_t i = 0; i < elements; ++i) storage[4 * i] = static_cast<float>(i);
        ASSERT_TRUE(table->AttachArray(row, storage.data(), 16 * elements));
    }

    test::SystemHeap heap;
    CShaderParameterTable* table = nullptr;
    const uint32_t* start = nullptr;
    std::vector<float> storage;
};

TEST_F(ConstantUploadTest, ASingleFloatIsOneWordAtItsLocation) {
    const float value = 1.5f;
    jxgl::SetShaderParameterValue(table, 0, jxgl::kShaderFloat, &value);
    Row(0).Location(0) = kSlot2At32;
    jxgl::EmitVertexConstants(device, Row(0));
    EXPECT_EQ(Recorded(), (std::vector<uint32_t>{0x10038u, kSlot2At32, Bits(1.5f)}));
}

TEST_F(ConstantUploadTest, ArraysSendUpToTheEndOfTheDirtyRangeAndWhatTheProgramHolds) {
    AttachFloat4s(1, 32);
    Row(1).Location(1) = kSlot2At32;
    Row(1).Uploaded(1) = 10;
    Row(1).dirtyCount = 4;
    jxgl::EmitPixelConstants(device, Row(1));
    std::vector<uint32_t> words = Recorded();
    ASSERT_EQ(words.size(), 3u + 16);
    EXPECT_EQ(words[0], 63u | 16u << 16);
    EXPECT_EQ(words[2], 4u << 16);
    EXPECT_EQ(words[3 + 12], Bits(3.0f)) << "element 3";
    start = device->WriteCursor();
    Row(1).dirtyCount = 20;
    jxgl::EmitPixelConstants(device, Row(1));
    EXPECT_EQ(Recorded()[2], 10u << 16) << "the program holds 10";

    // A program that declares more than the storage holds gets what the storage has.
    AttachFloat4s(1, 4);
    Row(1).Uploaded(1) = 1536;
    Row(1).dirtyCount = 1536;
    start = device->WriteCursor();
    jxgl::EmitPixelConstants(device, Row(1));
    EXPECT_EQ(Recorded()[2], 4u << 16);
}

TEST_F(ConstantUploadTest, RegisterFormReplicatesFloatsIntoWholeRegisters) {
    std::vector<float> weights = {0, 1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(table->AttachArray(2, weights.data(), 32));
    const uint32_t base = jxgl::RegisterBaseOf(0x20000000u);
    Row(2).RegisterBase(0) = base;
    Row(2).Uploaded(0) = 8;
    Row(2).dirtyFirst = 2;
    Row(2).dirtyCount = 3;
    jxgl::EmitVertexRegisters(device, Row(2));
    std::vector<uint32_t> expected;
    for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t v = Bits(weights[2 + k]);
        expected.insert(expected.end(), {0x40038u, base + 32 + 16 * k, v, v, v, v});
    }
    EXPECT_EQ(Recorded(), expected);
    start = device->WriteCursor();
    Row(2).dirtyFirst = 9;
    jxgl::EmitVertexRegisters(device, Row(2));
    EXPECT_TRUE(Recorded().empty()) << "a first dirty element past what the program holds";
}

TEST_F(ConstantUploadTest, FlushesVisitTheMaskedRowsAndCleanThem) {
    const float value = 2.0f;
    jxgl::SetShaderParameterValue(table, 0, jxgl::kShaderFloat, &value);
    Row(0).Location(1) = kSlot2At32;  // pixel only
    Row(0).Location(4) = kSlot2At32;  // a geometry location that presence 0 hides
    Row(0).dirtyCount = 1;
    table->FlushAllStages(device, 1);
    std::vector<uint32_t> words = Recorded();
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0] & 0xFFFF, 57u) << "the pixel stage only";
    EXPECT_EQ(Row(0).dirtyCount, 0u);

    Row(0).extraStagePresence = 4;
    start = device->WriteCursor();
    table->FlushAllStages(device, 1);
    words = Recorded();
    ASSERT_EQ(words.size(), 6u);
    EXPECT_EQ(words[3] & 0xFFFF, 58u) << "then the geometry stage";

    // A one-stage flush ignores register bases but still cleans.
    Row(2).RegisterBase(0) = jxgl::RegisterBaseOf(0);
    Row(2).dirtyCount = 3;
    start = device->WriteCursor();
    table->FlushVertex(device, 1u << 2);
    EXPECT_TRUE(Recorded().empty());
    EXPECT_EQ(Row(2).dirtyCount, 0u);
    Row(2).dirtyCount = 3;
    table->DiscardDirty(1u << 2);
    EXPECT_EQ(Row(2).dirtyCount, 0u);
}

TEST_F(ConstantUploadTest, ActiveFlushesFollowTheSharedList) {
    alignas(16) uint8_t memory[64 + CShaderParameterTable::SizeFor(5)];
    auto* prefix = reinterpret_cast<jxgl::SShaderSharedRows*>(memory);
    CShaderParameterTable* shared = CShaderParameterTable::InitShared(prefix, &kDescriptor);
    ASSERT_NE(shared, nullptr);
    ASSERT_TRUE(shared->SetActiveRows(0b10001));
    const int32_t loops[3] = {1, 2, 3};
    jxgl::SetShaderParameterArray(shared, 4, jxgl::kShaderInt, 3, loops);
    shared->Rows()[4].Location(0) = kSlot2At32;
    shared->Rows()[4].Uploaded(0) = 3;
    shared->Rows()[2].Location(0) = kSlot2At32 + 16;  // not active: never uploaded
    shared->FlushActiveVertex(device, 0b10100);
    std::vector<uint32_t> words = Recorded();
    ASSERT_EQ(words.size(), 3u + 3);
    EXPECT_EQ(words[0], 62u | 4u << 16) << "three inline ints as an array";
    EXPECT_EQ(words[5], 3u);
    EXPECT_EQ(shared->Rows()[4].dirtyCount, 0u);
}

TEST_F(ConstantUploadTest, PlacementRefusesOverlappingRegisters) {
    jxgl::CShaderStageBinding* binding = jxgl::CShaderStageBinding::Create(5, nullptr, &heap);
    ASSERT_NE(binding, nullptr);
    // Rows 0..4 are vertex rows 0..4: a float at register 0, litCol unused by the program,
    // four weights at registers 2..5, the matrix at 8..11 and the ints one register later.
    const uint32_t b8 = jxgl::RegisterBaseOf(8u << 4);
    const uint32_t b9 = jxgl::RegisterBaseOf(9u << 4);
    jxgl::CShaderStageBinding::SEntry* e = binding->Entries();
    e[0] = {0x00010000u, jxgl::RegisterBaseOf(0), 1};
    e[1] = {0, 0, 0};
    e[2] = {0x00040020u, jxgl::RegisterBaseOf(2u << 4), 4};
    e[3] = {b8, b8, 1};
    e[4] = {b9, b9, 1};
    uint64_t bitmap[2] = {};
    EXPECT_EQ(jxgl::ReserveVertexRegisters(table, binding, 0, bitmap, 2), 4) << "row 4 lies inside the matrix";
    EXPECT_EQ(bitmap[0], 0x1u | (0xFull << 2) | (0xFull << 8));
    EXPECT_EQ(Row(2).Uploaded(0), 4u);
    EXPECT_EQ(Row(3).RegisterBase(0), b8);
    EXPECT_EQ(Row(1).RegisterBase(0), 0u);

    e[4] = {0x00010100u, jxgl::RegisterBaseOf(16u << 4), 1};
    EXPECT_EQ(jxgl::ReserveVertexRegisters(table, binding, 0, bitmap, 2), -1)
        << "placed rows pass again; the ints find room at register 16";
    e[2].elementCount = 8;
    EXPECT_EQ(jxgl::ReserveVertexRegisters(table, binding, 0, bitmap, 2), 2) << "growing into the matrix";
    e[2].elementCount = 4;
    e[3] = {b9, b9, 1};
    EXPECT_EQ(jxgl::ReserveVertexRegisters(table, binding, 0, bitmap, 2), 3) << "a placed row keeps its base";
    binding->Destroy(&heap);
}

} // namespace constant_upload_test
