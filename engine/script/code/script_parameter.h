#pragma once
// Parameter object types scripts read engine state through: "Frame" (the frame clock),
// "Parallel" (how a script-driven job is split), "Script" under the "Timeline" folder (a
// named reference to a code object whose UpdateTimelineList entry point drives a timeline
// list) and, in script_parameter_map.h, "2D" (a byte grid over the world's x-z plane).
//
//   quon::RegisterFrameObjectTypeInfo(&system);            // early in the bulk registration
//   quon::RegisterParallelObjectTypeInfo(&system);
//   quon::RegisterTimelineFolderTypeInfo(&system);         // script_intrinsics.h
//   quon::RegisterTimelineScriptObjectTypeInfo(&system);
//   ...
//   auto* frame = static_cast<quon::FrameParam*>(frameRecord->instance);
//   std::int32_t next = quon::CallUpdateTimelineList(script, ctx, &system, f, objects, n, 1, &out, 0.5f);
//
// The member offsets of FrameParam and ParallelParam are fixed: the object system and
// scripts address the members through them.

#include "engine/core/object/type_info.h"
#include "engine/script/host/script_intrinsics.h"   // kTimelineFolderTypeHash and the "Timeline" folder

#include <cstddef>
#include <cstdint>

namespace quon {

class CQuonSystem;
class CTaskContext;
struct CObjectRecord;

inline constexpr std::uint32_t kParamFolderTypeHash = 0x0A0F16BAu;          ///< TypeInfo::Object::Param
inline constexpr std::uint32_t kFrameTypeHash = 0x821EE447u;                ///< ...::Param::Frame
inline constexpr std::uint32_t kParallelTypeHash = 0xEDDA84F3u;             ///< ...::Param::Parallel
inline constexpr std::uint32_t kTimelineScriptTypeHash = 0x0E3EFB53u;       ///< ...::Timeline::Script

/// The instance of a "Frame" object.
struct FrameParam {
    std::uint64_t ClockCount[3];
    float DeltaTime[3];
    float DeltaTimeReal[3];
    std::uint32_t FramePerSecond;
};
static_assert(offsetof(FrameParam, ClockCount) == 0 && offsetof(FrameParam, DeltaTime) == 24 &&
                  offsetof(FrameParam, DeltaTimeReal) == 36 && offsetof(FrameParam, FramePerSecond) == 48,
              "members sit at their fixed offsets");

/// The instance of a "Parallel" object.
struct ParallelParam {
    std::uint32_t ParallelUnitNum;
    std::int32_t ParallelType;
};
static_assert(sizeof(ParallelParam) == 8, "two words");

/// The instance of a timeline "Script" object: the named code object, holding a reference
/// (null when the lookup designated no record).
struct TimelineScript {
    CObjectRecord* code;
};

/// What the parameter type infos share: no parents beyond one, instances from the type's
/// instance allocator, creation again forwards to creation.
class CParameterObjectTypeInfoBase : public IObjectTypeInfo {
public:
    bool Attach(CQuonSystem* system) override;
    void Detach(CQuonSystem* system) override;
    std::uint32_t GetParentCount() override { return 1; }
    bool IsNullType() override { return false; }
    jxgl::IMemoryAllocator* GetInstanceAllocator2(CQuonSystem* system) override;
    jxgl::IMemoryAllocator* GetScratchAllocator2(CQuonSystem* system) override;
    bool RecordHook(CObjectRecord* record, CQuonSystem* system) override;
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override;
    bool ReadPropertyValue(CObjectRecord* record, std::uint32_t nameHash, PropertyValueList* values) override;
    std::uint32_t GetLayoutDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;

protected:
    /// The allocator instances of `record` come from.
    jxgl::IMemoryAllocator* AllocatorFor(CQuonSystem* system, const CObjectRecord* record);
};

/// "Frame": FramePerSecond from its value; the clocks start at 0.
class CFrameObjectTypeInfo final : public CParameterObjectTypeInfoBase {
public:
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    const char** GetName(const char** out) override;
    std::uint32_t GetHash() override { return kFrameTypeHash; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? kParamFolderTypeHash : 0; }
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    /// FramePerSecond, ClockCount, DeltaTime, DeltaTimeReal.
    std::uint32_t GetLayoutDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    /// Exports FramePerSecond (u32) only.
    bool ReadPropertyValue(CObjectRecord* record, std::uint32_t nameHash, PropertyValueList* values) override;
};

/// "Parallel": ParallelUnitNum and ParallelType from their values.
class CParallelObjectTypeInfo final : public CParameterObjectTypeInfoBase {
public:
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    const char** GetName(const char** out) override;
    std::uint32_t GetHash() override { return kParallelTypeHash; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? kParamFolderTypeHash : 0; }
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    std::uint32_t GetLayoutDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    /// Exports ParallelUnitNum (u32) and ParallelType (s32).
    bool ReadPropertyValue(CObjectRecord* record, std::uint32_t nameHash, PropertyValueList* values) override;
};

/// Timeline "Script": a reference to the code object named by ScriptCodeObjectNameHash.
class CTimelineScriptObjectTypeInfo final : public CParameterObjectTypeInfoBase {
public:
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    const char** GetName(const char** out) override;
    std::uint32_t GetHash() override { return kTimelineScriptTypeHash; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? kTimelineFolderTypeHash : 0; }
    /// Fails when the name designates no object, or an object that is not a ready code
    /// object; holds no reference then.
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
};

CFrameObjectTypeInfo* GetFrameObjectTypeInfo();
CParallelObjectTypeInfo* GetParallelObjectTypeInfo();
CTimelineScriptObjectTypeInfo* GetTimelineScriptObjectTypeInfo();

bool RegisterFrameObjectTypeInfo(CQuonSystem* system);
bool RegisterParallelObjectTypeInfo(CQuonSystem* system);
bool RegisterTimelineScriptObjectTypeInfo(CQuonSystem* system);

/// Calls UpdateTimelineList ("iAbd_id") on the code object `script` names with the frame,
/// the object array (handle type 1, `count` records), the flag's low byte and `value`.
/// Answers the script's integer result, writing its decimal result to `outDecimal`; answers
/// `frame` unchanged (writing nothing) when the frame is negative, the script names no
/// code object, or the call fails.
std::int32_t CallUpdateTimelineList(const TimelineScript* script, CTaskContext* context, CQuonSystem* system,
                                    std::int32_t frame, CObjectRecord** objects, std::uint32_t count,
                                    std::uint32_t flag, float* outDecimal, float value);

}  // namespace quon
