#pragma once
// VantorCommonSetting: the content directory of the game. For six categories (stages,
// environments, events, characters, screen layouts, sequences) it lists the key hash game
// code names an entry by, the entry's display name, and the object database and object
// that hold the entry's own setting. Read-only after creation; one block.
//
//   auto* common = static_cast<quon::CVantorCommonSetting*>(record->instance);
//   std::uint32_t database = common->FindStageDatabaseHash(stageKey);   // 0: unknown stage
//
// Lookups search a category's keys in index order; the first equal key wins and key 0 is an
// ordinary key.

#include "engine/scene/setting/setting_type_info.h"

#include <cstdint>

namespace quon {

/// The one-operation interface every setting instance starts with.
class IVantorSetting {
public:
    virtual ~IVantorSetting() = default;
};

/// TypeInfo::Object::VantorCommonSetting.
inline constexpr std::uint32_t kVantorCommonSettingTypeHash = 0xD48C8B16u;

/// The instance of a common setting.
class CVantorCommonSetting final : public IVantorSetting {
public:
    std::uint32_t FindStageDatabaseHash(std::uint32_t key) const { return Find(stageCount, stageKeys, stageDatabaseHashes, key); }
    std::uint32_t FindStageSettingObjectHash(std::uint32_t key) const {
        return Find(stageCount, stageKeys, stageSettingObjectHashes, key);
    }
    std::uint32_t FindEnvironmentDatabaseHash(std::uint32_t key) const {
        return Find(environmentCount, environmentKeys, environmentDatabaseHashes, key);
    }
    std::uint32_t FindScreenLayoutObjectHash(std::uint32_t key) const {
        return Find(screenLayoutCount, screenLayoutKeys, screenLayoutObjectHashes, key);
    }
    std::uint32_t FindScreenLayoutSettingObjectHash(std::uint32_t key) const {
        return Find(screenLayoutCount, screenLayoutKeys, screenLayoutSettingObjectHashes, key);
    }
    std::uint32_t FindSequenceSettingObjectHash(std::uint32_t key) const {
        return Find(sequenceCount, sequenceKeys, sequenceSettingObjectHashes, key);
    }

    std::uint32_t stageCount = 0;
    std::uint32_t environmentCount = 0;
    std::uint32_t eventCount = 0;
    std::uint32_t characterCount = 0;
    std::uint32_t screenLayoutCount = 0;
    std::uint32_t sequenceCount = 0;
    const std::uint32_t* stageKeys = nullptr;
    const char** stageNames = nullptr;
    const std::uint32_t* stageDatabaseHashes = nullptr;
    const std::uint32_t* stageSettingObjectHashes = nullptr;
    const std::uint32_t* environmentKeys = nullptr;
    const char** environmentNames = nullptr;
    const std::uint32_t* environmentDatabaseHashes = nullptr;
    const std::uint32_t* eventKeys = nullptr;
    const char** eventNames = nullptr;
    const std::uint32_t* eventDatabaseHashes = nullptr;
    const std::uint32_t* eventSettingObjectHashes = nullptr;
    const std::uint32_t* characterKeys = nullptr;
    const char** characterNames = nullptr;
    const std::uint32_t* characterSettingObjectHashes = nullptr;
    const std::uint32_t* screenLayoutKeys = nullptr;
    const char** screenLayoutNames = nullptr;
    const std::uint32_t* screenLayoutObjectHashes = nullptr;
    const std::uint32_t* screenLayoutSettingObjectHashes = nullptr;
    const std::uint32_t* sequenceKeys = nullptr;
    const char** sequenceNames = nullptr;
    const std::uint32_t* sequenceSettingObjectHashes = nullptr;

private:
    static std::uint32_t Find(std::uint32_t count, const std::uint32_t* keys, const std::uint32_t* answers,
                              std::uint32_t key) {
        for (std::uint32_t i = 0; i < count; ++i) {
            if (keys[i] == key) return answers[i];
        }
        return 0;
    }
};

/// The type info of VantorCommonSetting (no set-up steps).
class CVantorCommonSettingTypeInfo final : public CSettingTypeInfo {
public:
    CVantorCommonSettingTypeInfo();
    /// Fails when a required array is absent or a key array's count differs from its
    /// category's count.
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
};

/// The one VantorCommonSetting type info (built on first use).
CVantorCommonSettingTypeInfo* GetVantorCommonSettingTypeInfo();

} // namespace quon
