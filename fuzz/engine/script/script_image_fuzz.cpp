// Feeds arbitrary bytes to the byte-code loader (and the debug-information loader); what
// loads is bound to an instance and an evaluator with small fixed stacks and run under a
// step budget, top-level code first and then every entry point, with a host function that
// converts its arguments bound to every native global. Every image that loads runs twice,
// with and without the pre-decoded opcode table, and the two runs must leave the same state.

#include "engine/core/memory/memory_allocator.h"
#include "engine/script/vm/byte_reader.h"
#include "engine/script/vm/debug_info.h"
#include "engine/script/vm/environment.h"
#include "engine/script/vm/evaluator.h"
#include "engine/script/vm/instance.h"
#include "engine/script/vm/program.h"
#include "engine/script/vm/opcodes.h"
#include "tools/script/script_assembler.h"
#include "tools/script/script_samples.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kHeapSize = std::size_t{4} << 20;

uint16_t EchoCount(zor::CHostCallContext* ctx) {
    zor::Value values[64];
    const uint16_t n = ctx->GetArgumentCount();
    if (n > 64 || !ctx->GetArguments(values)) {
        ctx->DiscardArguments();
        return 0xFFFF;
    }
    for (uint16_t i = 0; i < n; ++i) {
        zor::VariableHandle h;
        if (values[i].GetVariable(ctx, &h)) {
            zor::VariableHandle fields[8];
            zor::VariableHandle element;
            int32_t v = 0;
            if (h.GetKind() == zor::KIND_Struct) h.GetFields(fields, 8);
            if (h.GetElement(&element, 0)) element.ReadInteger(&v);
        }
    }
    ctx->PushInteger(n);
    return 1;
}

void RunUntilDone(zor::CEvaluator* ev) {
    ev->SetStepLimit(5000);
    for (int round = 0; round < 16 && !ev->IsFaulted() && !ev->IsFinished(); ++round) {
        if (!ev->Run()) break;
    }
}

/// What a run shows: per entry point its fault, program counter, stack depths and values,
/// then the instance's variables.
using Trace = std::vector<uint64_t>;

void Record(const zor::CEvaluator* ev, Trace* trace) {
    trace->insert(trace->end(), {ev->IsFaulted(), ev->IsFinished(), ev->GetProgramCounter(), ev->GetMarkDepth(),
                                 ev->GetScopeDepth(), ev->GetFrameDepth(), ev->GetBlockDepth(), ev->GetValueDepth()});
    for (uint32_t i = 0; i < ev->GetValueDepth(); ++i) {
        uint64_t raw;
        std::memcpy(&raw, ev->GetValue(i), 8);
        trace->push_back(raw);
    }
}

/// Loads the image and runs its top-level code and its entry points; false when it does
/// not load. `decodeInPlace` runs it without the opcode table, so without fused runs.
bool RunImage(jxgl::IMemoryAllocator* heap, zor::CEnvironment* env, const uint8_t* data, size_t size,
              bool decodeInPlace, Trace* trace) {
    zor::ProgramCreateInfo pi;
    pi.allocator = heap;
    pi.environment = env;
    pi.linkCapacity = 2;
    pi.remapCapacity = 4;
    pi.decodeInPlace = decodeInPlace;
    zor::CProgram* program = zor::CProgram::Create(pi);
    zor::CMemoryByteReader* reader = zor::CMemoryByteReader::Create({heap, data, size});
    const bool loaded = program->Load(reader);
    if (loaded) {
        zor::InstanceCreateInfo ii;
        ii.allocator = heap;
        ii.program = program;
        ii.callbackCapacity = 4;
        ii.extraSlotCount = 64;
        zor::CInstance* instance = zor::CInstance::Create(ii);
        zor::EvaluatorCreateInfo ei;
        ei.allocator = heap;
        ei.environment = env;
        ei.valueCapacity = 64;
        ei.scopeCapacity = 16;
        ei.markCapacity = 32;
        ei.callDepth = 16;
        ei.blockCapacity = 8;
        ei.localsCapacity = 32;
        zor::CEvaluator* ev = zor::CEvaluator::Create(ei);
        if (instance != nullptr && ev != nullptr && ev->Bind(program, instance)) {
            for (uint16_t g = 0; g < program->GetGlobalCount(); ++g) {
                zor::HostFunctionBinding b;
                b.callback = &EchoCount;
                b.mode = zor::BIND_ByIndex;
                b.variableIndex = g;
                ev->RegisterHostFunction(b);
            }
            // A program may link against its own evaluator.
            program->Link(ev);
            RunUntilDone(ev);
            Record(ev, trace);
            const zor::ScriptArray<zor::SymbolEntry>& symbols = program->GetSymbols();
            for (uint32_t i = 0; i < symbols.count && i < 8; ++i) {
                const zor::NameEntry& name = program->GetNames().data[symbols.data[i].nameIndex];
                zor::EntryPoint entry;
                if (!program->FindEntryPoint(name.text, name.length, name.hash, &entry)) continue;
                ev->Reset();
                ev->PushInteger(3);
                if (ev->Start(entry, 1)) RunUntilDone(ev);
                Record(ev, trace);
                zor::Value results[64];
                if (ev->GetResultCount() <= 64) ev->GetResults(results);
            }
            for (uint32_t i = 0; i < instance->GetSlotCount(); ++i) {
                uint64_t raw;
                std::memcpy(&raw, &instance->GetSlots()[i], 8);
                trace->push_back(raw);
            }
        }
        if (ev != nullptr) ev->Destroy();
        if (instance != nullptr) instance->Destroy();
    }
    reader->Destroy();
    program->Destroy();
    return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static uint8_t* block = static_cast<uint8_t*>(::operator new(kHeapSize, std::align_val_t{128}));
    jxgl::CMemoryAllocator heap;
    heap.Initialize(block, kHeapSize, 4, 4, 16);
    zor::CEnvironment* env = zor::CEnvironment::Create(&heap);

    zor::CMemoryByteReader* reader = zor::CMemoryByteReader::Create({&heap, data, size});
    if (zor::CDebugInfo* info = zor::CDebugInfo::Create(&heap, reader)) info->Destroy();
    reader->Destroy();

    // Fused instruction runs must do exactly what their instructions do one by one.
    Trace fused, plain;
    if (RunImage(&heap, env, data, size, false, &fused)) {
        RunImage(&heap, env, data, size, true, &plain);
        if (fused != plain) {
            std::fprintf(stderr, "fused and plain runs differ\n");
            std::abort();
        }
    }
    env->Destroy();
    heap.Detach();
    return 0;
}

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds) {
    static const char* const kListings[] = {
        tools::kScriptFibListing,
        tools::kScriptLoopListing,
        tools::kScriptNestedListing,
        tools::kScriptDecimalListing,
        tools::kScriptHostCallListing,
        tools::kScriptArrayListing,
        R"(
            .global host native:0
            .global arr array:2
            .global - int:1
            .global - int:2
            .global st struct:2
            .global - dec:1.5
            .global - bool:1
            .global r refslot:0
            .global yield native:0
            .builtin 1 7
            .string "text"
            .import other 1
            .export host 2
            Mark
            PushVarRef arr
            PushVarRef st
            PushString 0
            Call host
            Mark
            PushVarRef arr
            PushVarRef r
            Assign
            PushVarTarget r
            PushZero
            PushElement
            Mark
            Call yield
            PushVar st
            PushField 0
            Round
            PushBlock out
            EnterScope int:1
            BreakBlockUnwind
        out:
            ReserveLocals 2
            PushVarCached arr 1
            PushLocal 1
            ExpandArray
        )",
        R"(
            .global i int:0
        top:
            Mark
            PushVar i
            PushOne
            Add
            PushVarRef i
            Assign
            PushVar i
            PushIntConstant 5
            Less
            JumpIfFalse done
            JumpBack top
        done:
            PushDecimalConstants 1.5 0.5
            Div
            PushIntConstants -2147483648 -1
            Mod
            Yield
        )",
    };
    for (const char* listing : kListings) {
        tools::ScriptAssembler a;
        if (a.Assemble(listing)) seeds->push_back(a.Image());
    }
    // Random instruction streams over globals of every kind, with small operands so that
    // most of them name something real: deep paths through the evaluator, not only refusals.
    std::mt19937 random(0x5C21u);
    const char* const kGlobals =
        ".global f func:body\n.global h native:0\n.global n int:3\n.global d dec:1.5\n.global b bool:1\n"
        ".global a array:2\n.global - int:1\n.global - int:2\n.global s struct:2\n.global - int:4\n.global - bool:0\n"
        ".global r refslot:0\n.global e evref:0x20000\n.global p progref:0x30000\n.global y native:0\n"
        ".builtin 1 14\n.string \"x\"\n.export f\n.export h 2\n";
    for (int image = 0; image < 24; ++image) {
        std::string listing = kGlobals;
        listing += "body:\n";
        const int count = 8 + static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            const zor::OpcodeInfo& op = zor::kOpcodeTable[random() % std::size(zor::kOpcodeTable)];
            listing += op.name;
            for (char l : op.operands) {
                if (l == 'h') {
                    listing += " " + std::to_string(random() % 5);
                } else if (l == 'w') {
                    listing += " " + std::to_string(static_cast<int>(random() % 24) - 12);
                } else if (l == 'f') {
                    listing += " 2.5";
                } else if (l == 'S') {
                    listing += " int:1 bool:0";
                } else {
                    listing += " 1 2";
                }
            }
            listing += "\n";
        }
        tools::ScriptAssembler a;
        if (a.Assemble(listing)) seeds->push_back(a.Image());
    }
    // Streams of the short runs the evaluator fuses, over a few locals of mixed types, so
    // that mutations land on fused runs and their slow paths.
    static const char* const kRunPieces[] = {
        "PushScoped 1 %0\nPushScoped 1 %1\nLess\nJumpIfFalse %j\n",
        "PushScoped 1 %0\nPushIntConstant %k\nGreaterEqual\nJumpIfFalse %j\n",
        "PushScoped 1 %0\nPushZero\nEqual\nJumpIfFalse %j\n",
        "PushScoped 1 %0\nPushIntConstant %k\nMod\n",
        "PushScoped 1 %0\nPushOne\nSub\n",
        "PushIntConstant %k\nDiv\n",
        "PushOne\nAdd\n",
        "Mark\nPushScoped 1 %0\nPushOne\nAdd\nPushScopedRef 1 %1\nAssign\n",
        "Mark\nPushScoped 1 %0\nPushIntConstant %k\nMul\n",
        "Mark\nPushScoped 1 %0\n",
        "PushScopedRef 1 %1\nAssign\n",
        "PushScoped 1 %0\nPushScoped 1 %1\n",
        "Call f\n",
        "PushScoped 1 %0\nReturnUnwind\n",
        // Locals one scope out, decimal constants and locals as the right operand.
        "PushScoped %d %0\nPushScoped %d %1\nLess\nJumpIfFalse %j\n",
        "Mark\nPushScoped %d %0\nPushIntConstant %k\nAdd\nPushScopedRef %d %1\nAssign\n",
        "Mark\nPushScoped %d %0\nPushDecimalConstant 0.75\nMul\nPushScopedRef %d %1\nAssign\n",
        "PushScoped %d %0\nPushDecimalConstant %k\nDiv\n",
        "PushDecimalConstant 1.5\nAdd\n",
        "PushScoped %d %0\nSub\n",
        "Mark\nPushScoped %d %0\nPushScopedRef %d %1\nAssign\n",
        "PushScopedRef %d %0\nPushScoped %d %1\nPushElement\n",
        "Mark\nPushIntConstant %k\nPushScopedRef %d %0\nPushScoped %d %1\nPushElementRef\nAssign\n",
        "EnterScope int:2 dec:0.5\n",
        "LeaveScope\n",
    };
    for (int image = 0; image < 16; ++image) {
        std::string listing = ".global f func:body\n.export f\nbody:\nEnterScope int:0 int:7 dec:1.5 bool:1 "
                              "array:2 int:1 int:2\nPushScopedRef 1 0\nPushScopedRef 1 1\nAssignMany 2\n"
                              "EnterScope int:3 dec:2.5 int:0 int:-1 bool:0\n";
        const int count = 4 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            std::string piece = kRunPieces[random() % std::size(kRunPieces)];
            for (std::size_t at; (at = piece.find('%')) != std::string::npos;) {
                const char what = piece[at + 1];
                const std::string value = what == 'k'   ? std::to_string(static_cast<int>(random() % 9) - 4)
                                          : what == 'j' ? std::to_string(static_cast<int>(random() % 16) - 8)
                                          : what == 'd' ? std::to_string(1 + random() % 3)
                                                        : std::to_string(random() % 7);
                piece.replace(at, 2, value);
            }
            listing += piece;
        }
        tools::ScriptAssembler a;
        if (a.Assemble(listing)) seeds->push_back(a.Image());
    }
    seeds->push_back(tools::BuildScriptDebugInfo({{"a.src", 1}}, {{4, 1, 2}, {8, 3, 4}}, {{"sym", 9}}));
}
