// Tests of engine/script/math/float_array_functions.cpp: making arrays (and refusing sizes
// and full arenas with handle 0), identity matrices, decimal-array arithmetic with the
// divisor rule, rounding into an integer struct, element access and the vector fills.

#include "engine/script/math/float_array_functions.h"

#include "tests/engine/script/math/math_call_harness.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace float_array_functions_test {

namespace {

using test::D;
using test::I;
using test::Ref;

TEST(FloatArrayFunctions, MakingArrays) {
    test::MathHarness h;
    const test::MathResult v = h.Call("quon::math::Vector4Array", {I(3), D(1.0f), I(2)});
    ASSERT_EQ(v.values.size(), 1u);
    const jxgl::S_FLOAT_VECTOR4* data = h.VectorData(v.Int(0));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[2].x, 1.0f);
    EXPECT_EQ(data[2].y, 2.0f) << "an integer value is converted";
    EXPECT_EQ(data[2].z, 0.0f);

    const test::MathResult m = h.Call("quon::math::RefMatrixIdentity", {I(2)});
    ASSERT_EQ(m.values.size(), 1u);
    const jxgl::S_FLOAT_VECTOR4* rows = h.VectorData(m.Int(0));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(zor::HandleCountOf(zor::FindHandleRecord(&h.run, m.Int(0))->typeCode), 8u);
    EXPECT_EQ(rows[5].y, 1.0f);
    EXPECT_EQ(rows[7].w, 1.0f);
    EXPECT_EQ(rows[7].x, 0.0f);

    const test::MathResult srt = h.Call("quon::math::RefVectorUnitSRT", {I(4)});
    const jxgl::S_FLOAT_VECTOR4* s = h.VectorData(srt.Int(0));
    EXPECT_EQ(std::bit_cast<uint32_t>(s[3].w), 0xFFFFFFFFu);
    EXPECT_EQ(s[1].w, 1.0f);

    const test::MathResult f = h.Call("quon::math::FloatArray", {I(5), D(2.5f)});
    EXPECT_EQ(h.FloatData(f.Int(0))[4], 2.5f);
}

TEST(FloatArrayFunctions, MakingRefusesBadSizesAndFullArenasWithHandleZero) {
    test::MathHarness small(2048);
    for (const auto& call : {std::pair{"quon::math::RefMatrixIdentity", 1000}, std::pair{"quon::math::Vector4Array", 1000},
                             std::pair{"quon::math::Vector4Array", -1}, std::pair{"quon::math::FloatArray", 1 << 25},
                             std::pair{"quon::math::RefMatrixIdentity", 1 << 23}}) {
        SCOPED_TRACE(call.first);
        const test::MathResult r = small.Call(call.first, {I(call.second), D(0.0f)});
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.values.size(), 1u);
        EXPECT_EQ(r.Int(0), 0);
    }
}

TEST(FloatArrayFunctions, DecimalArithmetic) {
    test::MathHarness h;
    const int32_t ones = h.Floats({1, 1, 1, 1}), divisors = h.Floats({2, -0.5f, 0, -1});
    const int32_t out = h.Floats({9, 9, 9, 9});
    ASSERT_TRUE(h.Call("quon::math::FloatBasicOperation", {I(4), I(out), I(0), I(ones), I(0), I(divisors), I(0), I(3)}).ok);
    const float* o = h.FloatData(out);
    EXPECT_EQ(o[0], 0.5f);
    EXPECT_EQ(o[1], 0.0f);
    EXPECT_EQ(o[2], 0.0f);
    EXPECT_EQ(o[3], -1.0f);
    const int32_t threes = h.Floats({3, 3});
    ASSERT_TRUE(h.Call("quon::math::FloatBasicOperationScalar", {I(2), I(out), I(0), I(threes), I(0), D(10.0f), I(4)}).ok);
    EXPECT_EQ(o[0], 7.0f);
    ASSERT_TRUE(h.Call("quon::math::FloatBasicOperationScalar", {I(2), I(out), I(0), I(threes), I(0), D(-0.75f), I(3)}).ok);
    EXPECT_EQ(o[1], 0.0f);
    ASSERT_TRUE(h.Call("quon::math::FloatClamp", {I(2), I(out), I(0), I(h.Floats({5, 0})), I(0), D(2.0f), D(1.0f)}).ok);
    EXPECT_EQ(o[0], 1.0f);
    EXPECT_EQ(o[1], 2.0f);
    ASSERT_TRUE(h.Call("quon::math::FloatTrigonometry", {I(1), I(out), I(0), I(h.Floats({1.5707964f})), I(0), I(0), D(2.0f)}).ok);
    EXPECT_NEAR(o[0], 2.0f, 1e-4f);
    ASSERT_TRUE(h.Call("quon::math::FloatTrigonometry", {I(1), I(out), I(0), I(h.Floats({1.5f})), I(0), I(4), D(1.0f)}).ok);
    EXPECT_TRUE(std::isnan(o[0]));
}

TEST(FloatArrayFunctions, RoundingIntoAnIntegerStructStaysWithinItsEntries) {
    test::MathHarness h;
    std::string globals = ".global ia struct:34\n.global - int:0\n.global - array:32\n";
    for (int i = 0; i < 32; ++i) globals += ".global - int:77\n";
    std::vector<float> values(40, -1.5f);
    values[1] = 2.5f;
    const int32_t in = h.Floats(values), out = h.Floats(std::vector<float>(40, 0.0f));
    // 40 elements: the decimal output takes all of them, the struct only its 32 entries.
    ASSERT_TRUE(h.Call("quon::math::FloatRoundWithIntegerArray", {I(40), Ref("ia"), I(out), I(0), I(in), I(0), I(1)}, globals).ok);
    EXPECT_EQ(h.FloatData(out)[0], -2.0f);
    EXPECT_EQ(h.FloatData(out)[39], -2.0f);
    EXPECT_EQ(static_cast<int32_t>(h.rig->instance->GetSlots()[h.rig->assembler.GlobalIndex("ia") + 3].payload), -2);
    EXPECT_EQ(static_cast<int32_t>(h.rig->instance->GetSlots()[h.rig->assembler.GlobalIndex("ia") + 4].payload), 2);

    ASSERT_TRUE(h.Call("quon::math::FloatRound", {I(2), I(out), I(0), I(h.Floats({-2.5f, 2.5f})), I(0), I(2)}).ok);
    EXPECT_EQ(h.FloatData(out)[0], -2.0f);
    EXPECT_EQ(h.FloatData(out)[1], 3.0f);
}

TEST(FloatArrayFunctions, ElementAccessAndFills) {
    test::MathHarness h;
    const int32_t f = h.Floats({0, 0, 9});
    ASSERT_TRUE(h.Call("quon::math::FloatSetElements", {I(3), I(f), I(0), I(1), D(2.5f), test::B(true)}).ok);
    EXPECT_EQ(h.FloatData(f)[0], 1.0f);
    EXPECT_EQ(h.FloatData(f)[1], 2.5f);
    EXPECT_EQ(h.FloatData(f)[2], 9.0f);
    const test::MathResult got = h.Call("quon::math::FloatGetElements", {I(3), I(f), I(0)});
    ASSERT_EQ(got.values.size(), 3u);
    EXPECT_EQ(got.Dec(1), 2.5f);
    // A span past the array pushes the declared count of defaults, never values beyond it.
    const test::MathResult past = h.Call("quon::math::FloatGetElements", {I(4), I(f), I(0)});
    ASSERT_EQ(past.values.size(), 4u);
    EXPECT_EQ(past.Dec(3), 0.0f);

    const int32_t pattern = h.Vectors({{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}});
    const int32_t out = h.Vectors(std::vector<jxgl::S_FLOAT_VECTOR4>(6));
    ASSERT_TRUE(h.Call("quon::math::Vector4ArrayFill", {I(2), I(3), I(out), I(0), I(pattern), I(0)}).ok);
    EXPECT_EQ(h.VectorData(out)[5].x, 3.0f);
    ASSERT_TRUE(h.Call("quon::math::Vector4ArrayFillWithDecimal", {I(3), I(2), I(out), I(0), D(7), D(8), D(9), D(10), D(11)}).ok);
    EXPECT_EQ(h.VectorData(out)[4].w, 10.0f);
    EXPECT_EQ(h.VectorData(out)[5].x, 11.0f);
    EXPECT_EQ(h.VectorData(out)[5].y, 0.0f);

    const int32_t xs = h.Floats({1, 2}), ys = h.Floats({3, 4}), zs = h.Floats({5, 6});
    const int32_t vectors = h.Vectors({{0, 0, 0, 42}, {0, 0, 0, 42}});
    ASSERT_TRUE(h.Call("quon::math::FloatXYZToVector", {I(2), I(vectors), I(0), I(xs), I(0), I(ys), I(0), I(zs), I(0)}).ok);
    EXPECT_EQ(h.VectorData(vectors)[1].z, 6.0f);
    EXPECT_EQ(h.VectorData(vectors)[1].w, 42.0f);
}

}  // namespace

}  // namespace float_array_functions_test
