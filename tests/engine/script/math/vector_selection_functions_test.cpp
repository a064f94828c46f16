// Tests of engine/script/math/vector_selection_functions.cpp: all/any tests, clamping,
// strided copies, index-array gathers and selections through script structs, loose
// components and the component index functions.

#include "engine/script/math/vector_selection_functions.h"

#include "tests/engine/script/math/math_call_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vector_selection_functions_test {

namespace {

using test::D;
using test::I;
using test::Ref;

// An IntegerArray or BooleanArray global `name` with `size` and the given entries.
std::string CompositionGlobal(const char* name, int32_t size, std::vector<int32_t> entries, const char* kind = "int") {
    std::string text = std::string(".global ") + name + " struct:34\n.global - int:" + std::to_string(size) +
                       "\n.global - array:32\n";
    entries.resize(32, 0);
    for (int32_t v : entries) text += std::string(".global - ") + kind + ":" + std::to_string(v) + "\n";
    return text;
}

TEST(VectorSelectionFunctions, AllAndAnyTests) {
    test::MathHarness h;
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    const int32_t withNaN = h.Vectors({{1, 2, 3, nan}});
    const int32_t zeros = h.Vectors({{0, 0, 0, 0}}), ones = h.Vectors({{1, 1, 1, 0}});
    const int32_t infinite = h.Vectors({{1, 2, 3, inf}});
    struct Case {
        const char* name;
        std::vector<test::MathArg> args;
        bool expected;
    } cases[] = {
        {"quon::math::VectorIsAllEqual", {I(1), I(withNaN), I(0), I(withNaN), I(0)}, false},
        {"quon::math::VectorIsAnyEqual", {I(1), I(withNaN), I(0), I(withNaN), I(0)}, true},
        {"quon::math::VectorIsAllLess", {I(1), I(zeros), I(0), I(ones), I(0)}, false},
        {"quon::math::VectorIsAnyLessEqual", {I(1), I(zeros), I(0), I(ones), I(0)}, true},
        {"quon::math::VectorIsAllNumeric", {I(1), I(infinite), I(0)}, false},
        {"quon::math::VectorIsAnyInfinity", {I(1), I(infinite), I(0)}, true},
        {"quon::math::VectorIsAllNaN", {I(1), I(withNaN), I(0)}, false},
        {"quon::math::VectorIsAnyNaN", {I(1), I(withNaN), I(0)}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::MathResult r = h.Call(c.name, c.args);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.values.size(), 1u);
        EXPECT_EQ(r.values[0].payload != 0, c.expected);
    }
    // A bad operand still pushes one default per element; a negative count fails the call.
    const test::MathResult bad = h.Call("quon::math::VectorIsAllEqual", {I(3), I(zeros), I(0), I(ones), I(0)});
    ASSERT_TRUE(bad.ok);
    EXPECT_EQ(bad.values.size(), 3u);
    EXPECT_FALSE(h.Call("quon::math::VectorIsAllEqual", {I(-1), I(zeros), I(0), I(ones), I(0)}).ok);
}

TEST(VectorSelectionFunctions, ClampCopyAndComponentIndexes) {
    test::MathHarness h;
    const int32_t in = h.Vectors({{3, 0, 1, 2}, {7, 7, 7, 7}});
    const int32_t out = h.Vectors({{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}});
    ASSERT_TRUE(h.Call("quon::math::VectorClamp", {I(1), I(out), I(0), I(in), I(0), D(5), D(1)}).ok);
    EXPECT_EQ(h.VectorData(out)[0].x, 1.0f);
    EXPECT_EQ(h.VectorData(out)[0].y, 5.0f);
    ASSERT_TRUE(h.Call("quon::math::VectorCopyXYZ", {I(3), I(out), I(0), I(in), I(0), I(1), I(0)}).ok);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(h.VectorData(out)[i].x, 3.0f);
        EXPECT_NE(h.VectorData(out)[i].w, 2.0f) << "w left as it was";
    }
    const int32_t pick = h.Vectors({{3, -3, 1, 100}, {1, 1, 1, 1}, {0, 0, 5, 0}});
    const test::MathResult largest = h.Call("quon::math::GetMaxElementIndex", {I(1), I(pick), I(0)});
    ASSERT_EQ(largest.values.size(), 1u);
    EXPECT_EQ(largest.Int(0), 1);
    const test::MathResult smallest = h.Call("quon::math::GetMinElementIndex", {I(1), I(pick), I(2)});
    EXPECT_EQ(smallest.Int(0), 1);
}

TEST(VectorSelectionFunctions, LooseComponents) {
    test::MathHarness h;
    const int32_t v = h.Vectors({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}});
    const test::MathResult r = h.Call("quon::math::VectorGetElements", {I(3), I(v), I(0), I(0x9)});
    ASSERT_EQ(r.values.size(), 6u);
    EXPECT_EQ(r.Dec(2), 9.0f);
    EXPECT_EQ(r.Dec(3), 4.0f);
    EXPECT_TRUE(h.Call("quon::math::VectorGetElements", {I(3), I(v), I(0), I(0)}).values.empty());
    ASSERT_TRUE(h.Call("quon::math::VectorSetElements", {I(2), I(v), I(0), I(0x2), D(1.5f), I(7)}).ok);
    EXPECT_EQ(h.VectorData(v)[0].y, 1.5f);
    EXPECT_EQ(h.VectorData(v)[1].y, 6.0f) << "an integer value is not converted";
    // Fewer values than entries: only as many are written as were passed.
    ASSERT_TRUE(h.Call("quon::math::VectorSetElements", {I(3), I(v), I(0), I(0x1), D(-1.0f)}).ok);
    EXPECT_EQ(h.VectorData(v)[0].x, -1.0f);
    EXPECT_EQ(h.VectorData(v)[1].x, 5.0f);
}

TEST(VectorSelectionFunctions, IndexArraysAndSelectionAreCheckedEntryByEntry) {
    test::MathHarness h;
    const int32_t in = h.Vectors({{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 2, 2, 2}});
    const int32_t out = h.Vectors({{9, 9, 9, 9}, {9, 9, 9, 9}});
    ASSERT_TRUE(h.Call("quon::math::VectorCopyWithIndexArray", {I(1), I(out), I(0), I(in), I(0), Ref("ix")},
                       CompositionGlobal("ix", 2, {2, 0})).ok);
    EXPECT_EQ(h.VectorData(out)[0].x, 2.0f);
    EXPECT_EQ(h.VectorData(out)[1].x, 0.0f);
    // An entry past the input array stops the gather there; Size above 32 is cut to 32.
    h.VectorData(out)[1] = {9, 9, 9, 9};
    ASSERT_TRUE(h.Call("quon::math::VectorCopyWithIndexArray", {I(1), I(out), I(0), I(in), I(0), Ref("ix")},
                       CompositionGlobal("ix", 1000, {1, 3})).ok);
    EXPECT_EQ(h.VectorData(out)[0].x, 1.0f);
    EXPECT_EQ(h.VectorData(out)[1].x, 9.0f);

    const int32_t yes = h.Vectors({{1, 1, 1, 1}, {2, 2, 2, 2}}), no = h.Vectors({{5, 5, 5, 5}, {6, 6, 6, 6}});
    const int32_t picked = h.Vectors({{}, {}, {}, {}});
    ASSERT_TRUE(h.Call("quon::math::VectorSelectWithBooleanArray",
                       {I(2), I(picked), I(0), Ref("sel"), I(yes), I(0), I(1), I(no), I(0), I(0)},
                       CompositionGlobal("sel", 2, {1, 0}, "bool")).ok);
    EXPECT_EQ(h.VectorData(picked)[1].x, 2.0f);
    EXPECT_EQ(h.VectorData(picked)[2].x, 5.0f);
    EXPECT_EQ(h.VectorData(picked)[3].x, 6.0f);
    // Picking true for the second group reads true[2..3], past its array: the call stops there.
    h.VectorData(picked)[2] = {};
    ASSERT_TRUE(h.Call("quon::math::VectorSelectWithBooleanArray",
                       {I(2), I(picked), I(0), Ref("sel"), I(yes), I(0), I(1), I(no), I(0), I(0)},
                       CompositionGlobal("sel", 2, {0, 1}, "bool")).ok);
    EXPECT_EQ(h.VectorData(picked)[0].x, 5.0f);
    EXPECT_EQ(h.VectorData(picked)[2].x, 0.0f);
}

}  // namespace

}  // namespace vector_selection_functions_test
