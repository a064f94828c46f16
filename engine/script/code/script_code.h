#pragma once
// The "Code" object type: every compiled script reaches the engine as an object of this
// type. Its property values carry the byte-code image, optional debug information, the
// code objects its program links against, the host functions it calls, further objects it
// may address, and eight evaluator parameters that size every run.
//
//   quon::SetScriptEnvironment(&system, env);              // once, with the system object
//   quon::RegisterCodeObjectTypeInfo(&system);             // last type before the close
//   ...
//   CObjectRecord* record = system.CreateObject(nullptr, quon::GetCodeObjectTypeInfo(), &values, 0);
//   auto* code = static_cast<quon::CCodeObject*>(record->instance);
//   // runs go through quon::CallScriptFunctionV (script_call_in.h), each with a fresh
//   // evaluator and instance clone made by CreateCallEvaluator inside its call arena.
//
// Instance block, one allocation from the type's instance allocator: the CCodeObject, the
// referred code array (8 bytes per entry), from the next multiple of 128 bytes a copy of
// the byte-code image, directly behind it a copy of the debug image, then (at the next
// multiple of 8) the referred object array. The program points into the byte-code copy,
// so the copy lives as long as the program.
//
// After creation a code object is read-only: the template instance and the own evaluator
// are never run, so several runs may use one code object at once from different threads.

#include "engine/core/object/type_info.h"

#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

namespace zor {
class CDebugInfo;
class CEnvironment;
class CEvaluator;
class CInstance;
class CProgram;
class CScriptCallArena;
}  // namespace zor

namespace quon {

class CQuonSystem;
class CTaskContext;
struct CObjectRecord;

/// TypeInfo::Object::Script::Code and its two parents.
inline constexpr std::uint32_t kCodeTypeHash = 0xE0D88E3Fu;
inline constexpr std::uint32_t kCodeParentScriptHash = 0x059ADFF2u;    ///< TypeInfo::Object::Script
inline constexpr std::uint32_t kCodeParentBehaviorHash = 0xB79204F9u;  ///< TypeInfo::Object::Behavior

/// Locals capacity of every call evaluator.
inline constexpr std::uint16_t kCallEvaluatorLocals = 140;

/// The eight evaluator parameters p0..p7 ("EvaluatorParameters").
struct SCodeEvaluatorParameters {
    std::uint8_t p[8] = {16, 16, 16, 4, 32, 4, 32, 0};
};

/// Stores the script environment programs and evaluators of `system` use (null forgets
/// it). The system object's creation calls it right after it creates the environment.
/// False when the table of systems is full.
bool SetScriptEnvironment(const CQuonSystem* system, zor::CEnvironment* environment);
/// The environment stored for `system`, or null.
zor::CEnvironment* GetScriptEnvironment(const CQuonSystem* system);

/// What the object system calls on behavior objects.
class IScriptBehavior {
public:
    /// Runs the behavior entry point with one object array (`second` null) or two; false
    /// when the call could not be made or failed.
    virtual bool Update(CTaskContext* context, CQuonSystem* system, CObjectRecord** objects,
                        std::uint32_t count, CObjectRecord** second, std::uint32_t secondCount,
                        double value) = 0;
    /// Destroys the virtual-machine objects of the behavior.
    virtual void Destroy() = 0;

protected:
    ~IScriptBehavior() = default;
};

/// The instance of a code object.
class CCodeObject final : public IScriptBehavior {
public:
    /// Stores the fields, creates the template instance (one callback per listed host
    /// function), binds the own evaluator to the program and the template, and links the
    /// program against every referred code object that is there. Any failure leaves
    /// GetOwnEvaluator null (the creation then fails and calls Destroy).
    CCodeObject(jxgl::IMemoryAllocator* allocator, CObjectRecord** referredCode, std::uint8_t referredCodeCount,
                std::uint32_t hostFunctionCount, zor::CDebugInfo* debugInfo, zor::CProgram* program,
                zor::CEvaluator* ownEvaluator, CObjectRecord** referredObjects, std::uint8_t referredObjectCount,
                const SCodeEvaluatorParameters& parameters);

    bool Update(CTaskContext* context, CQuonSystem* system, CObjectRecord** objects, std::uint32_t count,
                CObjectRecord** second, std::uint32_t secondCount, double value) override;
    /// Destroys the own evaluator, the program, the debug information and the template
    /// instance, in this order, each only when present.
    void Destroy() override;

    CObjectRecord* const* GetReferredCode() const { return m_referredCode; }
    std::uint8_t GetReferredCodeCount() const { return m_referredCodeCount; }
    CObjectRecord* const* GetReferredObjects() const { return m_referredObjects; }
    std::uint8_t GetReferredObjectCount() const { return m_referredObjectCount; }
    zor::CDebugInfo* GetDebugInfo() const { return m_debugInfo; }
    zor::CProgram* GetProgram() const { return m_program; }
    /// What other code objects link against and host functions bind to; null marks a
    /// failed set-up.
    zor::CEvaluator* GetOwnEvaluator() const { return m_ownEvaluator; }
    zor::CInstance* GetTemplateInstance() const { return m_templateInstance; }
    /// p0..p7 as the object was created with.
    SCodeEvaluatorParameters GetParameters() const;

private:
    CObjectRecord** m_referredCode;
    zor::CDebugInfo* m_debugInfo;
    zor::CProgram* m_program;
    zor::CEvaluator* m_ownEvaluator;
    CObjectRecord** m_referredObjects;
    zor::CInstance* m_templateInstance = nullptr;
    std::uint8_t m_p0, m_p1, m_p2, m_p3;
    std::uint8_t m_p6, m_p4, m_p5;
    std::uint8_t m_referredCodeCount;
    std::uint8_t m_p7;
    std::uint8_t m_referredObjectCount;
};

/// The type info of "Code".
class CCodeObjectTypeInfo final : public IObjectTypeInfo {
public:
    bool Attach(CQuonSystem* system) override;
    void Detach(CQuonSystem* system) override;
    /// The six properties; stops at index 6.
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    const char** GetName(const char** out) override;
    std::uint32_t GetHash() override { return kCodeTypeHash; }
    std::uint32_t GetParentCount() override { return 2; }
    std::uint32_t GetParentHash(std::uint32_t index) override;
    bool IsNullType() override { return false; }
    jxgl::IMemoryAllocator* GetInstanceAllocator2(CQuonSystem* system) override;
    jxgl::IMemoryAllocator* GetScratchAllocator2(CQuonSystem* system) override;
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    bool RecordHook(CObjectRecord* record, CQuonSystem* system) override;
    std::uint32_t GetLayoutDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override;
    bool ReadPropertyValue(CObjectRecord* record, std::uint32_t nameHash, PropertyValueList* values) override;
};

/// The static "Code" type info (built on first use).
CCodeObjectTypeInfo* GetCodeObjectTypeInfo();
/// Registers the static type info under 0xE0D88E3F.
bool RegisterCodeObjectTypeInfo(CQuonSystem* system);

/// The code object an object record holds, or null when the record is missing, holds no
/// instance or is not of the "Code" type.
CCodeObject* GetCodeObject(const CObjectRecord* record);

/// Binds the host function `hostFunctionType` (a host-function type info) to `evaluator`
/// by name and hash; true without binding when its callback is null.
bool BindCodeHostFunction(ITypeInfo* hostFunctionType, zor::CEvaluator* evaluator);

/// A fresh evaluator for one run inside `arena`: fixed stacks of p0 values, p1 scopes, p2
/// calls, p4 marks, p5 blocks and 140 locals, bound to `program` and a clone of
/// `templateInstance` with p3 x 256 more slots (kept by the arena, which destroys it). Null
/// when the arena cannot hold either. `out` is cleared and never filled.
zor::CEvaluator* CreateCallEvaluator(zor::CScriptCallArena* arena, CQuonSystem* system,
                                     zor::CInstance* templateInstance, std::uint8_t p0, std::uint8_t p1,
                                     std::uint8_t p2, std::uint8_t p3, std::uint8_t p4, std::uint8_t p5,
                                     std::uint8_t p7, zor::CProgram* program, zor::CDebugInfo* debugInfo,
                                     void** out);

}  // namespace quon
