// quon::dbg::Trace (see trace_function.h).

#include "engine/script/math/trace_function.h"

#include "engine/core/base/debug_print.h"

#include <cstdio>
#include <cstring>

namespace quon::script_math {

namespace trace_function {

constexpr std::size_t kTraceBytes = 1024;

// Appends text to out, cutting it to the capacity.
struct Writer {
    char* out;
    std::size_t capacity;
    std::size_t length = 0;
    void Append(const char* text, std::size_t count) {
        if (capacity == 0) return;
        const std::size_t room = capacity - 1 - length;
        const std::size_t take = count < room ? count : room;
        std::memcpy(out + length, text, take);
        length += take;
        out[length] = '\0';
    }
};

// A conversion spec whose flags and digits have been checked, so it can be rebuilt as a
// format for one typed value.
struct Spec {
    char flags[6] = {};
    int width = -1;
    int precision = -1;
    char conversion = 0;
};

const char* ParseSpec(const char* p, Spec* spec) {
    std::size_t flagCount = 0;
    while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) {
        if (flagCount < sizeof(spec->flags) - 1) spec->flags[flagCount++] = *p;
        ++p;
    }
    const auto number = [&p]() {
        int value = 0;
        while (*p >= '0' && *p <= '9') {
            if (value < 1000) value = value * 10 + (*p - '0');
            ++p;
        }
        return value > 256 ? 256 : value;
    };
    if (*p >= '0' && *p <= '9') spec->width = number();
    if (*p == '.') {
        ++p;
        spec->precision = number();
    }
    while (*p != '\0' && std::strchr("hlLqjzt", *p) != nullptr) ++p;  // lengths do not matter here
    spec->conversion = *p;
    return *p != '\0' ? p + 1 : p;
}

void FormatValue(Writer* w, const Spec& spec, const zor::Value* value) {
    if (value == nullptr) {
        w->Append("(none)", 6);
        return;
    }
    char conversion = 0;
    switch (value->tag) {
    case zor::VALUE_Integer:
        conversion = std::strchr("diouxXc", spec.conversion) != nullptr && spec.conversion != 0 ? spec.conversion : 'd';
        break;
    case zor::VALUE_Decimal:
        conversion = std::strchr("fFeEgGaA", spec.conversion) != nullptr && spec.conversion != 0 ? spec.conversion : 'g';
        break;
    case zor::VALUE_Boolean: conversion = 'd'; break;
    case zor::VALUE_String: conversion = 's'; break;
    default: w->Append("(?)", 3); return;
    }
    char format[32];
    int at = std::snprintf(format, sizeof(format), "%%%s", spec.flags);
    if (spec.width >= 0) at += std::snprintf(format + at, sizeof(format) - at, "%d", spec.width);
    if (spec.precision >= 0) at += std::snprintf(format + at, sizeof(format) - at, ".%d", spec.precision);
    std::snprintf(format + at, sizeof(format) - at, "%c", conversion);
    char text[512];
    int written = 0;
    switch (value->tag) {
    case zor::VALUE_Integer:
        written = conversion == 'c' ? std::snprintf(text, sizeof(text), format, static_cast<int>(value->payload.i & 0x7F))
                                    : std::snprintf(text, sizeof(text), format, value->payload.i);
        break;
    case zor::VALUE_Decimal: written = std::snprintf(text, sizeof(text), format, double(value->payload.f)); break;
    case zor::VALUE_Boolean: written = std::snprintf(text, sizeof(text), format, int(value->payload.b != 0)); break;
    default: {
        const char* s = nullptr;
        if (!value->GetString(&s) || s == nullptr) s = "";
        written = std::snprintf(text, sizeof(text), format, s);
        break;
    }
    }
    if (written > 0) w->Append(text, std::strlen(text));
}

uint16_t Trace(CMathCall& call) {
    const int32_t traceId = call.IntegerOr(0, 0);
    bool notBreak = true;
    call.Boolean(1, &notBreak);
    const char* format = nullptr;
    const zor::Value* formatValue = call.Argument(2);
    if (formatValue == nullptr || !formatValue->GetString(&format) || format == nullptr) format = "";
    const uint32_t count = call.ArgumentCount();
    const std::span<const zor::Value> values(count > 3 ? call.Argument(3) : nullptr, count > 3 ? count - 3 : 0);
    char text[kTraceBytes];
    FormatTraceText(text, sizeof(text), format, values);
    jxgl::DebugPrintf("[trace %d] %s\n", traceId, text);
    if (!notBreak) jxgl::DebugPrintf("[trace %d] break requested\n", traceId);
    return 0;
}

const SMathHostFunction kFunctions[] = {QUON_MATH_HOST_NAMED("quon::dbg::Trace", Trace)};

}  // namespace trace_function

std::size_t FormatTraceText(char* out, std::size_t capacity, const char* format, std::span<const zor::Value> values) {
    trace_function::Writer w{out, capacity};
    if (capacity == 0) return 0;
    out[0] = '\0';
    std::size_t next = 0;
    for (const char* p = format; p != nullptr && *p != '\0';) {
        const char* percent = std::strchr(p, '%');
        if (percent == nullptr) {
            w.Append(p, std::strlen(p));
            break;
        }
        w.Append(p, static_cast<std::size_t>(percent - p));
        if (percent[1] == '%') {
            w.Append("%", 1);
            p = percent + 2;
            continue;
        }
        trace_function::Spec spec;
        p = trace_function::ParseSpec(percent + 1, &spec);
        if (spec.conversion == '\0') break;
        trace_function::FormatValue(&w, spec, next < values.size() ? &values[next] : nullptr);
        ++next;
    }
    return w.length;
}

std::span<const SMathHostFunction> TraceHostFunctions() { return trace_function::kFunctions; }

} // namespace quon::script_math
