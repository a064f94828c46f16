#pragma once
// The generic scene objects beside "Empty" and "Coordinate": the transform-only placeables
// (GlobalEmpty, Null, Release), the colour shapes, the placeable groups (GeometryScene,
// GVDCollisionScene, UnionBox), Constraint, ProjectionMap, the octree objects, and the plain
// objects StaticConstraintUtil, VisibilitySetFlag and VisibilitySet. Each class is created
// from its type's values (scene_object_types.h): what it reads, its defaults and clamps,
// and the objects it keeps are here; what the groups, constraints and octrees then do
// belongs to their own runtimes.
//
//   CObjectRecord* record = system.CreateObject(nullptr, quon::GetSceneObjectTypeInfo(kNullTypeHash), &values, 0);
//   auto* null = static_cast<quon::CNullObject*>(static_cast<quon::IPlaceable*>(record->instance));
//
// Every kept object holds one reference and one instance user, given back once on destroy.

#include "engine/scene/object/octree_placeable.h"
#include "engine/scene/placeable/empty_object.h"

#include <atomic>
#include <cstdint>
#include <span>

namespace quon {

struct CObjectRecord;
class CQuonSystem;
class CTaskContext;
struct PropertyValue;
struct PropertyValueList;

/// A creation value list read by name: scalars copied when the whole type code matches,
/// arrays found by name and element type.
class SSceneValues {
public:
    explicit SSceneValues(const PropertyValueList* values) : m_values(values) {}
    /// Copies `name`'s value (type code `typeCode`, `size` bytes) when present.
    bool Read(const char* name, std::uint32_t typeCode, void* out, std::uint32_t size) const;
    /// `name`'s u32 array in place (empty when absent).
    std::span<const std::uint32_t> Words(const char* name) const;

private:
    const PropertyValueList* m_values;
};

/// Takes one reference and one user on the object named `nameHash` (null for 0 or none).
CObjectRecord* KeepNamedObject(CTaskContext* context, CQuonSystem* system, std::uint32_t nameHash);
/// Gives a kept object back and clears the slot (null ignored).
void ReleaseKeptObject(CObjectRecord** slot, CTaskContext* context, CQuonSystem* system);
/// Polls the set-up of every kept object once; true when all are ready.
bool PollKeptObjects(std::span<CObjectRecord* const> records, CTaskContext* context, CQuonSystem* system);

/// Reads the base trio with the normalising defaults (rotation (0, 0, -1, 0) normalised,
/// scale components at least 1.1920929e-5).
void ReadNormalisedTrio(const SSceneValues& values, float position[3], float rotation[4], float scale[3]);
/// Reads the base trio with the plain defaults (identity rotation, unit scale), unchanged.
void ReadPlainTrio(const SSceneValues& values, float position[3], float rotation[4], float scale[3]);

/// "GlobalEmpty": never attached, so its world transform is always its local one.
class CGlobalEmptyObject final : public CEmptyObject {
public:
    using CEmptyObject::CEmptyObject;
    /// Refused: a global empty follows no parent.
    bool Attach(CQuonSystem*, std::int32_t, std::uint32_t, const VectorSRT*, bool) override { return false; }
    bool Detach(CQuonSystem*, std::uint32_t, std::uint32_t) override { return false; }
    /// Adds to the local position.
    void AddWorldPosition(const Vector4& delta) override;
    /// local rotation = normalise(q ⊗ local rotation).
    void AddWorldRotation(const Quaternion& rotation) override;
    bool Flag40() override { return false; }
};

/// "Null": a scene object that also keeps a node transform (set through SetNodeSRT node 0).
class CNullObject final : public CEmptyObject {
public:
    using CEmptyObject::CEmptyObject;
    /// Adds to the local position, attached or not.
    void AddWorldPosition(const Vector4& delta) override;
    /// local rotation = normalise(q ⊗ local rotation), ignoring the attachment.
    void AddWorldRotation(const Quaternion& rotation) override;
    /// Node -1: the world transform; node 0: the node transform composed with it; others false.
    bool GetNodeSRT(std::int32_t node, PlaceableSRT* out, std::uint32_t word) override;
    /// Node 0 takes the given transform as the node transform.
    void SetNodeSRT(const PlaceableSRT* srt, std::int32_t node) override;

    float nodePosition[3] = {0.0f, 0.0f, 0.0f};
    float nodeRotation[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float nodeScale[3] = {0.0f, 0.0f, 0.0f};
};

/// "Release": its draw releases a queue of object records on the render side.
class CReleaseObject final : public CEmptyObject {
public:
    using CEmptyObject::CEmptyObject;
    /// Queues `record` (taking a reference and a user on it); false when memory is short.
    bool Enqueue(CQuonSystem* system, CObjectRecord* record);
    /// Releases every queued record in order and empties the queue.
    void Draw(IRenderJob* job, CQuonSystem* system, RenderContext* context, CObjectRecord* own, std::uint32_t a,
              std::uint32_t b, std::uint32_t c) override;
    /// Releases what is still queued and frees the queue (the destroy path).
    void ReleaseQueue(CTaskContext* context, CQuonSystem* system);

    CObjectRecord** queue = nullptr;
    std::uint32_t queueCount = 0;
    std::uint32_t queueCapacity = 0;
    std::atomic<std::int32_t> lock{0};
};

/// "ColorBox" and "ColorSphere": a solid colour shape.
class CColorShapeObject final : public CEmptyObject {
public:
    CColorShapeObject(const float position[3], const float rotation[4], const float scale[3], std::uint32_t rgba)
        : CEmptyObject(position, rotation, scale), color(rgba) {}
    std::uint32_t color = 0xFFFFFFFFu;
};

/// Kept object records of a group, in the order found.
struct SKeptRecords {
    CObjectRecord** records = nullptr;
    std::uint32_t count = 0;
};

/// "GeometryScene", "GVDCollisionScene" and "UnionBox": placeables gathered by name.
class CPlaceableGroupObject final : public CEmptyObject {
public:
    using CEmptyObject::CEmptyObject;
    SKeptRecords found;          ///< every object found (the inline array, room for max(n, 16))
    std::uint32_t named = 0;     ///< n, the number of names
    SKeptRecords effects;        ///< UnionBox: the effect placeables among them
    SKeptRecords others;         ///< UnionBox: the rest
    std::int32_t attachmentId = -1;
    std::uint32_t unionType = 0;
};

/// "Constraint".
class CConstraintObject final : public CEmptyObject {
public:
    using CEmptyObject::CEmptyObject;
    float relativePosition[3] = {};
    float relativeRotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float effectorPosition[3] = {};
    float effectorRotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float directPositionGain = -1.0f;
    float directOrientationGain = -1.0f;
    std::uint32_t packed = 0;  ///< flag | type << 2 | axis perm << 4 | local 0x80 | pin 0x100 | orientation perm << 9
    CObjectRecord* positionGain = nullptr;
    CObjectRecord* orientationGain = nullptr;
};

/// "ProjectionMap".
class CProjectionMapObject final : public CEmptyObject {
public:
    using CEmptyObject::CEmptyObject;
    float sliceIndex = -1.0f;
    float albedoScale[3] = {1.0f, 1.0f, 1.0f};
    float reflectanceScale = 1.0f;
    float glossinessScale = 1.0f;
    float transparencyScale = 1.0f;
    std::uint32_t flags = 1;
    std::uint32_t groupMask = 0xFFFFFFFDu;
    std::uint8_t drawType = 1;
    std::uint8_t alphaThreshold = 0;
    CObjectRecord* displaySet = nullptr;
};

/// One entry of an octree: the object and its type value.
struct SOctreeEntry {
    CObjectRecord* record = nullptr;
    std::uint32_t type = 0;
};

/// "Octree": the indexed placeables (the spatial index itself comes with the view gather).
/// The frame's stage step hands it the viewpoint of the view's first camera and has it run
/// the behaviour of the objects it indexes.
class COctreeObject final : public CEmptyObject, public IOctreePlaceable {
public:
    using CEmptyObject::CEmptyObject;
    /// Keeps `viewpoint` for the distance tests of the gathers.
    void UpdateViewpoint(CQuonSystem* system, const VectorSRT& viewpoint) override;
    /// Runs UpdateBehavior of every entry whose type value has bit 31 and whose object has an
    /// instance, in entry order, at `time`. Every entry counts as inside the render
    /// parameters' region (no region object is known here).
    void BehaviourWalk(CTaskContext* task, CQuonSystem* system, CObjectRecord* renderParameters, float time) override;

    SOctreeEntry* entries = nullptr;
    std::uint32_t count = 0;
    std::uint32_t capacity = 0;  ///< MaxPlaceables, at most 65533
    std::uint32_t mask = 0xFFFFFFFFu;
    float scaleBias = 1.0f;
    std::uint32_t shadowVolumeClip = 1;
    std::uint32_t effectLocalMinMax = 0;
    float boundsMin[3] = {};
    float boundsMax[3] = {};
    CObjectRecord* updatedContainer = nullptr;
    VectorSRT viewpoint;        ///< the last viewpoint handed over
    std::uint32_t walked = 0;   ///< objects the last behaviour walk updated
};

/// "OctreeUpdatedContainer": a list with room for 1024 records.
class COctreeUpdatedContainerObject final : public CEmptyObject {
public:
    using CEmptyObject::CEmptyObject;
    SKeptRecords list;
    std::uint32_t capacity = 0;
};

/// "OctreeManager": two lists with room for 512 records each.
class COctreeManagerObject final {
public:
    SKeptRecords lists[2];
    std::uint32_t capacity = 0;
};

/// "StaticConstraintUtil".
class CStaticConstraintUtilObject final {
public:
    CObjectRecord* placeable = nullptr;   ///< required
    CObjectRecord* constraint = nullptr;  ///< required
    CObjectRecord* arguments[8] = {};
    std::int32_t appendStart = -1;
    std::int32_t objectId = -1;
    std::uint32_t viewFlag = 0;
};

/// "VisibilitySetFlag".
class CVisibilitySetFlagObject final {
public:
    std::uint32_t visible = 1;
};

/// "VisibilitySet".
class CVisibilitySetObject final {
public:
    SKeptRecords flags;  ///< n entries, null where a name found nothing
    std::uint32_t autoClear = 1;
};

} // namespace quon
