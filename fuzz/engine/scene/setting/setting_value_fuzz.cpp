// Creates setting objects from arbitrary value lists. The input is a type choice followed by
// value records {property index, element type, count, bytes}; every value's data is a buffer
// of exactly its size. A refused creation leaves the heap as it was; an accepted one answers
// every name and lookup from inside its block and gives the block back on release.

#include "engine/core/object/object_record.h"
#include "engine/core/object/type_path_hash.h"
#include "engine/scene/setting/setting_type_info.h"
#include "engine/scene/setting/vantor_character_setting.h"
#include "engine/scene/setting/vantor_common_setting.h"
#include "engine/scene/setting/vantor_event_settings.h"
#include "engine/scene/setting/vantor_stage_setting.h"
#include "fuzz/engine/core/fuzz_heap.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace setting_value_fuzz {

using fuzz_heap::Check;

quon::CQuonSystem& System() {
    static std::unique_ptr<quon::CQuonSystem> system = fuzz_heap::MakeSystem();
    return *system;
}

// The setting types the input chooses from.
quon::CSettingTypeInfo* TypeOf(std::uint8_t choice) {
    quon::CSettingTypeInfo* types[] = {quon::GetVantorCommonSettingTypeInfo(), quon::GetVantorEventSettingTypeInfo(),
                                       quon::GetVantorScreenLayoutSettingTypeInfo(),
                                       quon::GetVantorScreenLayoutCommonSettingTypeInfo(),
                                       quon::GetVantorSequenceSettingTypeInfo(), quon::GetVantorStageSettingTypeInfo(),
                                       quon::GetVantorStageVisibilitySetTypeInfo(),
                                       quon::GetVantorCharacterSettingTypeInfo()};
    return types[choice % (sizeof(types) / sizeof(types[0]))];
}

// What the walks summed, stored so that their reads are not optimised away.
volatile std::uint32_t g_walkSum = 0;

void Keep(std::uint32_t sum) { g_walkSum = sum; }

// Reads every answer of a common setting (names to their ends, every table entry).
void Walk(const quon::CVantorCommonSetting& s) {
    std::uint32_t sum = 0;
    const struct {
        std::uint32_t count;
        const char* const* names;
        const std::uint32_t* tables[3];
    } categories[] = {
        {s.stageCount, s.stageNames, {s.stageKeys, s.stageDatabaseHashes, s.stageSettingObjectHashes}},
        {s.environmentCount, s.environmentNames, {s.environmentKeys, s.environmentDatabaseHashes, nullptr}},
        {s.eventCount, s.eventNames, {s.eventKeys, s.eventDatabaseHashes, s.eventSettingObjectHashes}},
        {s.characterCount, s.characterNames, {s.characterKeys, s.characterSettingObjectHashes, nullptr}},
        {s.screenLayoutCount, s.screenLayoutNames,
         {s.screenLayoutKeys, s.screenLayoutObjectHashes, s.screenLayoutSettingObjectHashes}},
        {s.sequenceCount, s.sequenceNames, {s.sequenceKeys, s.sequenceSettingObjectHashes, nullptr}},
    };
    for (const auto& category : categories) {
        for (std::uint32_t i = 0; i < category.count; ++i) {
            sum += static_cast<std::uint32_t>(std::strlen(category.names[i]));
            for (const std::uint32_t* table : category.tables) {
                if (table != nullptr) sum += table[i];
            }
        }
    }
    for (std::uint32_t key : {0u, 1u, 7u}) {
        sum += s.FindStageDatabaseHash(key) + s.FindStageSettingObjectHash(key) + s.FindEnvironmentDatabaseHash(key) +
               s.FindScreenLayoutObjectHash(key) + s.FindScreenLayoutSettingObjectHash(key) +
               s.FindSequenceSettingObjectHash(key);
    }
    Keep(sum);
}

// Reads every entry of a sequence setting through its getters (one past each count too).
void Walk(const quon::CVantorSequenceSetting& s) {
    std::uint32_t sum = s.GetSequenceManagerHash() + s.GetPlayCommandHash();
    for (std::uint32_t i = 0; i <= s.defaultStageCount; ++i) sum += s.GetDefaultStageKey(i);
    for (std::uint32_t i = 0; i <= s.defaultEnvironmentCount; ++i) sum += s.GetDefaultEnvironmentKey(i);
    for (std::uint32_t i = 0; i <= s.characterCount; ++i) sum += s.GetCharacterKey(i) + s.GetCharacterObjectHash(i);
    for (std::uint32_t i = 0; i < s.layoutCount; ++i) sum += s.layoutKeys[i] + s.layoutObjectHashes[i];
    for (std::uint32_t i = 0; i <= s.objectDatabaseCount; ++i) sum += s.GetObjectDatabaseHash(i);
    for (std::uint32_t i = 0; i <= s.sceneDatabaseCount; ++i) sum += s.GetSceneDatabaseHash(i);
    for (std::uint32_t i = 0; i <= s.replaceDatabaseCount; ++i) sum += s.GetReplaceSceneDatabaseHash(i);
    Keep(sum);
}

// Reads every key and object hash of the four groups.
void Walk(const quon::CVantorScreenLayoutCommonSetting& s) {
    std::uint32_t sum = s.FindOffscreenRenderingParamsHash(0);
    for (const quon::SScreenLayoutKeyGroup* group : {&s.offscreenRenderingParams, &s.fontParameters, &s.texturePacks,
                                                     &s.textureCompositionDatabases}) {
        for (std::uint32_t i = 0; i < group->count; ++i) sum += group->keys[i] + group->objectHashes[i];
    }
    Keep(sum);
}

// Reads every table and name of a stage setting and asks each resource set what it pushes.
void Walk(const quon::CVantorStageSetting& s) {
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < s.databaseCount; ++i) sum += s.databaseHashes[i];
    for (std::uint32_t i = 0; i < s.typeFlagCount; ++i) sum += s.typeFlags[i];
    for (std::uint32_t i = 0; i < s.pushMaskCount; ++i) sum += s.pushMasks[i];
    for (std::uint32_t i = 0; i < s.defaultEnvironmentCount; ++i) sum += s.defaultEnvironmentHashes[i];
    for (std::uint32_t i = 0; i < s.resourceSetCount; ++i) {
        sum += static_cast<std::uint32_t>(std::strlen(s.resourceSetNames[i]));
        const std::uint32_t set = quon::TypePathHash(s.resourceSetNames[i]);
        sum += s.CountPushedDatabases(set);
        for (std::uint32_t d = 0; d <= s.databaseCount; ++d) sum += s.IsDatabasePushed(d, set) ? 1 : 0;
    }
    Keep(sum + s.CountPushedDatabases(0));
}

// Every set of a visibility set lies inside its object list.
void Walk(const quon::CVantorStageVisibilitySet& s) {
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < s.setCount; ++i) {
        Check(std::uint64_t{s.setFirstIndices[i]} + s.setCounts[i] <= s.objectCount);
        for (std::uint32_t o = 0; o < s.setCounts[i]; ++o) sum += s.objectHashes[s.setFirstIndices[i] + o];
    }
    for (std::uint32_t i = 0; i < s.objectCount; ++i) Check(s.objectRecords[i] == nullptr);
    Keep(sum);
}

// Reads every material hash and variation name of a character setting, and builds its index.
void Walk(quon::CVantorCharacterSetting& s, quon::CQuonSystem& system) {
    std::uint32_t sum = 0;
    for (std::uint32_t v = 0; v <= s.GetVariationCount() && v < 4096; ++v) {
        for (std::uint32_t m = 0; m <= s.GetMaterialsPerVariation() && m < 4096; ++m) sum += s.GetVariationMaterialHash(v, m);
        if (v < s.GetVariationCount()) sum += static_cast<std::uint32_t>(std::strlen(s.variationNames[v]));
    }
    for (std::uint32_t i = 0; i < s.actionCount; ++i) sum += s.actionHashes[i];
    Check(s.BuildActionIndex(nullptr, &system, true));
    Check(s.FindActionRecordById(0) == nullptr);
    Keep(sum);
}

} // namespace setting_value_fuzz

// A directory with every category, and one with short name arrays.
extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds) {
    auto words = [](std::vector<std::uint8_t>& out, std::uint8_t property, std::vector<std::uint32_t> values) {
        out.insert(out.end(), {property, 5, static_cast<std::uint8_t>(values.size())});
        for (std::uint32_t v : values) {
            for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
        }
    };
    auto names = [](std::vector<std::uint8_t>& out, std::uint8_t property, const char* texts, std::uint8_t bytes) {
        out.insert(out.end(), {property, 1, bytes});
        out.insert(out.end(), texts, texts + bytes);
    };
    std::vector<std::uint8_t> seed = {0};
    words(seed, 0, {7, 8});
    words(seed, 2, {0x10, 0x20});
    names(seed, 3, "a\0b\0", 4);
    for (std::uint8_t p : {4, 5, 7, 9, 11, 12, 14, 15, 16, 17, 18}) words(seed, p, {static_cast<std::uint32_t>(p)});
    for (std::uint8_t p : {6, 10, 13, 19, 20}) names(seed, p, "x\0", 2);
    seeds->push_back(seed);
    seed[seed.size() - 1] = 'y';  // the last name array without its NUL
    seeds->push_back(seed);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace setting_value_fuzz;
    if (size == 0) return 0;
    jxgl::CMemoryAllocator& heap = fuzz_heap::Heap();
    quon::CQuonSystem& system = System();
    quon::CSettingTypeInfo* type = TypeOf(data[0]);
    const auto properties = type->Properties();

    std::deque<std::vector<std::uint8_t>> buffers;
    std::vector<quon::PropertyValue> values;
    std::size_t at = 1;
    while (at + 3 <= size && values.size() < 64) {
        const quon::SSettingProperty& property = properties[data[at] % properties.size()];
        const std::uint32_t elementType = data[at + 1] % 14;
        std::uint32_t count = data[at + 2];
        at += 3;
        const std::uint32_t elementSize = quon::GetPropertyElementSize(quon::MakeTypeCode(elementType, 1));
        const std::size_t available = (size - at) / (elementSize == 0 ? 1 : elementSize);
        if (count > available) count = static_cast<std::uint32_t>(available);
        buffers.emplace_back(data + at, data + at + std::size_t{count} * elementSize);
        at += std::size_t{count} * elementSize;
        values.push_back({quon::MakeTypeCode(elementType, count), quon::TypePathHash(property.name), property.name, 1,
                          buffers.back().data()});
    }
    const quon::PropertyValueList list{static_cast<std::uint32_t>(values.size()), values.data()};

    const std::uint64_t before = heap.GetUsedSize();
    quon::CObjectRecord* record = system.CreateObject(nullptr, type, &list, 0);
    if (record == nullptr) {
        Check(heap.GetUsedSize() == before);
        return 0;
    }
    Check(record->instance != nullptr);
    if (type == quon::GetVantorCommonSettingTypeInfo()) Walk(*static_cast<const quon::CVantorCommonSetting*>(record->instance));
    if (type == quon::GetVantorSequenceSettingTypeInfo()) Walk(*static_cast<const quon::CVantorSequenceSetting*>(record->instance));
    if (type == quon::GetVantorScreenLayoutCommonSettingTypeInfo()) {
        Walk(*static_cast<const quon::CVantorScreenLayoutCommonSetting*>(record->instance));
    }
    if (type == quon::GetVantorStageSettingTypeInfo()) Walk(*static_cast<const quon::CVantorStageSetting*>(record->instance));
    if (type == quon::GetVantorStageVisibilitySetTypeInfo()) {
        Walk(*static_cast<const quon::CVantorStageVisibilitySet*>(record->instance));
    }
    if (type == quon::GetVantorCharacterSettingTypeInfo()) {
        Walk(*static_cast<quon::CVantorCharacterSetting*>(record->instance), system);
    }
    record->Release(nullptr, &system);
    Check(heap.GetUsedSize() == before);
    return 0;
}
