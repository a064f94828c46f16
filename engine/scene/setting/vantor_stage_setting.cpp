// The stage setting and the stage visibility set (see vantor_stage_setting.h).

#include "engine/scene/setting/vantor_stage_setting.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/object_setup_wait.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/core/system/quon_system.h"

#include <new>

namespace quon {

namespace vantor_stage_setting {

constexpr SSettingProperty kStageSettingProperties[] = {
    {"ObjectDatabaseNameHashArray", kSettingU32Array},
    {"DefaultEnviromnentNameHashArray", kSettingU32Array},
    {"OctreeObjectNameHash", kSettingU32},
    {"OccluderUnitObjectNameHash", kSettingU32},
    {"StaticTerrainObjectNameHash", kSettingU32},
    {"FieldStageNameHash", kSettingU32},
    {"ResourceKeeperObjectNameHash", kSettingU32},
    {"VantorSettingObjectDatabaseResourceNameHash", kSettingU32},
    {"AutomatonContextObjectDefineNameHash", kSettingU32},
    {"SetModelObjectDatabaseResourceNameHash", kSettingU32},
    {"VisibilitySetObjectNameHash", kSettingU32},
    {"ObjectDatabaseTypeFlagArray", kSettingU32Array},
    {"SoundObjectDatabaseNameHash", kSettingU32},
    {"LandscapeObjectNameHash", kSettingU32},
    {"ResourceSetNameArray", kSettingNameArray},
    {"ObjectDatabasePushMaskArray", kSettingU32Array},
    {"PathFinderObjectFolderNameHash", kSettingU32},
    {"NavMapDataObjectFolderNameHash", kSettingU32},
};
constexpr SSettingProperty kVisibilitySetProperties[] = {
    {"ElementNumArray", kSettingU32Array},
    {"ObjectNameHashArray", kSettingU32Array},
};

SStageSettingServices& Services() {
    static SStageSettingServices s_services;
    return s_services;
}

// A parameter of the field-stage table's record: its address and element count, or none.
struct SParameter {
    std::uint32_t* words = nullptr;
    std::uint32_t count = 0;
};
SParameter FindParameter(const CObjectRecord* record, std::uint32_t nameHash) {
    const PropertyDescriptor* descriptor = record->FindPropertyByHash(nameHash);
    if (descriptor == nullptr) return {};
    auto* words = static_cast<std::uint32_t*>(record->GetPropertyAddress(*descriptor));
    if (words == nullptr) return {};
    const std::uint32_t count = TypeCodeCount(descriptor->typeCode);
    return {words, count == 0 ? 1u : count};
}

} // namespace vantor_stage_setting

using namespace vantor_stage_setting;

void SetStageSettingServices(const SStageSettingServices& services) { Services() = services; }

// --- stage setting ---

std::int32_t CVantorStageSetting::IndexOfResourceSet(std::uint32_t setNameHash) const {
    for (std::uint32_t i = 0; i < resourceSetCount; ++i) {
        if (TypePathHash(resourceSetNames[i]) == setNameHash) return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::uint32_t CVantorStageSetting::ResourceSetMask(std::uint32_t setNameHash) const {
    if (setNameHash == 0) return 1;
    const std::int32_t index = IndexOfResourceSet(setNameHash);
    // Sets past bit 31 have no bit: shifting by 32 or more would be undefined.
    return (index < 0 || index >= 31) ? 0 : 1u << (index + 1);
}

bool CVantorStageSetting::IsDatabasePushed(std::uint32_t index, std::uint32_t setNameHash) const {
    if (pushMaskCount == 0) return true;
    if (index >= databaseCount || index >= pushMaskCount) return false;
    return (pushMasks[index] & ResourceSetMask(setNameHash)) != 0;
}

std::uint32_t CVantorStageSetting::CountPushedDatabases(std::uint32_t setNameHash) const {
    if (pushMaskCount == 0) return databaseCount;
    const std::uint32_t mask = ResourceSetMask(setNameHash);
    std::uint32_t pushed = 0;
    for (std::uint32_t i = 0; i < pushMaskCount && i < databaseCount; ++i) pushed += (pushMasks[i] & mask) != 0 ? 1 : 0;
    return pushed;
}

bool CVantorStageSetting::SetSoundDatabaseLoaded(CTaskContext* context, CQuonSystem* system, bool load) const {
    if (soundDatabaseHash == 0) return load;
    const SStageSettingServices& services = Services();
    return services.setSoundDatabaseLoaded != nullptr &&
           services.setSoundDatabaseLoaded(context, system, soundDatabaseHash, load);
}

void CVantorStageSetting::SetFieldStageVisible(CTaskContext* context, CQuonSystem* system, bool visible) const {
    if (CObjectHandle* handle = system->FindObject(context, kFieldStageTableObjectHash)) {
        if (const CObjectRecord* table = GetHandleTarget(handle)) {
            const SParameter count = FindParameter(table, kFieldStageCountParameter);
            const SParameter names = FindParameter(table, kFieldStageNamesParameter);
            const SParameter visibility = FindParameter(table, kFieldStageVisibilityParameter);
            if (count.words != nullptr && names.words != nullptr && visibility.words != nullptr) {
                // The entry count never reaches past either array the record holds.
                std::uint32_t entries = count.words[0];
                if (entries > names.count) entries = names.count;
                if (entries > visibility.count) entries = visibility.count;
                for (std::uint32_t i = 0; i < entries; ++i) {
                    if (names.words[i] == fieldStageHash) visibility.words[i] = visible ? 1 : 0;
                }
            }
        }
        ReleaseObjectHandle(handle, context, system);
    }
    if (!visible) return;
    if (CObjectHandle* handle = system->FindObject(context, octreeHash)) {
        const CObjectRecord* octree = GetHandleTarget(handle);
        if (octree != nullptr && octree->instance != nullptr && Services().refreshOctree != nullptr) {
            Services().refreshOctree(system, octree->instance);
        }
        ReleaseObjectHandle(handle, context, system);
    }
}

CVantorStageSettingTypeInfo::CVantorStageSettingTypeInfo()
    : CSettingTypeInfo("VantorStageSetting", kVantorStageSettingTypeHash, kObjectTypeHash, kStageSettingProperties) {}

bool CVantorStageSettingTypeInfo::Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                         const PropertyValueList* values) {
    const SSettingArray databases = ReadArray(values, 0);
    const SSettingArray environments = ReadArray(values, 1);
    const SSettingArray typeFlags = ReadArray(values, 11);
    const SSettingArray setNames = ReadArray(values, 14);
    const SSettingArray pushMasks = ReadArray(values, 15);
    if (!databases.present || !environments.present) {
        return FailCreate(record, "VantorStageSetting", "a required array is absent");
    }
    std::uint32_t setCount = 0;
    for (std::uint32_t i = 0; i < setNames.count; ++i) setCount += setNames.data[i] == 0 ? 1 : 0;

    CSettingTableBlock layout(sizeof(CVantorStageSetting), 16);
    const std::size_t databasesAt = layout.Words(databases.count);
    const std::size_t flagsAt = layout.Words(typeFlags.count);
    const std::size_t environmentsAt = layout.Words(environments.count);
    const std::size_t masksAt = layout.Words(pushMasks.count);
    const std::size_t namesAt = layout.Pointers(setCount);
    const std::size_t textsAt = layout.Bytes(std::size_t{setNames.count} + 1);
    auto* block = static_cast<std::uint8_t*>(AllocateBlock(system, record, layout.Size(), 16));
    if (block == nullptr) return FailCreate(record, "VantorStageSetting", "no memory");

    auto* setting = ::new (block) CVantorStageSetting();
    setting->octreeHash = ReadWord(values, 2);
    setting->occluderUnitHash = ReadWord(values, 3);
    setting->staticTerrainHash = ReadWord(values, 4);
    setting->fieldStageHash = ReadWord(values, 5);
    const std::uint32_t keeperHash = ReadWord(values, 6);
    setting->settingDatabaseResourceHash = ReadWord(values, 7);
    setting->automatonContextHash = ReadWord(values, 8);
    setting->setModelDatabaseResourceHash = ReadWord(values, 9);
    setting->visibilitySetHash = ReadWord(values, 10);
    setting->soundDatabaseHash = ReadWord(values, 12);
    setting->landscapeHash = ReadWord(values, 13);
    setting->pathFinderFolderHash = ReadWord(values, 16);
    setting->navigationMapFolderHash = ReadWord(values, 17);

    setting->databaseCount = databases.count;
    setting->typeFlagCount = typeFlags.count;
    setting->pushMaskCount = pushMasks.count;
    setting->defaultEnvironmentCount = environments.count;
    setting->resourceSetCount = setCount;
    setting->databaseHashes = CSettingTableBlock::Copy(block, databasesAt, databases, databases.count);
    setting->typeFlags = CSettingTableBlock::Copy(block, flagsAt, typeFlags, typeFlags.count);
    setting->defaultEnvironmentHashes = CSettingTableBlock::Copy(block, environmentsAt, environments, environments.count);
    setting->pushMasks = CSettingTableBlock::Copy(block, masksAt, pushMasks, pushMasks.count);
    if (setCount != 0) {
        auto** names = CSettingTableBlock::At<const char*>(block, namesAt, setCount);
        BuildNameTable(setNames, reinterpret_cast<char*>(block + textsAt), names, setCount);
        setting->resourceSetNames = names;
    }
    if (keeperHash != 0) setting->resourceKeeper = AcquireNamedObject(context, system, keeperHash);
    return FinishCreate(record, setting, 1);
}

bool CVantorStageSettingTypeInfo::ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                                               std::uint32_t* step, std::uint8_t* failed) {
    const auto* setting = static_cast<const CVantorStageSetting*>(RecordInstance(record));
    if (*step == 0) {
        const int keeper = setting != nullptr ? PollObjectSetup(setting->resourceKeeper, context, system) : 1;
        if (keeper == 0) return false;
        if (keeper < 0) {
            *failed = 1;
            return true;
        }
        *step = 1;
    }
    return true;
}

void CVantorStageSettingTypeInfo::Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    auto* setting = static_cast<CVantorStageSetting*>(RecordInstance(record));
    if (setting == nullptr) return;
    ReleaseNamedObject(setting->resourceKeeper, context, system);
    setting->resourceKeeper = nullptr;
    DestroyPlain<CVantorStageSetting>(system, record);
}

// --- visibility set ---

CVantorStageVisibilitySetTypeInfo::CVantorStageVisibilitySetTypeInfo()
    : CSettingTypeInfo("VantorStageVisibilitySet", kVantorStageVisibilitySetTypeHash, kObjectTypeHash,
                       kVisibilitySetProperties) {}

bool CVantorStageVisibilitySetTypeInfo::Create(CTaskContext*, CQuonSystem* system, CObjectRecord* record,
                                               const PropertyValueList* values) {
    const SSettingArray elements = ReadArray(values, 0);
    const SSettingArray objects = ReadArray(values, 1);
    if (!elements.present || !objects.present) {
        return FailCreate(record, "VantorStageVisibilitySet", "a required array is absent");
    }
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < elements.count; ++i) sum += elements.Word(i);
    const bool consistent = sum == objects.count;
    const std::uint32_t setCount = consistent ? elements.count : 0;
    const std::uint32_t objectCount = consistent ? objects.count : 0;

    CSettingTableBlock layout(sizeof(CVantorStageVisibilitySet), 16);
    const std::size_t slotsAt = layout.Pointers(objectCount);
    const std::size_t countsAt = layout.Words(setCount);
    const std::size_t firstsAt = layout.Words(setCount);
    const std::size_t hashesAt = layout.Words(objectCount);
    auto* block = static_cast<std::uint8_t*>(AllocateBlock(system, record, layout.Size(), 16));
    if (block == nullptr) return FailCreate(record, "VantorStageVisibilitySet", "no memory");

    auto* set = ::new (block) CVantorStageVisibilitySet();
    set->setCount = setCount;
    set->objectCount = objectCount;
    set->objectRecords = CSettingTableBlock::At<CObjectRecord*>(block, slotsAt, objectCount);
    for (std::uint32_t i = 0; i < objectCount; ++i) set->objectRecords[i] = nullptr;
    set->setCounts = CSettingTableBlock::Copy(block, countsAt, elements, setCount);
    set->objectHashes = CSettingTableBlock::Copy(block, hashesAt, objects, objectCount);
    if (std::uint32_t* firsts = CSettingTableBlock::At<std::uint32_t>(block, firstsAt, setCount)) {
        std::uint32_t first = 0;
        for (std::uint32_t i = 0; i < setCount; ++i) {
            firsts[i] = first;
            first += set->setCounts[i];
        }
        set->setFirstIndices = firsts;
    }
    return FinishCreate(record, set, 0);
}

void CVantorStageVisibilitySetTypeInfo::Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    auto* set = static_cast<CVantorStageVisibilitySet*>(RecordInstance(record));
    if (set == nullptr) return;
    for (std::uint32_t i = 0; i < set->objectCount; ++i) {
        ReleaseNamedObject(set->objectRecords[i], context, system);
        set->objectRecords[i] = nullptr;
    }
    DestroyPlain<CVantorStageVisibilitySet>(system, record);
}

CVantorStageSettingTypeInfo* GetVantorStageSettingTypeInfo() {
    static CVantorStageSettingTypeInfo s_type;
    return &s_type;
}

CVantorStageVisibilitySetTypeInfo* GetVantorStageVisibilitySetTypeInfo() {
    static CVantorStageVisibilitySetTypeInfo s_type;
    return &s_type;
}

} // namespace quon
