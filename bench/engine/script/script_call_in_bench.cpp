// Cost of a script call-in: a run through the runner (scratch block, call arena, a fresh
// evaluator and instance clone, the object array as a handle, results read back) against a
// peer that calls the same entry point on an evaluator bound once and reused, which is the
// least any call can cost.
//
// Method: the entry point "zor::from_quonhost::RenderScript" ("Ai_i") stores its two
// arguments and answers 3 x i. The call-in runs with a 16384-byte block on the runner's
// stack (p3 = p6 = 4) and with the default 73728-byte block from the system's allocator.
// Printed at the end: call-in / reused-evaluator time ratios (1.0 means setting a run up
// is free).

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"
#include "engine/script/vm/call_arena.h"
#include "engine/script/vm/environment.h"
#include "engine/script/vm/evaluator.h"
#include "engine/script/vm/instance.h"
#include "engine/script/vm/program.h"
#include "engine/script/code/script_call_in.h"
#include "engine/script/code/script_code.h"
#include "tools/script/script_assembler.h"

#include "bench/support/bench_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

constexpr const char* kRender = R"(
    .global zor::from_quonhost::RenderScript func:r
    .export zor::from_quonhost::RenderScript
    .global h int:0
    .global i int:0
    Jump end
r:
    PushVarRef h
    PushVarRef i
    AssignMany 2
    PushVar i
    PushVar i
    PushVar i
    Add
    Add
    Return
end:
)";

// A system with the code type, one environment and two code objects made from kRender.
struct World {
    World() : block(static_cast<uint8_t*>(::operator new(kSize, std::align_val_t{128}))) {
        if (!heap.Initialize(block, kSize, 4, 4, 16)) std::abort();
        quon::SQuonSystemSetup setup;
        setup.mainAllocator = &heap;
        setup.secondAllocator = &heap;
        system = new quon::CQuonSystem(setup);
        if (!system->BeginTypeRegistration(8) || !quon::RegisterCodeObjectTypeInfo(system) ||
            !system->CloseTypeRegistration()) {
            std::abort();
        }
        environment = zor::CEnvironment::Create(&heap);
        quon::SetScriptEnvironment(system, environment);
        tools::ScriptAssembler assembler;
        if (!assembler.Assemble(kRender)) std::abort();
        image = assembler.Image();
        stackCode = Make({16, 16, 16, 4, 32, 4, 4, 0});
        heapCode = Make({16, 16, 16, 4, 32, 4, 32, 0});
    }
    ~World() {
        for (quon::CObjectRecord* r : records) r->Release(nullptr, system);
        quon::SetScriptEnvironment(system, nullptr);
        environment->Destroy();
        system->Shutdown();
        delete system;
        heap.Detach();
        ::operator delete(block, std::align_val_t{128});
    }

    quon::CCodeObject* Make(std::vector<uint8_t> parameters) {
        params.push_back(std::move(parameters));
        quon::PropertyValue values[2];
        values[0].typeCode = quon::MakeTypeCode(quon::E_PropertyUInt8, static_cast<uint32_t>(image.size()));
        values[0].nameHash = quon::TypePathHash("ByteCode");
        values[0].data = image.data();
        values[1].typeCode = quon::MakeTypeCode(quon::E_PropertyUInt8, 8);
        values[1].nameHash = quon::TypePathHash("EvaluatorParameters");
        values[1].data = params.back().data();
        quon::PropertyValueList list{2, values};
        quon::CObjectRecord* record = system->CreateObject(nullptr, quon::GetCodeObjectTypeInfo(), &list, 0);
        if (record == nullptr) std::abort();
        records.push_back(record);
        return quon::GetCodeObject(record);
    }

    static constexpr std::size_t kSize = std::size_t{32} << 20;
    uint8_t* block;
    jxgl::CMemoryAllocator heap;
    quon::CQuonSystem* system = nullptr;
    zor::CEnvironment* environment = nullptr;
    std::vector<uint8_t> image;
    std::vector<std::vector<uint8_t>> params;
    std::vector<quon::CObjectRecord*> records;
    quon::CCodeObject* stackCode = nullptr;
    quon::CCodeObject* heapCode = nullptr;
};

World& TheWorld() {
    static World world;
    return world;
}

void RunCallIns(benchmark::State& state, quon::CCodeObject* code) {
    World& w = TheWorld();
    quon::CObjectRecord* objects[1] = {nullptr};
    int32_t i = 0;
    for (auto _ : state) {
        int32_t out = 0;
        const quon::ScriptCallArgument args[] = {
            quon::ScriptCallArgument::Objects(objects, zor::MakeHandleTypeCode(zor::HANDLE_Object, 1)),
            quon::ScriptCallArgument::Integer(++i), quon::ScriptCallArgument::IntegerOut(&out)};
        if (!quon::CallScriptFunctionV(code, nullptr, w.system, quon::kCallInRenderScript, args, 3) || out != 3 * i) {
            state.SkipWithError("call-in failed");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
}

void BM_CallInStackArena(benchmark::State& state) { RunCallIns(state, TheWorld().stackCode); }
void BM_CallInHeapArena(benchmark::State& state) { RunCallIns(state, TheWorld().heapCode); }

// The peer: one evaluator with the same capacities, bound once to the program and a clone.
void BM_ReusedEvaluator(benchmark::State& state) {
    World& w = TheWorld();
    quon::CCodeObject* code = w.stackCode;
    zor::EvaluatorCreateInfo info;
    info.allocator = &w.heap;
    info.environment = w.environment;
    info.valueCapacity = 16;
    info.scopeCapacity = 16;
    info.markCapacity = 32;
    info.callDepth = 16;
    info.blockCapacity = 4;
    info.localsCapacity = quon::kCallEvaluatorLocals;
    zor::CEvaluator* evaluator = zor::CEvaluator::Create(info);
    zor::CInstance* clone = zor::CInstance::Clone(code->GetTemplateInstance(), 1024, &w.heap);
    zor::EntryPoint entry;
    if (evaluator == nullptr || clone == nullptr || !evaluator->Bind(code->GetProgram(), clone) ||
        !code->GetProgram()->FindEntryPoint(quon::kCallInRenderScript.fullName, &entry)) {
        state.SkipWithError("set-up failed");
        return;
    }
    int32_t i = 0;
    for (auto _ : state) {
        ++i;
        zor::Value result;
        evaluator->PushInteger(8);
        evaluator->PushInteger(i);
        if (!evaluator->Start(entry, 2) || !evaluator->Run() || evaluator->GetResultCount() != 1 ||
            !evaluator->GetResults(&result) || result.payload.i != 3 * i) {
            state.SkipWithError("run failed");
            break;
        }
        evaluator->Reset();
        benchmark::DoNotOptimize(result);
    }
    evaluator->Destroy();
    clone->Destroy();
}

BENCHMARK(BM_CallInStackArena);
BENCHMARK(BM_CallInHeapArena);
BENCHMARK(BM_ReusedEvaluator);

}  // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_CallInStackArena", "BM_ReusedEvaluator", "call-in on a stack arena / reused evaluator");
    reporter.PrintRatio("BM_CallInHeapArena", "BM_ReusedEvaluator", "call-in on a heap arena / reused evaluator");
    return 0;
}
