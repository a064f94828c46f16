// The "Code" object type: creation and destruction of code objects, their template
// instance and own evaluator, and the evaluator of each run.

#include "engine/script/code/script_code.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"
#include "engine/script/vm/byte_reader.h"
#include "engine/script/vm/call_arena.h"
#include "engine/script/vm/debug_info.h"
#include "engine/script/vm/environment.h"
#include "engine/script/vm/evaluator.h"
#include "engine/script/host/host_function_registry.h"
#include "engine/script/vm/instance.h"
#include "engine/script/vm/program.h"
#include "engine/script/code/script_call_in.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace quon {

namespace {

constexpr jxgl::SAllocTag kCodeTag{kObjectSystemRequester, 0, nullptr};

// Every property default points here (reads as zero words and as an empty text).
alignas(16) constexpr std::uint8_t kZeroValue[64] = {};

struct CodeProperty {
    const char* name;
    std::uint32_t typeCode;
    std::uint32_t hash;
};

constexpr CodeProperty kCodeProperties[] = {
    {"ByteCode", 0x01000000u, ConstTypePathHash("ByteCode")},
    {"DebugInfo", 0x01000000u, ConstTypePathHash("DebugInfo")},
    {"ReferredScriptCode", 0x05000000u, ConstTypePathHash("ReferredScriptCode")},
    {"ReferredHostFunction", 0x05000000u, ConstTypePathHash("ReferredHostFunction")},
    {"EvaluatorParameters", 0x01000008u, ConstTypePathHash("EvaluatorParameters")},
    {"ReferredObjectHashArray", 0x05000000u, ConstTypePathHash("ReferredObjectHashArray")},
};
constexpr std::uint32_t kCodePropertyCount = 6;

// The systems that have a script environment. A handful of systems exist at most (one in
// the game, a few in tests), so a small locked table does.
struct EnvironmentEntry {
    const CQuonSystem* system = nullptr;
    zor::CEnvironment* environment = nullptr;
};
constexpr std::size_t kEnvironmentSlots = 32;
std::mutex g_environmentLock;
EnvironmentEntry g_environments[kEnvironmentSlots];

// {data, element count} of a value; count 0 when absent.
struct ValueSpan {
    const void* data = nullptr;
    std::uint32_t count = 0;
};

ValueSpan FindSpan(const PropertyValueList* values, std::uint32_t index) {
    const CodeProperty& property = kCodeProperties[index];
    const PropertyValue* value = FindPropertyValue(values, property.hash, TypeCodeElementType(property.typeCode));
    if (value == nullptr || value->data == nullptr) return {};
    return {value->data, TypeCodeCount(value->typeCode)};
}

std::uint32_t ReadWord(const void* data, std::uint32_t i) {
    std::uint32_t w = 0;
    std::memcpy(&w, static_cast<const std::uint8_t*>(data) + std::size_t{i} * 4, 4);
    return w;
}

jxgl::IMemoryAllocator* InstanceAllocatorFor(IObjectTypeInfo* type, CQuonSystem* system, const CObjectRecord* record) {
    jxgl::IMemoryAllocator* allocator = nullptr;
    if (record != nullptr && record->memoryKind == 2) allocator = type->GetInstanceAllocator2(system);
    return allocator != nullptr ? allocator : type->GetInstanceAllocator(system);
}

std::uint64_t AlignUp(std::uint64_t v, std::uint64_t a) { return (v + a - 1) & ~(a - 1); }

// Takes a reference on the object named `hash` (or answers null when there is none).
CObjectRecord* TakeNamedReference(CTaskContext* context, CQuonSystem* system, std::uint32_t hash) {
    CObjectHandle* handle = system->FindObject(context, hash);
    if (handle == nullptr) return nullptr;
    CObjectRecord* record = GetHandleTarget(handle);
    if (record != nullptr) record->AddRef();  // always holds (a full count saturates)
    ReleaseObjectHandle(handle, context, system);
    return record;
}

void ReleaseReferences(CObjectRecord** records, std::uint32_t count, CTaskContext* context, CQuonSystem* system) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (records[i] != nullptr) records[i]->ReleaseResolved(context, system);
        records[i] = nullptr;
    }
}

// Loads one image from `bytes` with a short-lived memory reader.
template <typename LoadFn>
bool LoadFromBytes(jxgl::IMemoryAllocator* allocator, const std::uint8_t* bytes, std::uint64_t size, LoadFn load) {
    zor::CMemoryByteReader* reader = zor::CMemoryByteReader::Create({allocator, bytes, size});
    if (reader == nullptr) return false;
    const bool ok = load(reader);
    reader->Destroy();
    return ok;
}

}  // namespace

bool SetScriptEnvironment(const CQuonSystem* system, zor::CEnvironment* environment) {
    if (system == nullptr) return false;
    std::lock_guard<std::mutex> lock(g_environmentLock);
    EnvironmentEntry* free = nullptr;
    for (EnvironmentEntry& entry : g_environments) {
        if (entry.system == system) {
            entry.environment = environment;
            if (environment == nullptr) entry.system = nullptr;
            return true;
        }
        if (entry.system == nullptr && free == nullptr) free = &entry;
    }
    if (environment == nullptr) return true;
    if (free == nullptr) {
        jxgl::DebugPrintf("script environment table full\n");
        return false;
    }
    free->system = system;
    free->environment = environment;
    return true;
}

zor::CEnvironment* GetScriptEnvironment(const CQuonSystem* system) {
    if (system == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(g_environmentLock);
    for (const EnvironmentEntry& entry : g_environments) {
        if (entry.system == system) return entry.environment;
    }
    return nullptr;
}

// --- CCodeObject ---

CCodeObject::CCodeObject(jxgl::IMemoryAllocator* allocator, CObjectRecord** referredCode,
                         std::uint8_t referredCodeCount, std::uint32_t hostFunctionCount, zor::CDebugInfo* debugInfo,
                         zor::CProgram* program, zor::CEvaluator* ownEvaluator, CObjectRecord** referredObjects,
                         std::uint8_t referredObjectCount, const SCodeEvaluatorParameters& parameters)
    : m_referredCode(referredCode),
      m_debugInfo(debugInfo),
      m_program(program),
      m_ownEvaluator(ownEvaluator),
      m_referredObjects(referredObjects),
      m_p0(parameters.p[0]),
      m_p1(parameters.p[1]),
      m_p2(parameters.p[2]),
      m_p3(parameters.p[3]),
      m_p6(parameters.p[6]),
      m_p4(parameters.p[4]),
      m_p5(parameters.p[5]),
      m_referredCodeCount(referredCodeCount),
      m_p7(parameters.p[7]),
      m_referredObjectCount(referredObjectCount) {
    zor::InstanceCreateInfo info;
    info.allocator = allocator;
    info.program = program;
    info.callbackCapacity = static_cast<std::uint16_t>(std::min<std::uint32_t>(hostFunctionCount, 0xFFFF));
    info.storageMode = 0;
    m_templateInstance = program != nullptr ? zor::CInstance::Create(info) : nullptr;
    bool ok = m_templateInstance != nullptr && m_ownEvaluator != nullptr &&
              m_ownEvaluator->Bind(program, m_templateInstance);
    for (std::uint32_t i = 0; ok && i < m_referredCodeCount; ++i) {
        const CCodeObject* referred = GetCodeObject(m_referredCode[i]);
        if (m_referredCode[i] == nullptr) continue;
        ok = referred != nullptr && program->Link(referred->GetOwnEvaluator());
    }
    if (!ok && m_ownEvaluator != nullptr) {
        // The caller sees the failure as a missing own evaluator and destroys the rest.
        m_ownEvaluator->Destroy();
        m_ownEvaluator = nullptr;
    }
}

SCodeEvaluatorParameters CCodeObject::GetParameters() const {
    SCodeEvaluatorParameters p;
    p.p[0] = m_p0;
    p.p[1] = m_p1;
    p.p[2] = m_p2;
    p.p[3] = m_p3;
    p.p[4] = m_p4;
    p.p[5] = m_p5;
    p.p[6] = m_p6;
    p.p[7] = m_p7;
    return p;
}

bool CCodeObject::Update(CTaskContext* context, CQuonSystem* system, CObjectRecord** objects,
                         std::uint32_t count, CObjectRecord** second, std::uint32_t secondCount, double value) {
    const std::uint32_t firstCode = zor::MakeHandleTypeCode(zor::HANDLE_Object, count);
    if (second == nullptr) {
        const ScriptCallArgument args[] = {
            ScriptCallArgument::Objects(objects, firstCode),
            ScriptCallArgument::Decimal(value)};
        return CallScriptFunctionV(this, context, system, kCallInUpdateBehaviorAd, args, 2);
    }
    const ScriptCallArgument args[] = {
        ScriptCallArgument::Objects(objects, firstCode),
        ScriptCallArgument::Objects(second,
                                    zor::MakeHandleTypeCode(zor::HANDLE_Object, secondCount)),
        ScriptCallArgument::Decimal(value)};
    return CallScriptFunctionV(this, context, system, kCallInUpdateBehaviorAAd, args, 3);
}

void CCodeObject::Destroy() {
    if (m_ownEvaluator != nullptr) m_ownEvaluator->Destroy();
    if (m_program != nullptr) m_program->Destroy();
    if (m_debugInfo != nullptr) m_debugInfo->Destroy();
    if (m_templateInstance != nullptr) m_templateInstance->Destroy();
    m_ownEvaluator = nullptr;
    m_program = nullptr;
    m_debugInfo = nullptr;
    m_templateInstance = nullptr;
}

// --- CCodeObjectTypeInfo ---

bool CCodeObjectTypeInfo::Attach(CQuonSystem* /*system*/) { return true; }

void CCodeObjectTypeInfo::Detach(CQuonSystem* /*system*/) {}

std::uint32_t CCodeObjectTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                                  std::uint32_t first) {
    std::uint32_t written = 0;
    while (written < maxCount && first + written < kCodePropertyCount) {
        const CodeProperty& property = kCodeProperties[first + written];
        out[written] = {property.typeCode, property.hash, property.name, reinterpret_cast<std::uintptr_t>(kZeroValue)};
        ++written;
    }
    return written;
}

const char** CCodeObjectTypeInfo::GetName(const char** out) {
    *out = "Code";
    return out;
}

std::uint32_t CCodeObjectTypeInfo::GetParentHash(std::uint32_t index) {
    return index == 0 ? kCodeParentScriptHash : index == 1 ? kCodeParentBehaviorHash : 0u;
}

jxgl::IMemoryAllocator* CCodeObjectTypeInfo::GetInstanceAllocator2(CQuonSystem* /*system*/) { return nullptr; }

jxgl::IMemoryAllocator* CCodeObjectTypeInfo::GetScratchAllocator2(CQuonSystem* /*system*/) { return nullptr; }

bool CCodeObjectTypeInfo::Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                 const PropertyValueList* values) {
    if (system == nullptr || record == nullptr) return false;
    jxgl::IMemoryAllocator* allocator = InstanceAllocatorFor(this, system, record);
    zor::CEnvironment* environment = GetScriptEnvironment(system);
    if (allocator == nullptr || environment == nullptr) return false;

    const ValueSpan byteCode = FindSpan(values, 0);
    const ValueSpan debug = FindSpan(values, 1);
    const ValueSpan referredCodeHashes = FindSpan(values, 2);
    const ValueSpan hostFunctions = FindSpan(values, 3);
    const ValueSpan parameterBytes = FindSpan(values, 4);
    const ValueSpan referredObjectHashes = FindSpan(values, 5);
    // Only the low byte of a list's count takes effect.
    const std::uint8_t codeCount = static_cast<std::uint8_t>(referredCodeHashes.count);
    const std::uint8_t objectCount = static_cast<std::uint8_t>(referredObjectHashes.count);
    SCodeEvaluatorParameters parameters;
    if (parameterBytes.data != nullptr) {
        std::memcpy(parameters.p, parameterBytes.data, std::min<std::uint32_t>(parameterBytes.count, 8));
    }
    if (byteCode.data == nullptr || byteCode.count == 0) return false;

    // Instance block: object, referred code array, (128) byte code, debug image, (8) objects.
    const std::uint64_t codeArrayOffset = AlignUp(sizeof(CCodeObject), 8);
    const std::uint64_t imageOffset = AlignUp(codeArrayOffset + std::uint64_t{codeCount} * 8, 128);
    const std::uint64_t debugOffset = imageOffset + byteCode.count;
    const std::uint64_t objectArrayOffset = AlignUp(debugOffset + debug.count, 8);
    const std::uint64_t blockSize = objectArrayOffset + std::uint64_t{objectCount} * 8;
    auto* block = static_cast<std::uint8_t*>(allocator->AllocateAligned(blockSize, 128, kCodeTag));
    if (block == nullptr) return false;
    auto** referredCode = reinterpret_cast<CObjectRecord**>(block + codeArrayOffset);
    auto** referredObjects = objectCount != 0 ? reinterpret_cast<CObjectRecord**>(block + objectArrayOffset) : nullptr;
    std::fill_n(referredCode, codeCount, nullptr);
    if (referredObjects != nullptr) std::fill_n(referredObjects, objectCount, nullptr);

    zor::CProgram* program = nullptr;
    zor::CDebugInfo* debugInfo = nullptr;
    zor::CEvaluator* ownEvaluator = nullptr;
    CCodeObject* code = nullptr;
    bool ok = true;

    // References first: the program's link room depends on what the referred programs link.
    for (std::uint32_t i = 0; i < codeCount; ++i) {
        referredCode[i] = TakeNamedReference(context, system, ReadWord(referredCodeHashes.data, i));
    }
    for (std::uint32_t i = 0; i < objectCount; ++i) {
        referredObjects[i] = TakeNamedReference(context, system, ReadWord(referredObjectHashes.data, i));
    }
    // Every referred code object must be a ready code object. Its program links the
    // referred program and everything that program links, so the link and remap tables get
    // room for all of it: a fixed table that is full would hand out spaces that stay void.
    std::uint32_t linkCapacity = 0;
    std::uint32_t remapCapacity = 0;
    for (std::uint32_t i = 0; ok && i < codeCount; ++i) {
        CObjectRecord* referred = referredCode[i];
        if (referred == nullptr) continue;
        referred->ProceedSetup(context, system);
        const CCodeObject* referredObject = referred->IsReady() ? GetCodeObject(referred) : nullptr;
        ok = referredObject != nullptr && referredObject->GetOwnEvaluator() != nullptr;
        if (ok) {
            const zor::CProgram* p = referredObject->GetProgram();
            linkCapacity += 1 + p->GetLinkCount();
            remapCapacity += p->GetLinkCount() + p->GetRemapCount();
        }
    }
    if (ok && (linkCapacity > 0xFFFF || remapCapacity > 0xFFFF)) {
        jxgl::DebugPrintf("code object links more programs than a link table holds\n");
        ok = false;
    }

    std::uint8_t* image = block + imageOffset;
    if (ok) {
        std::memcpy(image, byteCode.data, byteCode.count);
        zor::ProgramCreateInfo info;
        info.allocator = allocator;
        info.environment = environment;
        info.linkCapacity = static_cast<std::uint16_t>(linkCapacity);
        info.remapCapacity = static_cast<std::uint16_t>(remapCapacity);
        info.storageMode = 0;
        program = zor::CProgram::Create(info);
        ok = program != nullptr &&
             LoadFromBytes(allocator, image, byteCode.count, [&](zor::IByteReader* r) { return program->Load(r); });
    }
    if (ok && debug.data != nullptr && debug.count != 0) {
        std::uint8_t* debugCopy = block + debugOffset;
        std::memcpy(debugCopy, debug.data, debug.count);
        ok = LoadFromBytes(allocator, debugCopy, debug.count, [&](zor::IByteReader* r) {
            debugInfo = zor::CDebugInfo::Create(allocator, r);
            return debugInfo != nullptr;
        });
    }
    if (ok) {
        zor::EvaluatorCreateInfo info;
        info.allocator = allocator;
        info.environment = environment;
        info.storageMode = 0;
        ownEvaluator = zor::CEvaluator::Create(info);
        ok = ownEvaluator != nullptr;
        if (ok && debugInfo != nullptr) ownEvaluator->SetDebugInformation(debugInfo);
    }
    if (ok) {
        code = new (block) CCodeObject(allocator, referredCode, codeCount, hostFunctions.count, debugInfo, program,
                                       ownEvaluator, referredObjects, objectCount, parameters);
        ownEvaluator = nullptr;   // the object owns it (or has destroyed it) from here on
        ok = code->GetOwnEvaluator() != nullptr;
    }
    if (ok) {
        for (std::uint32_t i = 0; i < hostFunctions.count; ++i) {
            // A missing or callback-less host function is skipped; a refused binding does
            // not fail the object.
            ITypeInfo* type = system->FindTypeInfo(ReadWord(hostFunctions.data, i));
            if (type != nullptr) BindCodeHostFunction(type, code->GetOwnEvaluator());
        }
        record->instance = code;
        record->FinishSetupSteps(8);
        return true;
    }

    if (code != nullptr) {
        code->Destroy();
    } else {
        if (ownEvaluator != nullptr) ownEvaluator->Destroy();
        if (program != nullptr) program->Destroy();
        if (debugInfo != nullptr) debugInfo->Destroy();
    }
    ReleaseReferences(referredCode, codeCount, context, system);
    if (referredObjects != nullptr) ReleaseReferences(referredObjects, objectCount, context, system);
    allocator->Free(block);
    record->instance = nullptr;
    return false;
}

void CCodeObjectTypeInfo::Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    if (record == nullptr || record->instance == nullptr) return;
    auto* code = static_cast<CCodeObject*>(record->instance);
    ReleaseReferences(const_cast<CObjectRecord**>(code->GetReferredCode()), code->GetReferredCodeCount(), context,
                      system);
    if (code->GetReferredObjects() != nullptr) {
        ReleaseReferences(const_cast<CObjectRecord**>(code->GetReferredObjects()), code->GetReferredObjectCount(),
                          context, system);
    }
    code->Destroy();
    jxgl::IMemoryAllocator* allocator = InstanceAllocatorFor(this, system, record);
    if (allocator != nullptr) allocator->Free(code);
    record->instance = nullptr;
}

bool CCodeObjectTypeInfo::RecordHook(CObjectRecord* /*record*/, CQuonSystem* /*system*/) { return true; }

std::uint32_t CCodeObjectTypeInfo::GetLayoutDescriptors(PropertyDescriptor* /*out*/, std::uint32_t /*maxCount*/,
                                                        std::uint32_t /*first*/) {
    return 0;
}

bool CCodeObjectTypeInfo::ProceedSetup(CTaskContext* /*context*/, CQuonSystem* /*system*/, CObjectRecord* /*record*/,
                                       std::uint32_t* step, std::uint8_t* /*failed*/) {
    if (step != nullptr) *step = 8;
    return true;
}

bool CCodeObjectTypeInfo::ReadPropertyValue(CObjectRecord* /*record*/, std::uint32_t /*nameHash*/,
                                            PropertyValueList* /*values*/) {
    return false;
}

CCodeObjectTypeInfo* GetCodeObjectTypeInfo() {
    static CCodeObjectTypeInfo s_type;
    return &s_type;
}

bool RegisterCodeObjectTypeInfo(CQuonSystem* system) {
    return RegisterTypeInfo(system, kCodeTypeHash, GetCodeObjectTypeInfo());
}

CCodeObject* GetCodeObject(const CObjectRecord* record) {
    if (record == nullptr || record->instance == nullptr || record->typeInfo != GetCodeObjectTypeInfo()) return nullptr;
    return static_cast<CCodeObject*>(record->instance);
}

bool BindCodeHostFunction(ITypeInfo* hostFunctionType, zor::CEvaluator* evaluator) {
    return BindHostFunctionTypeInfo(hostFunctionType, evaluator);
}

zor::CEvaluator* CreateCallEvaluator(zor::CScriptCallArena* arena, CQuonSystem* system,
                                     zor::CInstance* templateInstance, std::uint8_t p0, std::uint8_t p1,
                                     std::uint8_t p2, std::uint8_t p3, std::uint8_t p4, std::uint8_t p5,
                                     std::uint8_t /*p7*/, zor::CProgram* program, zor::CDebugInfo* debugInfo,
                                     void** out) {
    if (out != nullptr) *out = nullptr;
    if (arena == nullptr || templateInstance == nullptr || program == nullptr) return nullptr;
    zor::CEnvironment* environment = GetScriptEnvironment(system);
    if (environment == nullptr) environment = program->GetEnvironment();
    zor::EvaluatorCreateInfo info;
    info.allocator = arena;
    info.environment = environment;
    info.valueCapacity = p0;
    info.scopeCapacity = p1;
    info.markCapacity = p4;
    info.callDepth = p2;
    info.blockCapacity = p5;
    info.localsCapacity = kCallEvaluatorLocals;
    info.storageMode = 0;
    zor::CEvaluator* evaluator = zor::CEvaluator::Create(info);
    if (evaluator == nullptr) return nullptr;
    zor::CInstance* clone = zor::CInstance::Clone(templateInstance, static_cast<std::uint16_t>(p3 * 256u), arena);
    if (clone == nullptr) {
        evaluator->Destroy();
        return nullptr;
    }
    arena->SetInstanceClone(clone);
    if (debugInfo != nullptr) evaluator->SetDebugInformation(debugInfo);
    if (!evaluator->Bind(program, clone)) {
        evaluator->Destroy();
        return nullptr;
    }
    return evaluator;
}

}  // namespace quon
