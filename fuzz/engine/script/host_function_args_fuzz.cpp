// Feeds arbitrary argument lists to the handle-pair readers: a run holds a few handle
// arrays of every type, the input picks argument values (integers near real handles and
// indices, or values of other kinds), the step distance and the pair kinds, and every
// address a reader hands out is written in full, so an address outside an array shows up
// under the address sanitizer.

#include "engine/core/base/float_vector4.h"
#include "engine/script/vm/call_arena.h"
#include "engine/script/host/host_function_args.h"
#include "engine/script/vm/script_value.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    int32_t Word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
        return static_cast<int32_t>(v);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    std::vector<jxgl::S_FLOAT_VECTOR4> bytes(256);
    zor::ScriptRunRecord run;
    zor::CScriptCallArena arena(nullptr, bytes.data(), bytes.size() * sizeof(jxgl::S_FLOAT_VECTOR4), &run, 8);
    void* objects[3] = {&run, &run, &run};
    std::vector<int32_t> handles;
    const uint32_t types[] = {3, 4, 1, 2, 3};
    for (uint32_t type : types) {
        const uint32_t count = in.Byte() % 9;
        void* source = type == 1 || type == 2 ? objects : nullptr;
        const uint32_t sourceCount = source != nullptr ? (count < 3 ? count : 3) : count;
        handles.push_back(zor::HandleOf(&run, zor::CreateHandleArray(&run, {source, zor::MakeHandleTypeCode(type, sourceCount)}, true)));
    }

    // Arguments: count, then values that are mostly near real handles and small indices.
    zor::Value values[24];
    const uint32_t valueCount = in.Byte() % 25;
    for (uint32_t i = 0; i < valueCount; ++i) {
        const uint8_t kind = in.Byte();
        switch (kind % 6) {
        case 0: values[i] = zor::Value::Integer(in.Word()); break;
        case 1: values[i] = zor::Value::Integer(handles[kind / 6 % handles.size()] + static_cast<int8_t>(in.Byte()) % 9); break;
        case 2: values[i] = zor::Value::Integer(static_cast<int8_t>(in.Byte()) % 12); break;
        case 3: values[i] = zor::Value::Decimal(1.0f); break;
        case 4: values[i] = zor::Value::Boolean(in.Byte()); break;
        default: values[i] = zor::Value::Integer(static_cast<int32_t>(run.used) - (in.Byte() % 32)); break;
        }
    }
    zor::ScriptArgumentCursor cursor;
    zor::AttachArgumentCursor(&cursor, &run, values, valueCount);
    cursor.stepDistance = static_cast<int8_t>(in.Byte()) % 8;

    static const zor::HandlePairSpec kSpecs[] = {zor::kPairR0, zor::kPairR1, zor::kPairR2, zor::kPair16, zor::kPair4};
    while (in.at < in.size) {
        const uint8_t pick = in.Byte();
        if (pick & 0x80) {
            const uint32_t kind = pick % 11;
            void* p = zor::ReadHandleElement(&run, kind);
            if (p != nullptr) std::memset(p, 0xA5, kind % 3 == 2 ? 4 : 16);
        } else {
            const zor::HandlePairSpec& spec = kSpecs[pick % 5];
            void* p = nullptr;
            zor::ReadHandleElements(&run, &spec, 1, &p);
            if (p != nullptr) std::memset(p, 0x5A, spec.elementSize);
        }
        const int32_t ordinal = cursor.pairOrdinal;
        if (ordinal > 64) break;
        (void)zor::ResolveObjectHandle(&run, in.Word(), static_cast<int8_t>(in.Byte()));
    }
    zor::EndArgumentCursor(&run);
    return 0;
}

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds) {
    // Four vectors, two floats, one object each; then pairs that name them by kind.
    seeds->push_back({4, 2, 1, 1, 0, 8, 2, 1, 2, 1, 2, 2, 2, 1, 7, 2, 0, 3, 0x80, 0, 0, 0, 0, 0, 0x82, 0, 0, 0, 0, 0});
    seeds->push_back({8, 8, 3, 3, 8, 24, 0, 0, 0, 0, 5, 1, 3, 4, 5, 0x89, 0x80, 0, 1, 2, 3, 4});
}
