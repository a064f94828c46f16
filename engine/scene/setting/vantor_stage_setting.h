#pragma once
// VantorStageSetting: one stage of the game. It lists the object databases to push when the
// stage is entered (each filtered by the named resource sets that push it), the default
// environments, and the name hashes of the stage's scene objects (octree, occluders, static
// terrain, landscape, path finder and navigation folders, sound database, visibility set,
// resource keeper). Its one set-up step waits for the resource keeper.
// VantorStageVisibilitySet groups object name hashes into numbered sets a stage shows or
// hides together.
//
//   auto* stage = static_cast<const quon::CVantorStageSetting*>(record->instance);
//   const std::uint32_t set = TypePathHash("Night");
//   for (std::uint32_t d = 0; d < stage->databaseCount; ++d)
//       if (stage->IsDatabasePushed(d, set) && stage->databaseHashes[d] != 0) Push(stage->databaseHashes[d]);
//
// Resource sets: set name hash 0 is the default set (mask bit 0); the i-th named set is bit
// i + 1; a name that matches no set, or a set index of 31 or more, gives mask 0 (nothing is
// pushed by it once push masks exist).

#include "engine/scene/setting/vantor_common_setting.h"

#include <cstdint>

namespace quon {

class CTaskContext;

/// Type hashes (type path hashes under TypeInfo::Object).
inline constexpr std::uint32_t kVantorStageSettingTypeHash = 0xAEE01C0Du;
inline constexpr std::uint32_t kVantorStageVisibilitySetTypeHash = 0xCE3F4A6Du;
/// The field-stage visibility table object and its three parameters.
inline constexpr std::uint32_t kFieldStageTableObjectHash = 0x7376A8BEu;
inline constexpr std::uint32_t kFieldStageCountParameter = 0x91A41AD2u;
inline constexpr std::uint32_t kFieldStageNamesParameter = 0x605F77E9u;
inline constexpr std::uint32_t kFieldStageVisibilityParameter = 0x1416EE72u;  ///< "Visibility"

/// What the stage setting calls in other subsystems: the sound database host and the
/// octree's refresh. Unset entries do nothing (a sound database load then fails).
struct SStageSettingServices {
    /// Loads (load true) or unloads the sound database `hash`; answers the operation's result.
    bool (*setSoundDatabaseLoaded)(CTaskContext* context, CQuonSystem* system, std::uint32_t hash, bool load) = nullptr;
    /// Refreshes the octree object whose instance is `octree`.
    void (*refreshOctree)(CQuonSystem* system, void* octree) = nullptr;
};
/// Installs the services (start-up, before stages load); a default value uninstalls them.
void SetStageSettingServices(const SStageSettingServices& services);

/// The instance of a stage setting.
class CVantorStageSetting final : public IVantorSetting {
public:
    /// The index of the first resource set whose name hashes to `setNameHash`, or -1.
    std::int32_t IndexOfResourceSet(std::uint32_t setNameHash) const;
    /// The push mask bit(s) a set name selects (see the file comment).
    std::uint32_t ResourceSetMask(std::uint32_t setNameHash) const;
    /// Whether the set pushes database `index`: every database below the count when no push
    /// masks exist, otherwise those whose mask shares a bit with the set's.
    bool IsDatabasePushed(std::uint32_t index, std::uint32_t setNameHash) const;
    /// How many databases the set pushes.
    std::uint32_t CountPushedDatabases(std::uint32_t setNameHash) const;
    /// Loads or unloads the stage's sound database; answers `load` when it has none.
    bool SetSoundDatabaseLoaded(CTaskContext* context, CQuonSystem* system, bool load) const;
    /// Marks every entry of the field-stage table that names this stage visible (1) or not
    /// (0); when visible, refreshes the stage's octree.
    void SetFieldStageVisible(CTaskContext* context, CQuonSystem* system, bool visible) const;

    std::uint32_t databaseCount = 0;
    std::uint32_t typeFlagCount = 0;
    std::uint32_t pushMaskCount = 0;
    std::uint32_t defaultEnvironmentCount = 0;
    std::uint32_t resourceSetCount = 0;
    std::uint32_t octreeHash = 0;
    std::uint32_t occluderUnitHash = 0;
    std::uint32_t staticTerrainHash = 0;
    std::uint32_t landscapeHash = 0;
    std::uint32_t fieldStageHash = 0;
    std::uint32_t settingDatabaseResourceHash = 0;
    std::uint32_t automatonContextHash = 0;
    std::uint32_t setModelDatabaseResourceHash = 0;
    std::uint32_t visibilitySetHash = 0;
    std::uint32_t soundDatabaseHash = 0;
    std::uint32_t pathFinderFolderHash = 0;
    std::uint32_t navigationMapFolderHash = 0;
    CObjectRecord* resourceKeeper = nullptr;  ///< counted reference, or null
    const std::uint32_t* databaseHashes = nullptr;
    const std::uint32_t* typeFlags = nullptr;
    const std::uint32_t* pushMasks = nullptr;
    const std::uint32_t* defaultEnvironmentHashes = nullptr;
    const char** resourceSetNames = nullptr;
};

/// The instance of a stage visibility set.
class CVantorStageVisibilitySet final : public IVantorSetting {
public:
    /// One slot per object (null after create); counted references other code stores here
    /// are released by the destroy.
    CObjectRecord** objectRecords = nullptr;
    const std::uint32_t* setCounts = nullptr;
    const std::uint32_t* setFirstIndices = nullptr;
    const std::uint32_t* objectHashes = nullptr;
    std::uint32_t setCount = 0;
    std::uint32_t objectCount = 0;
};

class CVantorStageSettingTypeInfo final : public CSettingTypeInfo {
public:
    CVantorStageSettingTypeInfo();
    /// Fails when the database or default environment array is absent.
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    /// Step 0 waits for the resource keeper; one without an instance fails the set-up.
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override;
    /// Releases the resource keeper, then frees the block.
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
};

class CVantorStageVisibilitySetTypeInfo final : public CSettingTypeInfo {
public:
    CVantorStageVisibilitySetTypeInfo();
    /// Fails when either array is absent; element numbers that do not add up to the object
    /// count give an empty set list.
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    /// Releases every object reference stored in the slots, then frees the block.
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
};

CVantorStageSettingTypeInfo* GetVantorStageSettingTypeInfo();
CVantorStageVisibilitySetTypeInfo* GetVantorStageVisibilitySetTypeInfo();

} // namespace quon
