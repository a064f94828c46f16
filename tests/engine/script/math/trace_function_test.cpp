// Tests of engine/script/math/trace_function.cpp: the typed trace formatter never lets the
// script's format reach printf with values of another kind, and the text stays in bounds.

#include "engine/script/math/trace_function.h"

#include "tests/engine/script/math/math_call_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trace_function_test {

namespace {

using zor::Value;

std::string Format(const char* format, std::vector<Value> values, size_t capacity = 1024) {
    std::vector<char> out(capacity + 1, 'X');
    const size_t length = quon::script_math::FormatTraceText(out.data(), capacity, format, values);
    EXPECT_EQ(out[capacity], 'X') << "wrote past the capacity";
    return std::string(out.data(), length);
}

TEST(TraceFunction, FormatsEachValueByItsOwnKind) {
    EXPECT_EQ(Format("n=%d f=%.2f b=%d%%", {Value::Integer(42), Value::Decimal(1.5f), Value::Boolean(1)}),
              "n=42 f=1.50 b=1%");
    // Conversions that do not fit the value's kind print the value by its kind, never by the
    // conversion: %s with an integer, %n and %p never touch memory.
    EXPECT_EQ(Format("%s|%n|%p|%x", {Value::Integer(7), Value::Integer(8), Value::Decimal(0.5f), Value::Integer(255)}),
              "7|8|0.5|ff");
    EXPECT_EQ(Format("%d and %d", {Value::Integer(1)}), "1 and (none)");
    EXPECT_EQ(Format("%-5d|%05.1f", {Value::Integer(3), Value::Decimal(2.25f)}), "3    |002.2");
    EXPECT_EQ(Format("%999999999d", {Value::Integer(1)}).size(), 256u) << "widths are bounded";
}

TEST(TraceFunction, TextIsCutToItsCapacity) {
    const std::string long_text(3000, 'a');
    EXPECT_EQ(Format(long_text.c_str(), {}, 1024).size(), 1023u);
    EXPECT_EQ(Format("%d%d%d", {Value::Integer(123), Value::Integer(456), Value::Integer(789)}, 5), "1234");
}

TEST(TraceFunction, TheBodyPushesNothingWhateverItIsGiven) {
    test::MathHarness h;
    for (bool notBreak : {true, false}) {
        const test::MathResult r =
            h.Call("quon::dbg::Trace", {test::I(3), test::B(notBreak), test::S("value %d %s"), test::D(2.5f)});
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.values.empty());
    }
    EXPECT_TRUE(h.Call("quon::dbg::Trace", {test::I(3)}).ok);
}

}  // namespace

}  // namespace trace_function_test
