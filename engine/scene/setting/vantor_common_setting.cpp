// The content directory setting (see vantor_common_setting.h).

#include "engine/scene/setting/vantor_common_setting.h"

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_info.h"

#include <new>

namespace quon {

namespace vantor_common_setting {

enum EProperty : std::uint32_t {
    E_StageKeys, E_StageDatabases, E_StageSettings, E_StageNames,
    E_EnvironmentKeys, E_EnvironmentDatabases, E_EnvironmentNames,
    E_EventKeys, E_EventDatabases, E_EventSettings, E_EventNames,
    E_CharacterKeys, E_CharacterSettings, E_CharacterNames,
    E_LayoutKeys, E_LayoutObjects, E_LayoutSettings,
    E_SequenceKeys, E_SequenceSettings, E_SequenceNames,
    E_LayoutNames, E_StageDatabasesFirst, E_EventDatabasesFirst,
    E_PropertyCount,
};

constexpr SSettingProperty kCommonSettingProperties[] = {
    {"StageKeyHashArray", kSettingU32Array},
    {"StageSettingObjectDatabaseNameHashArray", kSettingU32Array},
    {"StageSettingObjectNameHashArray", kSettingU32Array},
    {"StageNameArray", kSettingNameArray},
    {"EnvironmentKeyHashArray", kSettingU32Array},
    {"EnvironmentDatabaseNameHashArray", kSettingU32Array},
    {"EnvironmentNameArray", kSettingNameArray},
    {"EventKeyHashArray", kSettingU32Array},
    {"EventSettingObjectDatabaseNameHashArray", kSettingU32Array},
    {"EventSettingObjectNameHashArray", kSettingU32Array},
    {"EventNameArray", kSettingNameArray},
    {"CharacterKeyHashArray", kSettingU32Array},
    {"CharacterSettingObjectNameHashArray", kSettingU32Array},
    {"CharacterNameArray", kSettingNameArray},
    {"ScreenLayoutKeyHashArray", kSettingU32Array},
    {"ScreenLayoutObjectNameHashArray", kSettingU32Array},
    {"ScreenLayoutSettingObjectNameHashArray", kSettingU32Array},
    {"SequenceKeyHashArray", kSettingU32Array},
    {"SequenceSettingObjectNameHashArray", kSettingU32Array},
    {"SequenceNameArray", kSettingNameArray},
    {"ScreenLayoutNameArray", kSettingNameArray},
    {"StageSettingObjectDatabaseNameArray", kSettingU32Array},
    {"EventSettingObjectDatabaseNameArray", kSettingU32Array},
};
static_assert(sizeof(kCommonSettingProperties) / sizeof(kCommonSettingProperties[0]) == E_PropertyCount, "one row per property");

using Table = const std::uint32_t* CVantorCommonSetting::*;
constexpr std::uint32_t kNone = E_PropertyCount;

// One category: where its count, names and tables go, and the arrays they come from (a
// table's `first` array, when there is one, wins where its entry is not 0).
struct SCategory {
    std::uint32_t CVantorCommonSetting::*count;
    std::uint32_t countFrom;
    const char** CVantorCommonSetting::*names;
    std::uint32_t namesFrom;
    struct {
        Table field;
        std::uint32_t from;
        std::uint32_t first;
    } tables[3];
    std::uint32_t tableCount;
};

constexpr SCategory kCategories[] = {
    {&CVantorCommonSetting::stageCount, E_StageSettings, &CVantorCommonSetting::stageNames, E_StageNames,
     {{&CVantorCommonSetting::stageKeys, E_StageKeys, kNone},
      {&CVantorCommonSetting::stageDatabaseHashes, E_StageDatabases, E_StageDatabasesFirst},
      {&CVantorCommonSetting::stageSettingObjectHashes, E_StageSettings, kNone}},
     3},
    {&CVantorCommonSetting::environmentCount, E_EnvironmentDatabases, &CVantorCommonSetting::environmentNames,
     E_EnvironmentNames,
     {{&CVantorCommonSetting::environmentKeys, E_EnvironmentKeys, kNone},
      {&CVantorCommonSetting::environmentDatabaseHashes, E_EnvironmentDatabases, kNone}},
     2},
    {&CVantorCommonSetting::eventCount, E_EventSettings, &CVantorCommonSetting::eventNames, E_EventNames,
     {{&CVantorCommonSetting::eventKeys, E_EventKeys, kNone},
      {&CVantorCommonSetting::eventDatabaseHashes, E_EventDatabases, E_EventDatabasesFirst},
      {&CVantorCommonSetting::eventSettingObjectHashes, E_EventSettings, kNone}},
     3},
    {&CVantorCommonSetting::characterCount, E_CharacterSettings, &CVantorCommonSetting::characterNames,
     E_CharacterNames,
     {{&CVantorCommonSetting::characterKeys, E_CharacterKeys, kNone},
      {&CVantorCommonSetting::characterSettingObjectHashes, E_CharacterSettings, kNone}},
     2},
    {&CVantorCommonSetting::screenLayoutCount, E_LayoutObjects, &CVantorCommonSetting::screenLayoutNames,
     E_LayoutNames,
     {{&CVantorCommonSetting::screenLayoutKeys, E_LayoutKeys, kNone},
      {&CVantorCommonSetting::screenLayoutObjectHashes, E_LayoutObjects, kNone},
      {&CVantorCommonSetting::screenLayoutSettingObjectHashes, E_LayoutSettings, kNone}},
     3},
    {&CVantorCommonSetting::sequenceCount, E_SequenceSettings, &CVantorCommonSetting::sequenceNames,
     E_SequenceNames,
     {{&CVantorCommonSetting::sequenceKeys, E_SequenceKeys, kNone},
      {&CVantorCommonSetting::sequenceSettingObjectHashes, E_SequenceSettings, kNone}},
     2},
};
constexpr std::uint32_t kCategoryCount = sizeof(kCategories) / sizeof(kCategories[0]);

// Where one category's parts lie in the block.
struct SCategoryParts {
    std::size_t names = 0;      // count text pointers
    std::size_t words[3] = {};  // the u32 tables
    std::size_t texts = 0;      // the copied texts and a final NUL
};

} // namespace vantor_common_setting

using namespace vantor_common_setting;

CVantorCommonSettingTypeInfo::CVantorCommonSettingTypeInfo()
    : CSettingTypeInfo("VantorCommonSetting", kVantorCommonSettingTypeHash, kObjectTypeHash, kCommonSettingProperties) {}

bool CVantorCommonSettingTypeInfo::Create(CTaskContext*, CQuonSystem* system, CObjectRecord* record,
                                          const PropertyValueList* values) {
    SSettingArray a[E_PropertyCount];
    for (std::uint32_t i = 0; i < E_PropertyCount; ++i) a[i] = ReadArray(values, i);

    const std::uint32_t stages = a[E_StageSettings].count;
    const std::uint32_t environments = a[E_EnvironmentDatabases].count;
    const std::uint32_t events = a[E_EventSettings].count;
    const std::uint32_t characters = a[E_CharacterSettings].count;
    const std::uint32_t layouts = a[E_LayoutObjects].count;
    const std::uint32_t sequences = a[E_SequenceSettings].count;

    // Required arrays must be there; the layout and sequence ones only for a non-empty category.
    for (std::uint32_t required : {E_StageKeys, E_StageSettings, E_StageNames, E_EnvironmentKeys,
                                   E_EnvironmentDatabases, E_EnvironmentNames, E_EventKeys, E_EventSettings,
                                   E_EventNames, E_CharacterKeys, E_CharacterSettings, E_CharacterNames,
                                   E_LayoutKeys, E_LayoutObjects}) {
        if (!a[required].present) return FailCreate(record, "VantorCommonSetting", kCommonSettingProperties[required].name);
    }
    if (layouts != 0 && !a[E_LayoutSettings].present) {
        return FailCreate(record, "VantorCommonSetting", kCommonSettingProperties[E_LayoutSettings].name);
    }
    if (sequences != 0 && !a[E_SequenceNames].present) {
        return FailCreate(record, "VantorCommonSetting", kCommonSettingProperties[E_SequenceNames].name);
    }
    if (a[E_StageKeys].count != stages || a[E_EnvironmentKeys].count != environments ||
        a[E_EventKeys].count != events || a[E_CharacterKeys].count != characters ||
        a[E_LayoutKeys].count != layouts || a[E_SequenceKeys].count != sequences) {
        return FailCreate(record, "VantorCommonSetting", "a key array's count differs from its category's");
    }

    // One section per category, each 16-byte aligned.
    CSettingBlockLayout layout;
    const std::size_t header = layout.Reserve(sizeof(CVantorCommonSetting), 16);
    SCategoryParts parts[kCategoryCount];
    for (std::uint32_t c = 0; c < kCategoryCount; ++c) {
        const std::uint32_t count = a[kCategories[c].countFrom].count;
        parts[c].names = layout.Reserve(sizeof(const char*) * count, 16);
        for (std::uint32_t t = 0; t < kCategories[c].tableCount; ++t) {
            parts[c].words[t] = layout.Reserve(sizeof(std::uint32_t) * count, 4);
        }
        parts[c].texts = layout.Reserve(std::size_t{a[kCategories[c].namesFrom].count} + 1, 1);
    }
    auto* block = static_cast<std::uint8_t*>(AllocateBlock(system, record, layout.Size(), 16));
    if (block == nullptr) return FailCreate(record, "VantorCommonSetting", "no memory");

    auto* setting = ::new (block + header) CVantorCommonSetting();
    for (std::uint32_t c = 0; c < kCategoryCount; ++c) {
        const SCategory& category = kCategories[c];
        const std::uint32_t count = a[category.countFrom].count;
        setting->*category.count = count;
        for (std::uint32_t t = 0; t < category.tableCount; ++t) {
            auto* table = reinterpret_cast<std::uint32_t*>(block + parts[c].words[t]);
            const SSettingArray& from = a[category.tables[t].from];
            const std::uint32_t first = category.tables[t].first;
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint32_t preferred = first != kNone ? a[first].Word(i) : 0;
                table[i] = preferred != 0 ? preferred : from.Word(i);
            }
            setting->*category.tables[t].field = table;
        }
        auto** names = reinterpret_cast<const char**>(block + parts[c].names);
        BuildNameTable(a[category.namesFrom], reinterpret_cast<char*>(block + parts[c].texts), names, count);
        setting->*category.names = names;  // absent layout names: every text ""
    }

    static_assert(alignof(CVantorCommonSetting) <= 16, "the header sits at the block's start");
    return FinishCreate(record, setting, 0);
}

void CVantorCommonSettingTypeInfo::Destroy(CTaskContext*, CQuonSystem* system, CObjectRecord* record) {
    DestroyPlain<CVantorCommonSetting>(system, record);
}

CVantorCommonSettingTypeInfo* GetVantorCommonSettingTypeInfo() {
    static CVantorCommonSettingTypeInfo s_type;
    return &s_type;
}

} // namespace quon
