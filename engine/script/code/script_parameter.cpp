// The "Frame", "Parallel" and timeline "Script" parameter object types and the
// UpdateTimelineList call-in.

#include "engine/script/code/script_parameter.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/object/object_type_info_base.h"
#include "engine/core/system/quon_system.h"
#include "engine/script/vm/call_arena.h"
#include "engine/script/host/host_function_registry.h"
#include "engine/script/code/script_call_in.h"
#include "engine/script/code/script_code.h"

#include <cstring>

namespace quon {

namespace {

constexpr jxgl::SAllocTag kParamTag{kObjectSystemRequester, 0, nullptr};
alignas(16) constexpr std::uint8_t kParamZeroValue[16] = {};

struct Entry {
    const char* name;
    std::uint32_t typeCode;
    std::uintptr_t offset;   // members: offset in the instance; properties: unused
};

constexpr Entry kFrameProperties[] = {{"FramePerSecond", 0x05000001u, 0}};
constexpr Entry kFrameMembers[] = {{"FramePerSecond", 0x85000001u, 48},
                                   {"ClockCount", 0x87000003u, 0},
                                   {"DeltaTime", 0x88000003u, 24},
                                   {"DeltaTimeReal", 0x88000003u, 36}};
constexpr Entry kParallelProperties[] = {{"ParallelUnitNum", 0x05000001u, 0}, {"ParallelType", 0x04000001u, 0}};
constexpr Entry kParallelMembers[] = {{"ParallelUnitNum", 0x85000001u, 0}, {"ParallelType", 0x84000001u, 4}};
constexpr Entry kScriptProperties[] = {{"ScriptCodeObjectNameHash", 0x05000001u, 0}};

template <std::size_t N>
std::uint32_t WriteEntries(const Entry (&table)[N], bool members, PropertyDescriptor* out, std::uint32_t maxCount,
                           std::uint32_t first) {
    std::uint32_t written = 0;
    while (written < maxCount && first + written < N) {
        const Entry& e = table[first + written];
        out[written] = {e.typeCode, TypePathHash(e.name), e.name,
                        members ? e.offset : reinterpret_cast<std::uintptr_t>(kParamZeroValue)};
        ++written;
    }
    return written;
}

// Writes the instance's member at `offset` (4 bytes of element type `elementType`) into the
// value of `values` named `nameHash` with that element type.
bool ExportWord(const void* instance, std::uintptr_t offset, std::uint32_t nameHash, std::uint32_t elementType,
                PropertyValueList* values) {
    const PropertyValue* value = FindPropertyValue(values, nameHash, elementType);
    if (instance == nullptr || value == nullptr || value->data == nullptr || TypeCodeCount(value->typeCode) == 0) {
        return false;
    }
    // The value list hands its data area to the exporter to fill.
    std::memcpy(const_cast<void*>(value->data), static_cast<const std::uint8_t*>(instance) + offset, 4);
    return true;
}

template <std::size_t N>
bool ExportMember(const Entry (&members)[N], CObjectRecord* record, std::uint32_t nameHash, PropertyValueList* values) {
    if (record == nullptr) return false;
    for (const Entry& m : members) {
        if (TypePathHash(m.name) != nameHash) continue;
        if (TypeCodeCount(m.typeCode) != 1) return false;   // only the single-word members export
        return ExportWord(record->instance, m.offset, nameHash, TypeCodeElementType(m.typeCode), values);
    }
    return false;
}

template <typename T>
bool CreateSimple(jxgl::IMemoryAllocator* allocator, IObjectTypeInfo* type, CObjectRecord* record,
                  const PropertyValueList* values, std::uint32_t count, const std::uint32_t* offsets) {
    if (allocator == nullptr || record == nullptr) return false;
    auto* instance = static_cast<T*>(allocator->AllocateAligned(sizeof(T), 8, kParamTag));
    if (instance == nullptr) {
        record->instance = nullptr;
        return false;
    }
    std::memset(instance, 0, sizeof(T));
    void* destinations[2] = {};
    std::uint32_t sizes[2] = {};
    for (std::uint32_t i = 0; i < count; ++i) {
        destinations[i] = reinterpret_cast<std::uint8_t*>(instance) + offsets[i];
        sizes[i] = 4;
    }
    type->CopyPropertyValues(destinations, sizes, count, values);
    record->instance = instance;
    record->FinishSetupSteps(8);
    return true;
}

void FreeInstance(jxgl::IMemoryAllocator* allocator, CObjectRecord* record) {
    if (record == nullptr) return;
    if (allocator != nullptr && record->instance != nullptr) allocator->Free(record->instance);
    record->instance = nullptr;
}

}  // namespace

// --- shared operations ---

bool CParameterObjectTypeInfoBase::Attach(CQuonSystem* /*system*/) { return true; }
void CParameterObjectTypeInfoBase::Detach(CQuonSystem* /*system*/) {}
jxgl::IMemoryAllocator* CParameterObjectTypeInfoBase::GetInstanceAllocator2(CQuonSystem* /*system*/) { return nullptr; }
jxgl::IMemoryAllocator* CParameterObjectTypeInfoBase::GetScratchAllocator2(CQuonSystem* /*system*/) { return nullptr; }
bool CParameterObjectTypeInfoBase::RecordHook(CObjectRecord* /*record*/, CQuonSystem* /*system*/) { return true; }

bool CParameterObjectTypeInfoBase::ProceedSetup(CTaskContext* /*context*/, CQuonSystem* /*system*/,
                                                CObjectRecord* /*record*/, std::uint32_t* step,
                                                std::uint8_t* /*failed*/) {
    if (step != nullptr) *step = 8;
    return true;
}

bool CParameterObjectTypeInfoBase::ReadPropertyValue(CObjectRecord* /*record*/, std::uint32_t /*nameHash*/,
                                                     PropertyValueList* /*values*/) {
    return false;
}

std::uint32_t CParameterObjectTypeInfoBase::GetLayoutDescriptors(PropertyDescriptor* /*out*/,
                                                                 std::uint32_t /*maxCount*/, std::uint32_t /*first*/) {
    return 0;
}

jxgl::IMemoryAllocator* CParameterObjectTypeInfoBase::AllocatorFor(CQuonSystem* system, const CObjectRecord* record) {
    if (system == nullptr) return nullptr;
    jxgl::IMemoryAllocator* allocator = nullptr;
    if (record != nullptr && record->memoryKind == 2) allocator = GetInstanceAllocator2(system);
    return allocator != nullptr ? allocator : GetInstanceAllocator(system);
}

// --- Frame ---

std::uint32_t CFrameObjectTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                                   std::uint32_t first) {
    return WriteEntries(kFrameProperties, false, out, maxCount, first);
}

const char** CFrameObjectTypeInfo::GetName(const char** out) {
    *out = "Frame";
    return out;
}

bool CFrameObjectTypeInfo::Create(CTaskContext* /*context*/, CQuonSystem* system, CObjectRecord* record,
                                  const PropertyValueList* values) {
    static constexpr std::uint32_t kOffsets[] = {offsetof(FrameParam, FramePerSecond)};
    return CreateSimple<FrameParam>(AllocatorFor(system, record), this, record, values, 1, kOffsets);
}

void CFrameObjectTypeInfo::Destroy(CTaskContext* /*context*/, CQuonSystem* system, CObjectRecord* record) {
    FreeInstance(AllocatorFor(system, record), record);
}

std::uint32_t CFrameObjectTypeInfo::GetLayoutDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                                         std::uint32_t first) {
    return WriteEntries(kFrameMembers, true, out, maxCount, first);
}

bool CFrameObjectTypeInfo::ReadPropertyValue(CObjectRecord* record, std::uint32_t nameHash,
                                             PropertyValueList* values) {
    return ExportMember(kFrameMembers, record, nameHash, values);
}

// --- Parallel ---

std::uint32_t CParallelObjectTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                                      std::uint32_t first) {
    return WriteEntries(kParallelProperties, false, out, maxCount, first);
}

const char** CParallelObjectTypeInfo::GetName(const char** out) {
    *out = "Parallel";
    return out;
}

bool CParallelObjectTypeInfo::Create(CTaskContext* /*context*/, CQuonSystem* system, CObjectRecord* record,
                                     const PropertyValueList* values) {
    static constexpr std::uint32_t kOffsets[] = {0, 4};
    return CreateSimple<ParallelParam>(AllocatorFor(system, record), this, record, values, 2, kOffsets);
}

void CParallelObjectTypeInfo::Destroy(CTaskContext* /*context*/, CQuonSystem* system, CObjectRecord* record) {
    FreeInstance(AllocatorFor(system, record), record);
}

std::uint32_t CParallelObjectTypeInfo::GetLayoutDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                                            std::uint32_t first) {
    return WriteEntries(kParallelMembers, true, out, maxCount, first);
}

bool CParallelObjectTypeInfo::ReadPropertyValue(CObjectRecord* record, std::uint32_t nameHash,
                                                PropertyValueList* values) {
    return ExportMember(kParallelMembers, record, nameHash, values);
}

// --- timeline Script ---

std::uint32_t CTimelineScriptObjectTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                                            std::uint32_t first) {
    return WriteEntries(kScriptProperties, false, out, maxCount, first);
}

const char** CTimelineScriptObjectTypeInfo::GetName(const char** out) {
    *out = "Script";
    return out;
}

bool CTimelineScriptObjectTypeInfo::Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                           const PropertyValueList* values) {
    if (system == nullptr || record == nullptr) return false;
    record->instance = nullptr;
    const std::uint32_t nameHash = CopyFirstWordValue(this, values);
    CObjectHandle* handle = system->FindObject(context, nameHash);
    if (handle == nullptr) return false;
    CObjectRecord* code = GetHandleTarget(handle);
    if (code != nullptr) code->AddRef();
    ReleaseObjectHandle(handle, context, system);
    if (code != nullptr) {
        code->ProceedSetup(context, system);
        // Only a ready code object can be called later; anything else would be read as one.
        if (!code->IsReady() || GetCodeObject(code) == nullptr) {
            code->ReleaseResolved(context, system);
            return false;
        }
    }
    jxgl::IMemoryAllocator* allocator = AllocatorFor(system, record);
    auto* instance = allocator != nullptr
                         ? static_cast<TimelineScript*>(allocator->AllocateAligned(sizeof(TimelineScript), 8, kParamTag))
                         : nullptr;
    if (instance == nullptr) {
        if (code != nullptr) code->ReleaseResolved(context, system);
        return false;
    }
    instance->code = code;
    record->instance = instance;
    record->FinishSetupSteps(8);
    return true;
}

void CTimelineScriptObjectTypeInfo::Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    if (record == nullptr || record->instance == nullptr) return;
    auto* instance = static_cast<TimelineScript*>(record->instance);
    if (instance->code != nullptr) instance->code->ReleaseResolved(context, system);
    instance->code = nullptr;
    FreeInstance(AllocatorFor(system, record), record);
}

// --- statics and registration ---

CFrameObjectTypeInfo* GetFrameObjectTypeInfo() {
    static CFrameObjectTypeInfo s_type;
    return &s_type;
}

CParallelObjectTypeInfo* GetParallelObjectTypeInfo() {
    static CParallelObjectTypeInfo s_type;
    return &s_type;
}

CTimelineScriptObjectTypeInfo* GetTimelineScriptObjectTypeInfo() {
    static CTimelineScriptObjectTypeInfo s_type;
    return &s_type;
}

bool RegisterFrameObjectTypeInfo(CQuonSystem* system) {
    return RegisterTypeInfo(system, kFrameTypeHash, GetFrameObjectTypeInfo());
}

bool RegisterParallelObjectTypeInfo(CQuonSystem* system) {
    return RegisterTypeInfo(system, kParallelTypeHash, GetParallelObjectTypeInfo());
}

bool RegisterTimelineScriptObjectTypeInfo(CQuonSystem* system) {
    return RegisterTypeInfo(system, kTimelineScriptTypeHash, GetTimelineScriptObjectTypeInfo());
}

// --- the UpdateTimelineList call-in ---

std::int32_t CallUpdateTimelineList(const TimelineScript* script, CTaskContext* context, CQuonSystem* system,
                                    std::int32_t frame, CObjectRecord** objects, std::uint32_t count,
                                    std::uint32_t flag, float* outDecimal, float value) {
    if (frame < 0 || script == nullptr) return frame;
    CCodeObject* code = GetCodeObject(script->code);
    if (code == nullptr) return frame;
    std::int32_t result = frame;
    float decimal = outDecimal != nullptr ? *outDecimal : 0.0f;
    const ScriptCallArgument args[] = {
        ScriptCallArgument::Integer(frame),
        ScriptCallArgument::Objects(objects, zor::MakeHandleTypeCode(zor::HANDLE_Object, count)),
        ScriptCallArgument::Boolean(static_cast<std::uint8_t>(flag)),
        ScriptCallArgument::Decimal(static_cast<double>(value)),
        ScriptCallArgument::IntegerOut(&result),
        ScriptCallArgument::DecimalOut(&decimal)};
    if (!CallScriptFunctionV(code, context, system, kCallInUpdateTimelineList, args, 6)) return frame;
    if (outDecimal != nullptr) *outDecimal = decimal;
    return result;
}

}  // namespace quon
