// Shape companion files over builder-written shapes: streams of every shape and of the base
// model, the GPU buffers (a shape without normals takes the base normals), the version-0002
// value table, and refusals with nothing left behind.

#include "engine/gfx/resource/base/gpu_resource.h"
#include "engine/scene/model/data/model_load_callbacks.h"
#include "engine/scene/model/g1m/shape_set.h"
#include "tests/engine/scene/model/g1m/model_test_support.h"
#include "tools/model/shape_file_writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace shape_set_test {

using model_test::ModelTest;

// Default callbacks that can read back the null device's buffers.
class ReadableCallbacks : public jxgl::CDefaultModelLoadCallbacks {
public:
    using CDefaultModelLoadCallbacks::CDefaultModelLoadCallbacks;
    bool LockBuffer(const void** out, std::uint32_t, jxgl::CVertexBuffer* buffer) override {
        std::vector<std::uint8_t>* bytes = platform::gpu::NullGpuDevice::Bytes(buffer->buffer, 0);
        *out = bytes != nullptr ? bytes->data() : nullptr;
        ++locks;
        return *out != nullptr;
    }
    void UnlockBuffer(jxgl::CVertexBuffer*) override { ++unlocks; }
    int locks = 0;
    int unlocks = 0;
};

// Two vertices; with normals the stride is 24 (position, normal), else 12.
std::vector<std::uint8_t> Mesh(float shift, bool normals) {
    tools::G1MModel model;
    model.geometry.emplace();
    std::vector<float> v = {shift, 0, 0, 0, 0, 1, shift, 1, 0, 0, 0, 1};
    if (!normals) v = {shift, 0, 0, shift, 1, 0};
    model.geometry->vertexBuffers.push_back(tools::G1MVertexBuffer::Floats(normals ? 24 : 12, v));
    tools::G1MVertexLayout layout{{0}, {{0, 0, 2, 0, 0, 0}}};
    if (normals) layout.elements.push_back({0, 12, 2, 0, 3, 0});
    model.geometry->vertexLayouts.push_back(layout);
    return tools::WriteG1M(model);
}

class ShapeTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        base = Load(Mesh(0.0f, true), &callbacks);
        ASSERT_NE(base, nullptr);
    }
    void TearDown() override {
        if (base != nullptr) base->Release();
        ModelTest::TearDown();
    }
    jxgl::ShapeSet* LoadShapes(const std::vector<std::uint8_t>& bytes, bool gpu) {
        jxgl::CMemoryInputStream stream;
        if (!jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size())) return nullptr;
        return jxgl::LoadShapeSet(&stream, base, device, &services.Allocator(), &callbacks, gpu);
    }
    ReadableCallbacks callbacks{&services.Allocator()};
    jxgl::CModelData* base = nullptr;
};

float FloatAt(const std::vector<std::uint8_t>& bytes, std::size_t index) {
    float f = 0;
    std::memcpy(&f, bytes.data() + 4 * index, 4);
    return f;
}

TEST_F(ShapeTest, Version0ShapesAndTheirBuffers) {
    const auto mark = Now();
    const auto file = tools::WriteShapeFile(0, {{0, {Mesh(5.0f, true), Mesh(7.0f, false)}}});
    jxgl::ShapeSet* set = LoadShapes(file, true);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->values, nullptr);
    ASSERT_EQ(set->entryCount, 1);
    const jxgl::ShapeEntry& entry = *set->entries[0];
    ASSERT_EQ(entry.modelCount, 2);
    EXPECT_EQ(entry.shapes[0].flags, 3u);
    EXPECT_EQ(entry.shapes[1].flags, 1u);
    EXPECT_EQ(entry.shapes[1].positions[4], 7.0f);  // vertex 1 x, in its 16-byte slot
    EXPECT_EQ(entry.shapes[1].positions[5], 1.0f);
    EXPECT_EQ(entry.base.normals[2], 1.0f);
    EXPECT_EQ(callbacks.locks, callbacks.unlocks);

    ASSERT_NE(entry.allNormals, nullptr);
    const std::vector<std::uint8_t>& normals = *platform::gpu::NullGpuDevice::Bytes(entry.allNormals->buffer, 0);
    ASSERT_EQ(normals.size(), 2u * 2u * 16u);
    EXPECT_EQ(FloatAt(normals, 8 + 2), 1.0f);  // shape 1 had none: the base normal (0, 0, 1)
    const std::vector<std::uint8_t>& positions = *platform::gpu::NullGpuDevice::Bytes(entry.allPositions->buffer, 0);
    EXPECT_EQ(FloatAt(positions, 0), 5.0f);
    EXPECT_EQ(FloatAt(positions, 8), 7.0f);
    EXPECT_EQ(set->Release(), 0);
    ExpectBackTo(mark);
}

TEST_F(ShapeTest, Version2KeepsItsValuesAndSums) {
    jxgl::ShapeSet* set = LoadShapes(tools::WriteShapeFile(2, {{0, {Mesh(1.0f, true)}}, {0, {}}}, {3, 4, 5}), false);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->valueCount, 3);
    EXPECT_EQ(set->values[2], 5);
    EXPECT_EQ(set->valueSums[0], 0u);
    EXPECT_EQ(set->valueSums[2], 7u);
    EXPECT_EQ(set->entries[0]->allPositions, nullptr);  // no GPU step asked
    EXPECT_EQ(set->entries[1]->modelCount, 0);
    ASSERT_TRUE(set->BuildGpuBuffers(device));
    set->Release();
}

TEST_F(ShapeTest, RefusalsLeaveNothingBehind) {
    const auto file = tools::WriteShapeFile(1, {{0, {Mesh(1.0f, true)}}, {0, {Mesh(2.0f, true)}}});
    const auto mark = Now();
    for (std::size_t size = 0; size < file.size(); ++size) {
        jxgl::ShapeSet* set = LoadShapes(std::vector<std::uint8_t>(file.begin(), file.begin() + std::ptrdiff_t(size)), true);
        if (set != nullptr) set->Release();  // a cut inside the last model may still parse the entries
    }
    ExpectBackTo(mark, "truncation");
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    };
    std::uint32_t second = 0;
    std::memcpy(&second, file.data() + 24, 4);
    const Case cases[] = {{"magic", 0, 0x4731485Eu}, {"version 0003", 4, 0x30303033u},
                          {"a second entry before the first", 24, 16}, {"entry magic", second, 0}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bad = file;
        std::memcpy(bad.data() + c.at, &c.value, 4);
        EXPECT_EQ(LoadShapes(bad, true), nullptr) << c.what;
        ExpectBackTo(mark, c.what);
    }
    // A damaged embedded model leaves its streams empty; the next entry is still found.
    std::vector<std::uint8_t> bad = file;
    std::uint32_t first = 0;
    std::memcpy(&first, file.data() + 20, 4);
    bad[first + 24] = 0;  // the embedded G1M's magic
    jxgl::ShapeSet* set = LoadShapes(bad, false);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->entries[0]->shapes[0].flags, 0u);
    EXPECT_EQ(set->entries[1]->shapes[0].flags, 3u);
    set->Release();
    ExpectBackTo(mark);
}

} // namespace shape_set_test
