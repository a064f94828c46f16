// Script math over arrays through the host call, against the same loops written with Eigen 3:
// VectorTransform (1024 row vectors times their own 4x4 matrices), MatrixMultiply (1024
// products) and quaternion slerp (VectorInterpolateSphericalQuaternion, 1024 pairs at one
// parameter).
//
// Method: the inputs are random, the same on both sides. A script entry point pushes the
// element count, the handles and indices (and the slerp parameter) and calls the body; the
// arrays live in a call arena of the run the evaluator hands to its host calls. An iteration
// makes one such script call (start, argument read, span checks, 1024 elements, return) and
// then runs the Eigen loop over copies of the inputs, each timed on a steady clock. Each
// benchmark reports "vs_eigen" = the host call's fastest time / the Eigen loop's fastest time
// (the least disturbed by other work on the machine; 1.0 means the host call costs what the
// plain loop costs) and "vs_eigen_sum" = the ratio of the summed times. Both sides must agree
// on every element. Without Eigen the host calls run alone.

#include "engine/core/base/float_vector4.h"
#include "engine/script/math/install_math_host_functions.h"
#include "engine/script/vm/call_arena.h"

#include "bench/engine/script/host_call_rig.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined(IRONVALE_HAVE_EIGEN)
#include <Eigen/Core>
#include <Eigen/Geometry>
#endif

namespace {

constexpr int32_t kElements = 1024;
constexpr float kSlerpParameter = 0.37f;
constexpr uint64_t kArenaBytes = uint64_t{1} << 20;

enum class Operation { Transform, Multiply, Slerp };

/// Function name, floats per output element and per element of each input.
struct OperationInfo {
    const char* function;
    int outFloats, in1Floats, in2Floats;
};

OperationInfo Info(Operation op) {
    switch (op) {
    case Operation::Transform: return {"quon::math::VectorTransform", 4, 16, 4};
    case Operation::Multiply: return {"quon::math::MatrixMultiply", 16, 16, 16};
    case Operation::Slerp: return {"quon::math::VectorInterpolateSphericalQuaternion", 4, 4, 4};
    }
    return {};
}

zor::HostFunction FindBody(const char* name) {
    for (const auto& f : quon::script_math::MathHostFunctions())
        if (std::string(f.name) == name) return f.body;
    return nullptr;
}

/// The inputs and the arrays of one operation, and the script that calls its body.
class HostCase {
public:
    explicit HostCase(Operation op)
        : m_op(op),
          m_info(Info(op)),
          m_storage(kArenaBytes / 16),
          m_arena(nullptr, m_storage.data(), kArenaBytes, &m_run, 32) {
        std::mt19937 random(20261217);
        std::uniform_real_distribution<float> value(-1.0f, 1.0f);
        in1.resize(size_t(kElements) * m_info.in1Floats);
        in2.resize(size_t(kElements) * m_info.in2Floats);
        for (float& v : in1) v = value(random);
        for (float& v : in2) v = value(random);
        if (op == Operation::Slerp) {
            NormaliseQuaternions(in1);
            NormaliseQuaternions(in2);
        }
        m_out = NewArray(m_info.outFloats, nullptr);
        m_in1 = NewArray(m_info.in1Floats, in1.data());
        m_in2 = NewArray(m_info.in2Floats, in2.data());
        m_rig = std::make_unique<bench::HostCallRig>(Listing(), std::initializer_list<std::pair<const char*, zor::HostFunction>>{
                                                                      {"host", FindBody(m_info.function)}},
                                                     &m_run);
    }

    /// One script call of the body over all elements.
    void Call() { benchmark::DoNotOptimize(m_rig->Call("run", {0})); }

    /// The body's last output.
    const float* Output() const { return m_outData; }
    size_t OutputFloats() const { return size_t(kElements) * m_info.outFloats; }

    std::vector<float> in1, in2;

private:
    static void NormaliseQuaternions(std::vector<float>& q) {
        for (size_t i = 0; i < q.size(); i += 4) {
            const float len = std::sqrt(q[i] * q[i] + q[i + 1] * q[i + 1] + q[i + 2] * q[i + 2] + q[i + 3] * q[i + 3]);
            for (size_t k = 0; k < 4; ++k) q[i + k] /= len;
        }
    }

    /// A vector array of kElements items of `floats` floats (4 or 16), filled from `from`.
    int32_t NewArray(int floats, const float* from) {
        const uint32_t vectors = uint32_t(kElements) * uint32_t(floats / 4);
        zor::ScriptHandleRecord* r =
            zor::CreateHandleArray(&m_run, {nullptr, zor::MakeHandleTypeCode(zor::HANDLE_Vector4, vectors)}, true);
        if (r == nullptr) bench::HostCallRig::Fail("no room for an array");
        if (from != nullptr) std::memcpy(r->data, from, size_t(vectors) * 16);
        else m_outData = static_cast<float*>(r->data);
        return zor::HandleOf(&m_run, r);
    }

    std::string Listing() const {
        std::string s = ".global run func:run\n.export run\n.global host native:0\n.export host 2\nJump end\nrun:\n"
                        "EnterScope int:0\nPushScopedRef 1 0\nAssignMany 1\nMark\n";
        for (int32_t v : {kElements, m_out, 0, m_in1, 0, m_in2, 0}) s += "PushIntConstant " + std::to_string(v) + "\n";
        if (m_op == Operation::Slerp) {
            char hex[16];
            std::snprintf(hex, sizeof(hex), "%08X", std::bit_cast<uint32_t>(kSlerpParameter));
            s += std::string("PushDecimalConstant 0x") + hex + "\n";
        }
        return s + "CallNativeVar host\nPushIntConstant 0\nReturnUnwind\nend:\n";
    }

    Operation m_op;
    OperationInfo m_info;
    std::vector<jxgl::S_FLOAT_VECTOR4> m_storage;
    zor::ScriptRunRecord m_run;
    zor::CScriptCallArena m_arena;
    int32_t m_out = 0, m_in1 = 0, m_in2 = 0;
    float* m_outData = nullptr;
    std::unique_ptr<bench::HostCallRig> m_rig;
};

#if defined(IRONVALE_HAVE_EIGEN)
using RowMatrix4 = Eigen::Matrix<float, 4, 4, Eigen::RowMajor>;

/// The same operation as plain Eigen loops over the same inputs (points are row vectors).
void EigenLoop(Operation op, const std::vector<float>& in1, const std::vector<float>& in2, std::vector<float>& out) {
    switch (op) {
    case Operation::Transform:
        for (int32_t i = 0; i < kElements; ++i) {
            Eigen::Map<Eigen::RowVector4f> r(&out[4 * i]);
            r = Eigen::Map<const Eigen::RowVector4f>(&in2[4 * i]) * Eigen::Map<const RowMatrix4>(&in1[16 * i]);
        }
        break;
    case Operation::Multiply:
        // The body's product applies In2 first: out = In2 In1 with row vectors.
        for (int32_t i = 0; i < kElements; ++i) {
            Eigen::Map<RowMatrix4> r(&out[16 * i]);
            r = Eigen::Map<const RowMatrix4>(&in2[16 * i]) * Eigen::Map<const RowMatrix4>(&in1[16 * i]);
        }
        break;
    case Operation::Slerp:
        for (int32_t i = 0; i < kElements; ++i) {
            Eigen::Map<Eigen::Quaternionf> r(&out[4 * i]);
            r = Eigen::Map<const Eigen::Quaternionf>(&in1[4 * i])
                    .slerp(kSlerpParameter, Eigen::Map<const Eigen::Quaternionf>(&in2[4 * i]));
        }
        break;
    }
}

/// Whether the body's output matches Eigen's: element by element for products; for slerp,
/// the same rotation within the engine's approximation (its weights come from polynomials
/// and it interpolates linearly above |cos| 0.9, without normalising).
bool Agree(Operation op, const float* host, const std::vector<float>& eigen) {
    for (size_t i = 0; i < eigen.size(); i += 4) {
        const float* a = host + i;
        const float* b = &eigen[i];
        if (op == Operation::Slerp) {
            const float la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2] + a[3] * a[3]);
            const float lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2] + b[3] * b[3]);
            const float dot = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]) / (la * lb);
            if (!(std::fabs(dot) >= 0.9999f)) {
                std::fprintf(stderr, "quaternion %zu: cosine %g between host and Eigen\n", i / 4, dot);
                return false;
            }
            continue;
        }
        for (size_t k = 0; k < 4; ++k)
            if (!(std::fabs(a[k] - b[k]) <= 1e-4f * (1.0f + std::fabs(b[k])))) {
                std::fprintf(stderr, "float %zu: host %g, Eigen %g\n", i + k, a[k], b[k]);
                return false;
            }
    }
    return true;
}
#endif

void RunHostCall(benchmark::State& state, Operation op) {
    HostCase host(op);
#if defined(IRONVALE_HAVE_EIGEN)
    std::vector<float> eigenOut(host.OutputFloats());
    host.Call();
    EigenLoop(op, host.in1, host.in2, eigenOut);
    if (!Agree(op, host.Output(), eigenOut)) {
        state.SkipWithError("the host call and the Eigen loop disagree");
        return;
    }
    bench::RunInTurns(
        state, [&] { host.Call(); },
        [&] {
            EigenLoop(op, host.in1, host.in2, eigenOut);
            benchmark::DoNotOptimize(eigenOut.data());
            benchmark::ClobberMemory();
        },
        bench::NowSeconds, "vs_eigen");
#else
    for (auto _ : state) host.Call();
#endif
    state.SetItemsProcessed(state.iterations() * kElements);
}

void BM_HostVectorTransform(benchmark::State& state) { RunHostCall(state, Operation::Transform); }
void BM_HostMatrixMultiply(benchmark::State& state) { RunHostCall(state, Operation::Multiply); }
void BM_HostQuaternionSlerp(benchmark::State& state) { RunHostCall(state, Operation::Slerp); }

BENCHMARK(BM_HostVectorTransform)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HostMatrixMultiply)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HostQuaternionSlerp)->Unit(benchmark::kMicrosecond);

}  // namespace
