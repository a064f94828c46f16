#pragma once
// The set-up of displaysets: the object system calls a displayset type's set-up operation
// again and again after its create, until the object is ready or has failed. Each call does
// as many steps as it can; a step that must wait returns without advancing and is entered
// again from its start on the next call (so every step waits first and acts after).
//
//   quon::SDisplaysetSetupCall call{system, context, record, &failed};
//   bool ready = quon::RunDisplaysetSetup(call, typeHash, &step);   // the type info's set-up
//
// Waiting for an object means running its set-up: not ready, return and come back; ready
// without an instance, the displayset fails. Waiting for resources means every entry of the
// record's resource list is loaded. The value of an object is the render value its instance
// holds (a shader object's program array, a textures object's texture binding).
//
// Builders of later parts (the geometry of the line, grass, destruction and effect types)
// are reached through IDisplaysetSetupBuilders; until they are installed the defaults build
// nothing and report done.

#include <cstdint>

namespace jxgl {
struct MeshGroup;
}

namespace quon {

class CQuonSystem;
class CTaskContext;
class CRenderResourceCache;
class DisplaysetInstance;
struct CObjectRecord;
struct CResourceHeader;
struct DrawItem;
struct RenderValue;

/// One call of a set-up operation.
struct SDisplaysetSetupCall {
    CQuonSystem* system = nullptr;
    CTaskContext* context = nullptr;
    CObjectRecord* record = nullptr;
    std::uint8_t* failed = nullptr;  ///< set to 1 to fail the object for good

    DisplaysetInstance* Instance() const;
    void Fail() const { *failed = 1; }
};

/// The members of an instance that the generic steps read and fill (null where the type
/// keeps none).
struct SDisplaysetSetupMembers {
    CObjectRecord* shaderObject = nullptr;
    CObjectRecord* texturesObject = nullptr;
    CObjectRecord* stepObject = nullptr;           ///< DestructionModel: what its last step waits for
    DrawItem* item = nullptr;                      ///< the item of the one-item types
    CObjectRecord* const* children = nullptr;      ///< LODModel: the child displaysets
    std::uint32_t childCount = 0;
    void** childResources = nullptr;               ///< LODModel: per child its render set (filled)
    const jxgl::MeshGroup** childGroups = nullptr; ///< LODModel: per child its first group of the first kind (filled)
    const void** tables = nullptr;                 ///< ShaderBindTables: one data slot per table (filled)
    std::uint32_t tableCount = 0;
};

/// The builders the steps of some types call.
class IDisplaysetSetupBuilders {
public:
    virtual ~IDisplaysetSetupBuilders() = default;
    /// A step of a type whose steps its own builder gives (BlendMap, Quadrangle, Triangles,
    /// LineList, CylinderPrimitive, TriangleList, TrianglesEx, StreamWaterRiver,
    /// ScreenLayoutFreeShape): true when done.
    virtual bool RunTypeStep(std::uint32_t /*typeHash*/, const SDisplaysetSetupCall&, std::uint32_t /*step*/) {
        return true;
    }
    /// GrassModel: the item list from the model and the shader bind table; false fails.
    virtual bool BuildGrassModelItems(const SDisplaysetSetupCall&, void* /*model*/, void* /*bindTable*/) { return true; }
    /// GrassModel: the instanced draw item; true when done, false to be called again.
    virtual bool BuildGrassModelDrawItem(const SDisplaysetSetupCall&) { return true; }
    /// DestructionModel: the build from the data of list positions 0..3; false fails.
    virtual bool BuildDestructionModel(const SDisplaysetSetupCall&, void* const /*data*/[4]) { return true; }
    /// DestructionModel: shader binding; true when done (it may set the failed flag).
    virtual bool BindDestructionModelShaders(const SDisplaysetSetupCall&) { return true; }
    /// FracturePattern: the build from the first entry's data; false fails.
    virtual bool BuildFracturePattern(const SDisplaysetSetupCall&, void* /*data*/) { return true; }
    /// Effect: the effect instance from its data, optional mesh data and textures value;
    /// false fails.
    virtual bool CreateEffectInstance(const SDisplaysetSetupCall&, void* /*effectData*/, void* /*meshData*/,
                                      RenderValue* /*textures*/) {
        return true;
    }
};

/// Installs the builders (null: the defaults); answers the previous ones.
IDisplaysetSetupBuilders* SetDisplaysetSetupBuilders(IDisplaysetSetupBuilders* builders);

/// The steps a type's set-up runs to (its create leaves this many marks pending); 0 for an
/// unknown type.
std::uint32_t DisplaysetSetupStepCount(std::uint32_t typeHash);
/// Runs the type's steps from `*step`; true once the last is done.
bool RunDisplaysetSetup(const SDisplaysetSetupCall& call, std::uint32_t typeHash, std::uint32_t* step);

/// Runs the object's set-up: true when `object` is null or ready with an instance; false
/// while not ready, or (with the failed flag) when ready without an instance.
bool WaitForObject(const SDisplaysetSetupCall& call, CObjectRecord* object);
/// Whether every entry of the record's resource list is loaded.
bool WaitForResources(const SDisplaysetSetupCall& call);
/// One reference (both counts) on the object named `hash`; null for 0 or no such object.
CObjectRecord* TakeObjectByHash(CQuonSystem* system, CTaskContext* context, std::uint32_t hash);
/// The render value an object's instance holds; null without an object or instance.
RenderValue* GetObjectValue(const CObjectRecord* object);
/// The renderer's value cache, null before the engine made a renderer.
CRenderResourceCache* GetDisplaysetRenderCache();
/// The loaded data of the entry at `position` of the record's resource list, or null.
void* GetRecordResourceDataAt(const SDisplaysetSetupCall& call, std::uint32_t position);

} // namespace quon
