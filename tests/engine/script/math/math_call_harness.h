#pragma once
// Test support for the math host functions: a run with a scratch arena in which tests make
// vector and decimal arrays, and calls of a body through the host-call interface: a tiny
// assembled script pushes the arguments and calls the body, and the results left on the
// value stack come back.
//
//   test::MathHarness h;
//   int32_t v = h.Vectors({{4, 9, 16, 25}});
//   auto r = h.Call("quon::math::SqrtV", {I(1), I(v), I(0), I(v), I(0)});
//   EXPECT_TRUE(r.ok);

#include "engine/core/base/float_vector4.h"
#include "engine/script/math/install_math_host_functions.h"
#include "engine/script/vm/call_arena.h"
#include "tests/engine/script/script_fixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace test {

/// One argument of a harness call.
struct MathArg {
    enum Kind { Integer, Decimal, Boolean, Reference, Text } kind = Integer;
    int32_t i = 0;
    float f = 0.0f;
    std::string name;   // the global a Reference names; the text of a Text
};
inline MathArg I(int32_t v) { return {MathArg::Integer, v, 0.0f, {}}; }
inline MathArg D(float v) { return {MathArg::Decimal, 0, v, {}}; }
inline MathArg B(bool v) { return {MathArg::Boolean, v ? 1 : 0, 0.0f, {}}; }
inline MathArg Ref(std::string global) { return {MathArg::Reference, 0, 0.0f, std::move(global)}; }
inline MathArg S(std::string text) { return {MathArg::Text, 0, 0.0f, std::move(text)}; }

/// The outcome of a call: whether the script ran without a fault, and the values the body
/// pushed (payload bits and slot types).
struct MathResult {
    bool ok = false;
    std::vector<zor::Slot> values;
    float Dec(size_t i) const {
        float f = 0;
        if (i < values.size()) std::memcpy(&f, &values[i].payload, 4);
        return f;
    }
    int32_t Int(size_t i) const { return i < values.size() ? static_cast<int32_t>(values[i].payload) : 0; }
};

class MathHarness {
public:
    explicit MathHarness(uint64_t arenaBytes = 64 * 1024)
        : m_storage(arenaBytes / 16), m_arena(nullptr, m_storage.data(), arenaBytes, &run, 32) {}

    /// A new vector array holding `values`; its handle.
    int32_t Vectors(const std::vector<jxgl::S_FLOAT_VECTOR4>& values) {
        zor::ScriptHandleRecord* r = zor::CreateHandleArray(
            &run, {nullptr, zor::MakeHandleTypeCode(zor::HANDLE_Vector4, uint32_t(values.size()))}, true);
        EXPECT_NE(r, nullptr);
        if (r == nullptr) return 0;
        if (!values.empty()) std::memcpy(r->data, values.data(), values.size() * 16);
        return zor::HandleOf(&run, r);
    }
    /// A new decimal array holding `values`; its handle.
    int32_t Floats(const std::vector<float>& values) {
        zor::ScriptHandleRecord* r = zor::CreateHandleArray(
            &run, {nullptr, zor::MakeHandleTypeCode(zor::HANDLE_Float, uint32_t(values.size()))}, true);
        EXPECT_NE(r, nullptr);
        if (r == nullptr) return 0;
        if (!values.empty()) std::memcpy(r->data, values.data(), values.size() * 4);
        return zor::HandleOf(&run, r);
    }
    jxgl::S_FLOAT_VECTOR4* VectorData(int32_t handle) {
        zor::ScriptHandleRecord* r = zor::FindHandleRecord(&run, handle);
        return r != nullptr ? static_cast<jxgl::S_FLOAT_VECTOR4*>(r->data) : nullptr;
    }
    float* FloatData(int32_t handle) {
        zor::ScriptHandleRecord* r = zor::FindHandleRecord(&run, handle);
        return r != nullptr ? static_cast<float*>(r->data) : nullptr;
    }

    /// Calls the body installed for `name` with `args`; `globals` declares script globals
    /// (for reference arguments) and `after` adds code run after the call.
    MathResult Call(const char* name, const std::vector<MathArg>& args, const std::string& globals = "",
                    const std::string& after = "") {
        MathResult result;
        zor::HostFunction body = nullptr;
        for (const auto& f : quon::script_math::MathHostFunctions()) {
            if (std::string(f.name) == name) body = f.body;
        }
        EXPECT_NE(body, nullptr) << name;
        if (body == nullptr) return result;
        std::string listing = ".global host native:0\n.export host 2\n" + globals + "\nMark\n";
        for (const MathArg& a : args) {
            switch (a.kind) {
            case MathArg::Integer: listing += "PushIntConstant " + std::to_string(a.i) + "\n"; break;
            case MathArg::Decimal:
                listing += "PushDecimalConstant 0x" + Hex(std::bit_cast<uint32_t>(a.f)) + "\n";
                break;
            case MathArg::Boolean: listing += a.i != 0 ? "PushTrue\n" : "PushFalse\n"; break;
            case MathArg::Reference: listing += "PushVarRef " + a.name + "\n"; break;
            case MathArg::Text: listing += "PushString \"" + a.name + "\"\n"; break;
            }
        }
        listing += "Call host\n" + after;
        rig = std::make_unique<ScriptRig>();
        RigOptions options;
        options.values = 256;
        if (!rig->Load(listing, options) || !rig->Bind("host", body)) return result;
        rig->evaluator->SetUserData(&run);
        result.ok = rig->Run() && !rig->evaluator->IsFaulted();
        const uint32_t depth = rig->evaluator->GetValueDepth();
        for (uint32_t i = 0; i < depth; ++i) result.values.push_back(*rig->evaluator->GetValue(i));
        return result;
    }

    /// The global `name` of the last call's script.
    zor::Slot& Global(const char* name) { return rig->Global(name); }

    zor::ScriptRunRecord run;
    std::unique_ptr<ScriptRig> rig;

private:
    static std::string Hex(uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof(text), "%08X", v);
        return text;
    }
    std::vector<jxgl::S_FLOAT_VECTOR4> m_storage;
    zor::CScriptCallArena m_arena;
};

}  // namespace test
