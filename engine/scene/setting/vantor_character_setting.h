#pragma once
// VantorCharacterSetting: one character kind. Creating it creates the character's model from
// the character object package and takes counted references on its action objects (one per
// action, each with a group id the application's veto sees); its set-up waits until the
// model and every action are set up, in place on the calling thread, or, with a scheduler
// context, through one set-up poll task per action dealt to the workers in turn. Game code
// reads the colour variations, and builds a sorted index from action id to action object
// once the actions are loaded.
//
//   auto* character = static_cast<quon::CVantorCharacterSetting*>(record->instance);
//   character->BuildActionIndex(context, system, true);         // false: duplicate ids
//   quon::CObjectRecord* slash = character->FindActionRecordById(120);
//
// An action object's instance begins with its u32 action id.

#include "engine/scene/setting/vantor_common_setting.h"

#include <atomic>
#include <cstdint>

namespace quon {

class CTaskContext;

/// TypeInfo::Object::VantorCharacterSetting.
inline constexpr std::uint32_t kVantorCharacterSettingTypeHash = 0xB5867082u;
/// The resource that holds the object entries character models are created from.
inline constexpr std::uint32_t kCharacterObjectPackageHash = 0x2082AD97u;

/// What the application's veto of one action sees and may change (hash 0: vetoed).
struct SCharacterActionRequest {
    std::uint32_t actionHash = 0;
    std::uint32_t reserved = 0;
    std::uint32_t actionIndex = 0;
    std::uint32_t groupId = 0;
};

/// The application's vetoes while a character setting is created; unset entries veto
/// nothing. Each may set the hash it is given to 0.
struct SCharacterSettingHooks {
    void (*filterCharacterModel)(CQuonSystem* system, std::uint32_t* modelHash) = nullptr;
    void (*filterCharacterAction)(CQuonSystem* system, SCharacterActionRequest* request) = nullptr;
};
/// Installs the hooks (start-up); a default value uninstalls them.
void SetCharacterSettingHooks(const SCharacterSettingHooks& hooks);

/// The instance of a character setting.
class CVantorCharacterSetting final : public IVantorSetting {
public:
    CObjectRecord* GetModelRecord() const { return modelRecord; }
    std::uint32_t GetVariationCount() const { return variationCount; }
    std::uint32_t GetMaterialsPerVariation() const { return materialsPerVariation; }
    /// The material hash of `slot` in `variation`; 0 outside the table.
    std::uint32_t GetVariationMaterialHash(std::uint32_t variation, std::uint32_t slot) const;
    /// The action object whose instance carries `actionId`; null before BuildActionIndex or
    /// when no action has that id.
    CObjectRecord* FindActionRecordById(std::uint32_t actionId) const;
    /// Builds the sorted index from action id to action (replacing one that exists); false
    /// when memory is short or, with `checkDuplicates`, when two actions share an id.
    bool BuildActionIndex(CTaskContext* context, CQuonSystem* system, bool checkDuplicates);
    /// Frees the index (when built).
    void FreeActionIndex(CTaskContext* context, CQuonSystem* system);

    std::uint32_t modelNameHash = 0;  ///< after the veto (0 when vetoed)
    std::uint32_t actionCount = 0;
    std::uint32_t materialsPerVariation = 0;
    std::uint32_t variationCount = 0;
    std::uint32_t materialHashCount = 0;
    /// Found actions at create; then the set-up counter (0 all ready, negative one failed).
    std::atomic<std::int32_t> pendingActionCount{0};
    float rate = 60.0f;
    CObjectRecord* modelRecord = nullptr;       ///< counted reference, or null
    std::uint32_t* actionHashes = nullptr;      ///< after the veto
    CObjectRecord** actionRecords = nullptr;    ///< counted references, null where not found
    const std::uint32_t* materialHashes = nullptr;
    const char** variationNames = nullptr;
    struct SActionIndex {
        std::uint32_t* indices = nullptr;
        std::uint32_t* ids = nullptr;
        std::uint32_t count = 0;
    } actionIndex;
    /// Poll tasks pushed by the set-up and those that have ended: the destroy waits until
    /// they agree, so no task writes the counter after the block is freed.
    std::uint32_t pushedTasks = 0;
    std::atomic<std::int32_t> finishedTasks{0};
};

class CVantorCharacterSettingTypeInfo final : public CSettingTypeInfo {
public:
    CVantorCharacterSettingTypeInfo();
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    /// Step 0 the model, step 1 the actions (tasks with a scheduler context, in place
    /// without), step 2 the tasks' counter.
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override;
    /// Waits for running poll tasks, frees the index, releases the actions and the model.
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;

private:
    bool PushPollTasks(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                       CVantorCharacterSetting* setting);
};

CVantorCharacterSettingTypeInfo* GetVantorCharacterSettingTypeInfo();

} // namespace quon
