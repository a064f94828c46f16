#pragma once
// Test support for the script virtual machine: an engine heap over a test-owned block, and
// a rig that assembles a listing, loads it, and binds an instance and an evaluator to it.
//
//   test::ScriptRig rig;
//   ASSERT_TRUE(rig.Load("PushOne\nPushOne\nAdd\n"));
//   ASSERT_TRUE(rig.Run());
//   EXPECT_EQ(rig.TopInt(), 2);

#include "engine/core/memory/memory_allocator.h"
#include "engine/script/vm/environment.h"
#include "engine/script/vm/evaluator.h"
#include "engine/script/vm/byte_reader.h"
#include "engine/script/vm/instance.h"
#include "engine/script/vm/program.h"
#include "tools/script/script_assembler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace test {

/// A standard engine heap over a 16-byte aligned block that frees itself.
class ScriptHeap {
public:
    explicit ScriptHeap(std::size_t size = std::size_t{8} << 20)
        : m_block(static_cast<uint8_t*>(::operator new(size, std::align_val_t{128}))) {
        EXPECT_TRUE(m_heap.Initialize(m_block, size, 4, 4, 16));
    }
    ~ScriptHeap() {
        m_heap.Detach();
        ::operator delete(m_block, std::align_val_t{128});
    }
    ScriptHeap(const ScriptHeap&) = delete;
    ScriptHeap& operator=(const ScriptHeap&) = delete;
    jxgl::IMemoryAllocator* Get() { return &m_heap; }
    uint64_t Used() { return m_heap.GetUsedSize(); }

private:
    uint8_t* m_block;
    jxgl::CMemoryAllocator m_heap;
};

/// Loads `image` into a fresh program of `env`; null when the loader refuses it.
inline zor::CProgram* LoadProgram(jxgl::IMemoryAllocator* heap, zor::CEnvironment* env,
                                  const std::vector<uint8_t>& image, uint16_t linkCapacity = 8,
                                  uint8_t storageMode = 0, bool decodeInPlace = false) {
    zor::ProgramCreateInfo info;
    info.allocator = heap;
    info.environment = env;
    info.linkCapacity = linkCapacity;
    info.remapCapacity = static_cast<uint16_t>(linkCapacity * 4);
    info.storageMode = storageMode;
    info.decodeInPlace = decodeInPlace;
    zor::CProgram* program = zor::CProgram::Create(info);
    if (program == nullptr) return nullptr;
    zor::CMemoryByteReader* reader = zor::CMemoryByteReader::Create({heap, image.data(), image.size()});
    const bool ok = reader != nullptr && program->Load(reader);
    if (reader != nullptr) reader->Destroy();
    if (!ok) {
        program->Destroy();
        return nullptr;
    }
    return program;
}

/// Stack capacities of a rig's evaluator.
struct RigOptions {
    uint16_t values = 64;
    uint16_t scopes = 32;
    uint16_t marks = 32;
    uint16_t calls = 32;
    uint16_t blocks = 16;
    uint16_t locals = 140;
    uint8_t evaluatorMode = 0;   // fixed
    uint16_t extraSlots = 256;
    uint16_t callbackCapacity = 8;
    bool decodeInPlace = false;   // no opcode table: nothing fused, the code decoded as it runs
};

/// One program, its instance and a bound evaluator.
class ScriptRig {
public:
    explicit ScriptRig(ScriptHeap* sharedHeap = nullptr, zor::CEnvironment* sharedEnv = nullptr)
        : m_ownHeap(sharedHeap == nullptr ? std::make_unique<ScriptHeap>() : nullptr),
          m_heap(sharedHeap != nullptr ? sharedHeap : m_ownHeap.get()) {
        m_env = sharedEnv != nullptr ? sharedEnv : zor::CEnvironment::Create(m_heap->Get());
        m_ownsEnv = sharedEnv == nullptr;
    }
    ~ScriptRig() {
        Clear();
        if (m_ownsEnv && m_env != nullptr) m_env->Destroy();
        if (m_ownHeap != nullptr) {
            EXPECT_EQ(m_heap->Used(), 0u) << "script memory leaked";
        }
    }
    ScriptRig(const ScriptRig&) = delete;
    ScriptRig& operator=(const ScriptRig&) = delete;

    void Clear() {
        if (evaluator != nullptr) evaluator->Destroy();
        if (instance != nullptr) instance->Destroy();
        if (program != nullptr) program->Destroy();
        evaluator = nullptr;
        instance = nullptr;
        program = nullptr;
    }

    /// Assembles, loads and binds; false (with a test failure) on any step.
    bool Load(std::string_view listing, const RigOptions& options = RigOptions()) {
        Clear();
        if (!assembler.Assemble(listing)) {
            ADD_FAILURE() << assembler.Error();
            return false;
        }
        image = assembler.Image();
        program = LoadProgram(m_heap->Get(), m_env, image, 8, 0, options.decodeInPlace);
        if (program == nullptr) {
            ADD_FAILURE() << "the loader refused the listing";
            return false;
        }
        zor::InstanceCreateInfo ii;
        ii.allocator = m_heap->Get();
        ii.program = program;
        ii.callbackCapacity = options.callbackCapacity;
        ii.extraSlotCount = options.extraSlots;
        instance = zor::CInstance::Create(ii);
        zor::EvaluatorCreateInfo ei;
        ei.allocator = m_heap->Get();
        ei.environment = m_env;
        ei.valueCapacity = options.values;
        ei.scopeCapacity = options.scopes;
        ei.markCapacity = options.marks;
        ei.callDepth = options.calls;
        ei.blockCapacity = options.blocks;
        ei.localsCapacity = options.locals;
        ei.storageMode = options.evaluatorMode;
        evaluator = zor::CEvaluator::Create(ei);
        if (instance == nullptr || evaluator == nullptr || !evaluator->Bind(program, instance)) {
            ADD_FAILURE() << "instance or evaluator set-up failed";
            return false;
        }
        return true;
    }

    /// Runs the top-level code; true when it ended or stopped without a fault.
    bool Run() { return evaluator->Run(); }

    /// Registers `callback` for the NativeFunction global `name`.
    bool Bind(const char* name, zor::HostFunction callback) {
        zor::HostFunctionBinding b;
        b.callback = callback;
        b.mode = zor::BIND_ByName;
        b.name = name;
        return evaluator->RegisterHostFunction(b);
    }

    /// Pushes integer arguments, starts `entry` and runs it; false on any failure or fault.
    bool Call(const char* entry, std::initializer_list<int32_t> args) {
        for (int32_t a : args) evaluator->PushInteger(a);
        zor::EntryPoint ep;
        if (!program->FindEntryPoint(entry, &ep)) return false;
        if (!evaluator->Start(ep, static_cast<uint32_t>(args.size()))) return false;
        return evaluator->Run() && !evaluator->IsFaulted();
    }

    const zor::Slot& Top(uint32_t fromTop = 0) const {
        static const zor::Slot kNone{0, 0xFFFF, 0};
        const uint32_t depth = evaluator->GetValueDepth();
        return fromTop < depth ? *evaluator->GetValue(depth - 1 - fromTop) : kNone;
    }
    int32_t TopInt() const { return static_cast<int32_t>(Top().payload); }
    float TopFloat() const {
        float f;
        std::memcpy(&f, &Top().payload, 4);
        return f;
    }
    zor::Slot& Global(const char* name) {
        return instance->GetSlots()[assembler.GlobalIndex(name)];
    }

    jxgl::IMemoryAllocator* Heap() { return m_heap->Get(); }
    zor::CEnvironment* Env() { return m_env; }

    tools::ScriptAssembler assembler;
    std::vector<uint8_t> image;
    zor::CProgram* program = nullptr;
    zor::CInstance* instance = nullptr;
    zor::CEvaluator* evaluator = nullptr;

private:
    std::unique_ptr<ScriptHeap> m_ownHeap;
    ScriptHeap* m_heap;
    zor::CEnvironment* m_env = nullptr;
    bool m_ownsEnv = false;
};

inline uint32_t FloatBits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

}  // namespace test
