// The event, screen-layout, common screen-layout and sequence settings (see
// vantor_event_settings.h).

#include "engine/scene/setting/vantor_event_settings.h"

#include "engine/core/object/object_record.h"

#include <new>

namespace quon {

namespace vantor_event_settings {

constexpr SSettingProperty kEventSettingProperties[] = {
    {"ObjectDatabaseNameHashArray", kSettingU32Array},
    {"DefaultStageKeyHashArray", kSettingU32Array},
    {"DefaultEnvironmentKeyHash", kSettingU32},
    {"TriggerObjectNameHash", kSettingU32},
    {"TriggerObjectName", kSettingU32},
};
constexpr SSettingProperty kScreenLayoutSettingProperties[] = {
    {"ScreenLayoutObjectNameHash", kSettingU32},
    {"ExternalTexturesObjectNameHashArray", kSettingU32Array},
};
constexpr SSettingProperty kScreenLayoutCommonSettingProperties[] = {
    {"ScreenLayoutCommonTexturesObjectNameHash", kSettingU32},
    {"OffscreenRenderingParamsObjectKeyHashArray", kSettingU32Array},
    {"OffscreenRenderingParamsObjectNameHashArray", kSettingU32Array},
    {"FontParameterObjectKeyHashArray", kSettingU32Array},
    {"FontParameterObjectNameHashArray", kSettingU32Array},
    {"TexturePackObjectKeyHashArray", kSettingU32Array},
    {"TexturePackObjectNameHashArray", kSettingU32Array},
    {"TextureCompositionDatabaseObjectKeyHashArray", kSettingU32Array},
    {"TextureCompositionDatabaseObjectNameHashArray", kSettingU32Array},
};
constexpr SSettingProperty kSequenceSettingProperties[] = {
    {"SequenceManagerObjectNameHash", kSettingU32},
    {"SequencePlayCommandNameHash", kSettingU32},
    {"DefaultStageKeyHashArray", kSettingU32Array},
    {"DefaultEnvironmentKeyHashArray", kSettingU32Array},
    {"CharacterKeyHashArray", kSettingU32Array},
    {"CharacterObjectNameHashArray", kSettingU32Array},
    {"LayoutKeyHashArray", kSettingU32Array},
    {"LayoutObjectNameHashArray", kSettingU32Array},
    {"ObjectDatabaseNameHashArray", kSettingU32Array},
    {"QuonSceneDatabaseNameHashArray", kSettingU32Array},
    {"ReplaceSceneDatabaseNameHashArray", kSettingU32Array},
    {"ObjectDatabaseNameArray", kSettingU32Array},
    {"QuonSceneDatabaseNameArray", kSettingU32Array},
    {"ReplaceSceneDatabaseNameArray", kSettingU32Array},
};

} // namespace vantor_event_settings

namespace {
using CTableBlock = CSettingTableBlock;
} // namespace

std::uint32_t CVantorScreenLayoutCommonSetting::FindOffscreenRenderingParamsHash(std::uint32_t key) const {
    for (std::uint32_t i = 0; i < offscreenRenderingParams.count; ++i) {
        if (offscreenRenderingParams.keys[i] == key) return offscreenRenderingParams.objectHashes[i];
    }
    return 0;
}

// --- event setting ---

CVantorEventSettingTypeInfo::CVantorEventSettingTypeInfo()
    : CSettingTypeInfo("VantorEventSetting", kVantorEventSettingTypeHash, kObjectTypeHash,
                       vantor_event_settings::kEventSettingProperties) {}

bool CVantorEventSettingTypeInfo::Create(CTaskContext*, CQuonSystem* system, CObjectRecord* record,
                                         const PropertyValueList* values) {
    const SSettingArray databases = ReadArray(values, 0);
    const SSettingArray stages = ReadArray(values, 1);
    if (!databases.present || !stages.present) return FailCreate(record, "VantorEventSetting", "an array is absent");
    CTableBlock layout(sizeof(CVantorEventSetting), 16);
    const std::size_t databaseAt = layout.Words(databases.count);
    const std::size_t stageAt = layout.Words(stages.count);
    auto* block = static_cast<std::uint8_t*>(AllocateBlock(system, record, layout.Size(), 16));
    if (block == nullptr) return FailCreate(record, "VantorEventSetting", "no memory");
    auto* setting = ::new (block) CVantorEventSetting();
    setting->databaseCount = databases.count;
    setting->defaultStageCount = stages.count;
    setting->defaultEnvironmentKey = ReadWord(values, 2);
    const std::uint32_t triggerName = ReadWord(values, 4);
    setting->triggerObjectHash = triggerName != 0 ? triggerName : ReadWord(values, 3);
    setting->databaseHashes = CTableBlock::Copy(block, databaseAt, databases, databases.count);
    setting->defaultStageKeys = CTableBlock::Copy(block, stageAt, stages, stages.count);
    return FinishCreate(record, setting, 0);
}

// --- screen-layout setting ---

CVantorScreenLayoutSettingTypeInfo::CVantorScreenLayoutSettingTypeInfo()
    : CSettingTypeInfo("VantorScreenLayoutSetting", kVantorScreenLayoutSettingTypeHash, kObjectTypeHash,
                       vantor_event_settings::kScreenLayoutSettingProperties) {}

bool CVantorScreenLayoutSettingTypeInfo::Create(CTaskContext*, CQuonSystem* system, CObjectRecord* record,
                                                const PropertyValueList* values) {
    const SSettingArray textures = ReadArray(values, 1);
    CTableBlock layout(sizeof(CVantorScreenLayoutSetting), 16);
    const std::size_t texturesAt = layout.Words(textures.count);
    auto* block = static_cast<std::uint8_t*>(AllocateBlock(system, record, layout.Size(), 16));
    if (block == nullptr) return FailCreate(record, "VantorScreenLayoutSetting", "no memory");
    auto* setting = ::new (block) CVantorScreenLayoutSetting();
    setting->screenLayoutObjectHash = ReadWord(values, 0);
    setting->externalTextureCount = textures.count;
    setting->externalTextureHashes = CTableBlock::Copy(block, texturesAt, textures, textures.count);
    return FinishCreate(record, setting, 0);
}

// --- common screen-layout setting ---

CVantorScreenLayoutCommonSettingTypeInfo::CVantorScreenLayoutCommonSettingTypeInfo()
    : CSettingTypeInfo("VantorScreenLayoutCommonSetting", kVantorScreenLayoutCommonSettingTypeHash, kObjectTypeHash,
                       vantor_event_settings::kScreenLayoutCommonSettingProperties) {}

bool CVantorScreenLayoutCommonSettingTypeInfo::Create(CTaskContext*, CQuonSystem* system, CObjectRecord* record,
                                                      const PropertyValueList* values) {
    SSettingArray keys[4], hashes[4];
    std::size_t keysAt[4], hashesAt[4];
    CTableBlock layout(sizeof(CVantorScreenLayoutCommonSetting), 16);
    for (std::uint32_t g = 0; g < 4; ++g) {
        keys[g] = ReadArray(values, 1 + 2 * g);
        hashes[g] = ReadArray(values, 2 + 2 * g);
        // A group has as many entries as object hashes; a shorter key array reads 0.
        keysAt[g] = layout.Words(hashes[g].count);
        hashesAt[g] = layout.Words(hashes[g].count);
    }
    auto* block = static_cast<std::uint8_t*>(AllocateBlock(system, record, layout.Size(), 16));
    if (block == nullptr) return FailCreate(record, "VantorScreenLayoutCommonSetting", "no memory");
    auto* setting = ::new (block) CVantorScreenLayoutCommonSetting();
    setting->commonTexturesObjectHash = ReadWord(values, 0);
    SScreenLayoutKeyGroup* groups[4] = {&setting->offscreenRenderingParams, &setting->fontParameters,
                                        &setting->texturePacks, &setting->textureCompositionDatabases};
    for (std::uint32_t g = 0; g < 4; ++g) {
        const std::uint32_t count = hashes[g].count;
        groups[g]->count = count;
        groups[g]->keys = CTableBlock::Copy(block, keysAt[g], keys[g], count);
        groups[g]->objectHashes = CTableBlock::Copy(block, hashesAt[g], hashes[g], count);
    }
    return FinishCreate(record, setting, 0);
}

// --- sequence setting ---

CVantorSequenceSettingTypeInfo::CVantorSequenceSettingTypeInfo()
    : CSettingTypeInfo("VantorSequenceSetting", kVantorSequenceSettingTypeHash, kObjectTypeHash,
                       vantor_event_settings::kSequenceSettingProperties) {}

bool CVantorSequenceSettingTypeInfo::Create(CTaskContext*, CQuonSystem* system, CObjectRecord* record,
                                            const PropertyValueList* values) {
    SSettingArray a[14];
    for (std::uint32_t i = 2; i < 14; ++i) a[i] = ReadArray(values, i);
    // Paired tables: equal counts or nothing.
    const std::uint32_t characters = a[4].present && a[5].present && a[4].count == a[5].count ? a[4].count : 0;
    const std::uint32_t layouts = a[6].present && a[7].present && a[6].count == a[7].count ? a[6].count : 0;
    // Database lists: the name array when it has an entry, else the name hash array.
    const SSettingArray& objectDatabases = a[11].count != 0 ? a[11] : a[8];
    const SSettingArray& sceneDatabases = a[12].count != 0 ? a[12] : a[9];
    const SSettingArray& replaceDatabases = a[13].count != 0 ? a[13] : a[10];

    CTableBlock layout(sizeof(CVantorSequenceSetting), 16);
    const std::size_t stagesAt = layout.Words(a[2].count);
    const std::size_t environmentsAt = layout.Words(a[3].count);
    const std::size_t characterKeysAt = layout.Words(characters);
    const std::size_t characterHashesAt = layout.Words(characters);
    const std::size_t layoutKeysAt = layout.Words(layouts);
    const std::size_t layoutHashesAt = layout.Words(layouts);
    const std::size_t objectAt = layout.Words(objectDatabases.count);
    const std::size_t sceneAt = layout.Words(sceneDatabases.count);
    const std::size_t replaceAt = layout.Words(replaceDatabases.count);
    const std::size_t characterSlotsAt = layout.Pointers(characters);
    const std::size_t layoutSlotsAt = layout.Pointers(layouts);
    auto* block = static_cast<std::uint8_t*>(AllocateBlock(system, record, layout.Size(), 16));
    if (block == nullptr) return FailCreate(record, "VantorSequenceSetting", "no memory");

    auto* s = ::new (block) CVantorSequenceSetting();
    s->sequenceManagerHash = ReadWord(values, 0);
    s->playCommandHash = ReadWord(values, 1);
    s->defaultStageCount = a[2].count;
    s->defaultStageKeys = CTableBlock::Copy(block, stagesAt, a[2], a[2].count);
    s->defaultEnvironmentCount = a[3].count;
    s->defaultEnvironmentKeys = CTableBlock::Copy(block, environmentsAt, a[3], a[3].count);
    s->characterCount = characters;
    s->characterKeys = CTableBlock::Copy(block, characterKeysAt, a[4], characters);
    s->characterObjectHashes = CTableBlock::Copy(block, characterHashesAt, a[5], characters);
    s->layoutCount = layouts;
    s->layoutKeys = CTableBlock::Copy(block, layoutKeysAt, a[6], layouts);
    s->layoutObjectHashes = CTableBlock::Copy(block, layoutHashesAt, a[7], layouts);
    s->objectDatabaseCount = objectDatabases.count;
    s->objectDatabases = CTableBlock::Copy(block, objectAt, objectDatabases, objectDatabases.count);
    s->sceneDatabaseCount = sceneDatabases.count;
    s->sceneDatabases = CTableBlock::Copy(block, sceneAt, sceneDatabases, sceneDatabases.count);
    s->replaceDatabaseCount = replaceDatabases.count;
    s->replaceDatabases = CTableBlock::Copy(block, replaceAt, replaceDatabases, replaceDatabases.count);
    s->characterRecords = CTableBlock::At<CObjectRecord*>(block, characterSlotsAt, characters);
    s->layoutRecords = CTableBlock::At<CObjectRecord*>(block, layoutSlotsAt, layouts);
    for (std::uint32_t i = 0; i < characters; ++i) s->characterRecords[i] = nullptr;
    for (std::uint32_t i = 0; i < layouts; ++i) s->layoutRecords[i] = nullptr;
    return FinishCreate(record, s, 0);
}

void CVantorSequenceSettingTypeInfo::Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) {
    auto* s = static_cast<CVantorSequenceSetting*>(record->instance);
    if (s == nullptr) return;
    for (std::uint32_t i = 0; i < s->characterCount; ++i) {
        if (s->characterRecords[i] != nullptr) s->characterRecords[i]->ReleaseResolved(context, system);
        s->characterRecords[i] = nullptr;
    }
    for (std::uint32_t i = 0; i < s->layoutCount; ++i) {
        if (s->layoutRecords[i] != nullptr) s->layoutRecords[i]->ReleaseResolved(context, system);
        s->layoutRecords[i] = nullptr;
    }
    s->~CVantorSequenceSetting();
    FreeBlock(system, record, s);
    record->instance = nullptr;
}

void CVantorEventSettingTypeInfo::Destroy(CTaskContext*, CQuonSystem* system, CObjectRecord* record) {
    DestroyPlain<CVantorEventSetting>(system, record);
}
void CVantorScreenLayoutSettingTypeInfo::Destroy(CTaskContext*, CQuonSystem* system, CObjectRecord* record) {
    DestroyPlain<CVantorScreenLayoutSetting>(system, record);
}
void CVantorScreenLayoutCommonSettingTypeInfo::Destroy(CTaskContext*, CQuonSystem* system, CObjectRecord* record) {
    DestroyPlain<CVantorScreenLayoutCommonSetting>(system, record);
}

CVantorEventSettingTypeInfo* GetVantorEventSettingTypeInfo() {
    static CVantorEventSettingTypeInfo s_type;
    return &s_type;
}
CVantorScreenLayoutSettingTypeInfo* GetVantorScreenLayoutSettingTypeInfo() {
    static CVantorScreenLayoutSettingTypeInfo s_type;
    return &s_type;
}
CVantorScreenLayoutCommonSettingTypeInfo* GetVantorScreenLayoutCommonSettingTypeInfo() {
    static CVantorScreenLayoutCommonSettingTypeInfo s_type;
    return &s_type;
}
CVantorSequenceSettingTypeInfo* GetVantorSequenceSettingTypeInfo() {
    static CVantorSequenceSettingTypeInfo s_type;
    return &s_type;
}

} // namespace quon
