#pragma once
// The script evaluator: a stack machine that runs a loaded program's byte code in place
// against the variables of an instance. Besides the value stack it keeps stacks of argument
// marks, call frames, return records, lexical scopes, loop blocks and cached locals.
//
//   zor::EvaluatorCreateInfo info;
//   info.allocator = heap; info.environment = env;
//   info.valueCapacity = 256; info.scopeCapacity = 64; info.markCapacity = 64;
//   info.callDepth = 32; info.blockCapacity = 32; info.localsCapacity = 140;
//   zor::CEvaluator* ev = zor::CEvaluator::Create(info);
//   ev->Bind(program, instance);
//   ev->PushInteger(27);
//   zor::EntryPoint entry;
//   program->FindEntryPoint("fib", &entry);
//   if (ev->Start(entry, 1) && ev->Run() && !ev->IsFaulted()) {
//       zor::Value results[4];
//       uint32_t n = ev->GetResultCount();          // here 1
//       ev->GetResults(results);
//   }
//
// A fault has no message: the fault bit is set, Run answers false and stays false until
// the next Reset (or Bind). Every operand read is checked against the code window, every
// jump target against the window, and every variable index against its table.

#include "engine/script/vm/instance.h"
#include "engine/script/vm/program.h"
#include "engine/script/vm/script_handle.h"
#include "engine/script/vm/script_memory.h"
#include "engine/script/vm/script_value.h"

#include <cstdint>

namespace zor {

class CDebugInfo;
class CEnvironment;
namespace dispatch {
struct DecodedStep;
}

/// The status word a stop request leaves.
enum E_EvaluatorStatus : uint32_t {
    EVAL_StatusNone = 0,
    EVAL_StatusYield = 1,
    EVAL_StatusCheckFailed = 2,
};

struct ReturnRecord {
    uint32_t returnOffset;
    uint16_t scopeDepth;
    uint16_t blockDepth;
    uint8_t toHost;
};

struct FrameRecord {
    uint16_t space;
    uint16_t functionIndex;
    uint16_t scopeBase;
    uint16_t valueDepth;
    uint16_t localsBase;
};

struct BlockRecord {
    uint16_t scopeDepth;
    int32_t target;
};

/// Creation record of an evaluator. Capacities are entries; every stack holds at most 65535.
struct EvaluatorCreateInfo {
    jxgl::IMemoryAllocator* allocator = nullptr;
    jxgl::IMemoryAllocator* secondAllocator = nullptr;   ///< accepted, not used
    CEnvironment* environment = nullptr;                  ///< required
    uint16_t valueCapacity = 0;    ///< S
    uint16_t scopeCapacity = 0;    ///< G (at least 1 is used)
    uint16_t markCapacity = 0;     ///< M
    uint16_t callDepth = 0;        ///< D: R holds D entries, F holds D + 1
    uint16_t blockCapacity = 0;    ///< B
    uint16_t localsCapacity = 0;   ///< L
    /// Caller-supplied storage of at least GetStorageSize bytes, 16-byte aligned: the
    /// evaluator and its fixed stacks are placed there and never freed.
    void* storage = nullptr;
    uint8_t storageMode = 0;       ///< bit 0: stacks grow on demand (ignored with storage)
};

class CEvaluator {
public:
    /// Null when the environment or allocator is missing or storage cannot be allocated.
    static CEvaluator* Create(const EvaluatorCreateInfo& info);
    /// Bytes a caller must supply for fixed storage of `info`'s capacities.
    static uint64_t GetStorageSize(const EvaluatorCreateInfo& info);
    void Destroy();

    /// Binds a loaded program and its instance, then resets.
    bool Bind(CProgram* program, CInstance* instance);
    /// Empties the stacks down to the globals scope and the first frame; clears the fault.
    bool Reset();
    /// Prepares a call of `entry` whose `argumentCount` arguments are already pushed.
    bool Start(const EntryPoint& entry, uint32_t argumentCount);
    /// Runs until the code ends, a stop or yield, or a fault; false on a fault.
    bool Run();
    bool IsFinished() const { return m_window.cursor == m_window.end; }
    bool IsFaulted() const { return (m_bits & kFaultBit) != 0; }
    uint32_t GetStatus() const { return m_status; }
    bool HasStatus() const { return m_status != 0; }
    /// Values above the top mark; 0 when faulted or no mark is set.
    uint32_t GetResultCount() const;
    /// Converts the values above the top mark, deepest first, then pops them and the mark.
    bool GetResults(Value* out);
    bool PushInteger(int32_t v) { return PushSlot(Slot{static_cast<uint32_t>(v), ST_Integer, 0}); }
    bool PushDecimal(float v);
    bool PushBoolean(uint8_t v) { return PushSlot(Slot{v, ST_Boolean, 0}); }
    void SetUserData(void* data) { m_userData = data; }
    void* GetUserData() const { return m_userData; }
    /// Stores the debug information; the evaluator never reads it.
    void SetDebugInformation(CDebugInfo* info) { m_debugInfo = info; }
    /// Stores the object a debug-information handle holds, or none.
    void SetDebugInformation(const ScriptHandle<CDebugInfo>* handle) {
        m_debugInfo = handle != nullptr ? handle->object : nullptr;
    }
    CDebugInfo* GetDebugInformation() const { return m_debugInfo; }
    /// Faults carry no message.
    const char* GetErrorText() const { return ""; }
    /// Binds a native callback to a global NativeFunction variable.
    bool RegisterHostFunction(const HostFunctionBinding& binding);
    /// Sets the status word and asks the running loop to stop after the current instruction.
    void RequestStop(uint32_t status);
    /// Backward jumps and calls allowed before the evaluation faults (for untrusted code).
    void SetStepLimit(uint64_t steps) { m_stepBudget = steps; }

    CProgram* GetProgram() const { return m_program; }
    CInstance* GetInstance() const { return m_instance; }
    CEnvironment* GetEnvironment() const { return m_environment; }
    jxgl::IMemoryAllocator* GetAllocator() const { return m_allocator; }

    // Address rules shared with handles, host-call contexts and linking.
    /// The variable slot at `address` (space 0 own instance, 1 none, n >= 2 link n - 2).
    Slot* SlotAt(VariableAddress address) const;
    /// Follows import, program and evaluator references to the final variable.
    bool FollowReference(Slot** slot, VariableAddress* address) const;
    /// Converts a stack slot to a public value.
    bool StackToValue(const Slot& slot, Value* out) const;
    /// Converts a variable slot at `address` to a public value.
    bool VariableToValue(const Slot& slot, VariableAddress address, Value* out) const;
    /// The string constant a {space, index} reference names, or null.
    const StringEntry* StringAt(uint32_t reference) const;

    // Host-call support.
    uint16_t GetArgumentCount() const { return m_argumentCount; }
    bool GetArguments(Value* out);
    bool DiscardArguments();

    // Inspection (tests and tools).
    uint32_t GetValueDepth() const { return m_S.count; }
    const Slot* GetValue(uint32_t i) const { return i < m_S.count ? &m_S.data[i] : nullptr; }
    uint32_t GetMarkDepth() const { return m_M.count; }
    uint32_t GetScopeDepth() const { return m_G.count; }
    uint32_t GetFrameDepth() const { return m_F.count; }
    uint32_t GetReturnDepth() const { return m_R.count; }
    uint32_t GetBlockDepth() const { return m_B.count; }
    uint32_t GetLocalsDepth() const { return m_L.count; }
    const Slot* GetLocal(uint32_t i) const { return i < m_L.count ? &m_L.data[i] : nullptr; }
    uint16_t GetScopeBase() const { return m_scopeBase; }
    uint32_t GetProgramCounter() const { return m_window.cursor; }

private:
    static constexpr uint32_t kFaultBit = 1;
    static constexpr uint32_t kStopBit = 2;

    CEvaluator() = default;
    ~CEvaluator() = default;

    bool PushSlot(const Slot& slot);
    bool SelectWindow(uint16_t space, CodeWindow* out) const;
    CInstance* InstanceOfSpace(uint16_t space) const;
    const CProgram* ProgramOfSpace(uint16_t space) const;
    bool TranslateSpace(uint16_t holderSpace, uint32_t address, VariableAddress* out) const;
    bool PushFrame(VariableAddress address);
    bool PopFrame();
    bool LoadValue(const Slot& slot, VariableAddress address, Slot* out) const;
    bool StoreValue(VariableAddress destination, const Slot& source, uint16_t storingSpace, uint32_t depth);
    bool CopyStruct(VariableAddress destination, VariableAddress source, uint32_t depth);
    bool CallScript(const Slot& function, VariableAddress address, uint32_t returnOffset);
    bool CallNative(uint16_t space, uint16_t callable);
    bool CallVariable(VariableAddress address, uint32_t returnOffset);
    bool ReturnFromCall(bool unwind);
    bool Execute();
    /// The current window's decoded steps (made with `handlers` if the program has none yet)
    /// and their count; null and 0 when the window decodes in place.
    void SelectSteps(const int32_t* handlers, const dispatch::DecodedStep** steps, uint32_t* entries) const;

    jxgl::IMemoryAllocator* m_allocator = nullptr;
    CEnvironment* m_environment = nullptr;
    CProgram* m_program = nullptr;
    CInstance* m_instance = nullptr;
    Slot* m_slots = nullptr;          // the bound instance's variable table
    uint32_t m_slotCount = 0;

    ScriptArray<Slot> m_S;
    ScriptArray<ScopeEntry> m_G;
    ScriptArray<ReturnRecord> m_R;
    ScriptArray<FrameRecord> m_F;
    ScriptArray<BlockRecord> m_B;
    ScriptArray<uint16_t> m_M;
    ScriptArray<Slot> m_L;

    CodeWindow m_window;
    uint16_t m_curSpace = 0;
    uint16_t m_scopeBase = 0;
    uint16_t m_argumentCount = 0;
    uint16_t m_localsBase = 0;
    // The two innermost scopes while the loop runs: a scoped operand of depth d (1 or 2) and
    // index i below m_scopedLimit[d] names variable m_scopedBase[d] + i (checked once against
    // the variable table). Entries 0 and 3 keep limit 0: fused runs clamp the depth they read
    // from the code to 3, so no other depth passes.
    uint32_t m_scopedBase[4] = {};
    uint32_t m_scopedLimit[4] = {};
    uint32_t m_bits = 0;
    uint32_t m_status = 0;
    uint64_t m_stepBudget = ~uint64_t{0};
    void* m_userData = nullptr;
    CDebugInfo* m_debugInfo = nullptr;
    bool m_callerStorage = false;
    bool m_ownsBlock = false;   // the evaluator sits at the front of its own fixed block
};

}  // namespace zor
