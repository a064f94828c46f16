#pragma once
// Four settings that are plain tables read by game code: the event setting (databases,
// default stages and trigger of one scripted event), the screen-layout setting (layout
// object and external textures of one layout), the common screen-layout setting (shared
// textures, off-screen rendering parameters, fonts, texture packs and texture composition
// databases by key) and the sequence setting (manager, play command, stages, environments,
// characters, layouts and databases of one scene sequence). None has set-up steps; each is
// one block whose arrays follow its header. Indexed getters answer 0 past their count.
//
//   auto* sequence = static_cast<const quon::CVantorSequenceSetting*>(record->instance);
//   for (std::uint32_t i = 0; i < sequence->GetObjectDatabaseCount(); ++i) Load(sequence->GetObjectDatabaseHash(i));

#include "engine/scene/setting/vantor_common_setting.h"

#include <cstdint>

namespace quon {

/// Type hashes (type path hashes under TypeInfo::Object).
inline constexpr std::uint32_t kVantorEventSettingTypeHash = 0xF6311D31u;
inline constexpr std::uint32_t kVantorScreenLayoutSettingTypeHash = 0xE994F861u;
inline constexpr std::uint32_t kVantorScreenLayoutCommonSettingTypeHash = 0x6999BCECu;
inline constexpr std::uint32_t kVantorSequenceSettingTypeHash = 0xF9F5DE6Cu;

/// The instance of an event setting (game code reads the fields).
class CVantorEventSetting final : public IVantorSetting {
public:
    std::uint32_t databaseCount = 0;
    std::uint32_t defaultEnvironmentKey = 0;
    std::uint32_t defaultStageCount = 0;
    std::uint32_t triggerObjectHash = 0;  ///< "TriggerObjectName" when not 0, else "TriggerObjectNameHash"
    const std::uint32_t* databaseHashes = nullptr;
    const std::uint32_t* defaultStageKeys = nullptr;
};

/// The instance of a screen-layout setting.
class CVantorScreenLayoutSetting final : public IVantorSetting {
public:
    std::uint32_t GetExternalTextureHash(std::uint32_t index) const {
        return index < externalTextureCount ? externalTextureHashes[index] : 0;
    }
    std::uint32_t screenLayoutObjectHash = 0;
    const std::uint32_t* externalTextureHashes = nullptr;
    std::uint32_t externalTextureCount = 0;
};

/// A key group of the common screen-layout setting: keys and object hashes, `count` each.
struct SScreenLayoutKeyGroup {
    const std::uint32_t* keys = nullptr;
    const std::uint32_t* objectHashes = nullptr;
    std::uint32_t count = 0;  ///< the object hash array's count; missing keys read 0
};

/// The instance of the common screen-layout setting.
class CVantorScreenLayoutCommonSetting final : public IVantorSetting {
public:
    /// The object hash of the first off-screen rendering parameter key equal to `key`, or 0.
    std::uint32_t FindOffscreenRenderingParamsHash(std::uint32_t key) const;

    std::uint32_t commonTexturesObjectHash = 0;
    SScreenLayoutKeyGroup offscreenRenderingParams;
    SScreenLayoutKeyGroup fontParameters;
    SScreenLayoutKeyGroup texturePacks;
    SScreenLayoutKeyGroup textureCompositionDatabases;
};

/// The instance of a sequence setting.
class CVantorSequenceSetting final : public IVantorSetting {
public:
    std::uint32_t GetSequenceManagerHash() const { return sequenceManagerHash; }
    std::uint32_t GetPlayCommandHash() const { return playCommandHash; }
    std::uint32_t GetDefaultStageKey(std::uint32_t i) const { return At(defaultStageKeys, defaultStageCount, i); }
    std::uint32_t GetDefaultEnvironmentKey(std::uint32_t i) const {
        return At(defaultEnvironmentKeys, defaultEnvironmentCount, i);
    }
    std::uint32_t GetCharacterCount() const { return characterCount; }
    std::uint32_t GetCharacterKey(std::uint32_t i) const { return At(characterKeys, characterCount, i); }
    std::uint32_t GetCharacterObjectHash(std::uint32_t i) const { return At(characterObjectHashes, characterCount, i); }
    std::uint32_t GetObjectDatabaseCount() const { return objectDatabaseCount; }
    std::uint32_t GetObjectDatabaseHash(std::uint32_t i) const { return At(objectDatabases, objectDatabaseCount, i); }
    std::uint32_t GetSceneDatabaseCount() const { return sceneDatabaseCount; }
    std::uint32_t GetSceneDatabaseHash(std::uint32_t i) const { return At(sceneDatabases, sceneDatabaseCount, i); }
    std::uint32_t GetReplaceSceneDatabaseCount() const { return replaceDatabaseCount; }
    std::uint32_t GetReplaceSceneDatabaseHash(std::uint32_t i) const {
        return At(replaceDatabases, replaceDatabaseCount, i);
    }

    std::uint32_t sequenceManagerHash = 0;
    std::uint32_t playCommandHash = 0;
    std::uint32_t defaultStageCount = 0;
    const std::uint32_t* defaultStageKeys = nullptr;
    std::uint32_t defaultEnvironmentCount = 0;
    const std::uint32_t* defaultEnvironmentKeys = nullptr;
    std::uint32_t characterCount = 0;
    const std::uint32_t* characterKeys = nullptr;
    const std::uint32_t* characterObjectHashes = nullptr;
    std::uint32_t layoutCount = 0;
    const std::uint32_t* layoutKeys = nullptr;
    const std::uint32_t* layoutObjectHashes = nullptr;
    std::uint32_t objectDatabaseCount = 0;
    const std::uint32_t* objectDatabases = nullptr;
    std::uint32_t sceneDatabaseCount = 0;
    const std::uint32_t* sceneDatabases = nullptr;
    std::uint32_t replaceDatabaseCount = 0;
    const std::uint32_t* replaceDatabases = nullptr;
    /// Counted references game code stores for the characters and layouts (none at create);
    /// the destroy releases them.
    CObjectRecord** characterRecords = nullptr;
    CObjectRecord** layoutRecords = nullptr;

private:
    static std::uint32_t At(const std::uint32_t* table, std::uint32_t count, std::uint32_t i) {
        return i < count ? table[i] : 0;
    }
};

/// The four type infos.
class CVantorEventSettingTypeInfo final : public CSettingTypeInfo {
public:
    CVantorEventSettingTypeInfo();
    /// Fails when either array is absent.
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
};
class CVantorScreenLayoutSettingTypeInfo final : public CSettingTypeInfo {
public:
    CVantorScreenLayoutSettingTypeInfo();
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
};
class CVantorScreenLayoutCommonSettingTypeInfo final : public CSettingTypeInfo {
public:
    CVantorScreenLayoutCommonSettingTypeInfo();
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
};
class CVantorSequenceSettingTypeInfo final : public CSettingTypeInfo {
public:
    CVantorSequenceSettingTypeInfo();
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    /// Releases the character and layout records game code stored, then frees the block.
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
};

CVantorEventSettingTypeInfo* GetVantorEventSettingTypeInfo();
CVantorScreenLayoutSettingTypeInfo* GetVantorScreenLayoutSettingTypeInfo();
CVantorScreenLayoutCommonSettingTypeInfo* GetVantorScreenLayoutCommonSettingTypeInfo();
CVantorSequenceSettingTypeInfo* GetVantorSequenceSettingTypeInfo();

} // namespace quon
