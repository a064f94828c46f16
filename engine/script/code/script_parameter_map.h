#pragma once
// The "2D" parameter object type: a grid of byte cells laid over the world's x-z plane,
// loaded from a BinaryFile map resource, with two lists of breakpoints (X, then Z) that
// scripts and engine code search by value.
//
//   quon::RegisterMap2DObjectTypeInfo(&system);
//   CObjectRecord* map = system.CreateObject(nullptr, quon::GetMap2DObjectTypeInfo(), &values, 0);
//   while (!map->ProceedSetup(nullptr, &system)) quon::YieldThread();   // the map resource
//   std::uint8_t cell = quon::Sample2DMapCell(static_cast<quon::Map2D*>(map->instance), x, z);
//
// Until the set-up is done the cells are zero. Sampling takes the instance's spin lock, so
// it may run on any thread; the breakpoints never change after creation.

#include "engine/core/object/type_info.h"
#include "engine/script/code/script_parameter.h"

#include <atomic>
#include <cstdint>

namespace quon {

struct CResourceHeader;

inline constexpr std::uint32_t kMapFolderTypeHash = 0xDCA937CBu;   ///< TypeInfo::Object::Map
inline constexpr std::uint32_t kMap2DTypeHash = 0x13696D79u;       ///< TypeInfo::Object::Map::2D

/// The instance of a "2D" object.
struct Map2D {
    float LeftTopX = 0, LeftTopZ = 0;
    std::uint32_t CellNumX = 0, CellNumZ = 0;
    std::uint32_t CellUnitSizeX = 0, CellUnitSizeZ = 0;
    std::uint32_t XPointCount = 0;
    std::uint32_t ZPointCount = 0;
    std::uint8_t* cells = nullptr;       ///< CellNumX x CellNumZ bytes, cell (cx, cz) at cx + CellNumX * cz
    float* points = nullptr;             ///< the X breakpoints, then the Z breakpoints
    std::atomic<std::uint32_t> lock{0};  ///< guards reads and the fill of the cells
    // Set-up of the map resource.
    CResourceHeader* resource = nullptr; ///< holds one reference while the object lives
    std::uint32_t setupStep = 0;
    std::uint8_t setupError = 0;         ///< the resource does not fit the grid
};

/// "2D": the grid from CellNum, CellUnitSize and LeftTop (defaults 128 x 128 cells of 500
/// units at (0, 0)), the resource JXGL2DMapResourceHash, the breakpoints XPoints and ZPoints
/// (each list non-decreasing, else creation fails). Creation also fails for a cell count or
/// cell size of 0, which no position could be sampled against.
class C2DMapObjectTypeInfo final : public CParameterObjectTypeInfoBase {
public:
    std::uint32_t GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount, std::uint32_t first) override;
    const char** GetName(const char** out) override;
    std::uint32_t GetHash() override { return kMap2DTypeHash; }
    std::uint32_t GetParentHash(std::uint32_t index) override { return index == 0 ? kMapFolderTypeHash : 0; }
    bool Create(CTaskContext* context, CQuonSystem* system, CObjectRecord* record,
                const PropertyValueList* values) override;
    void Destroy(CTaskContext* context, CQuonSystem* system, CObjectRecord* record) override;
    /// ProceedMap2DSetup.
    bool ProceedSetup(CTaskContext* context, CQuonSystem* system, CObjectRecord* record, std::uint32_t* step,
                      std::uint8_t* failed) override;
};

C2DMapObjectTypeInfo* GetMap2DObjectTypeInfo();
bool RegisterMap2DObjectTypeInfo(CQuonSystem* system);

/// Step 0 of a 2D object's set-up: false while the map resource is not ready; then copies
/// its bytes into the cells and answers true. A resource whose size is not CellNumX x
/// CellNumZ, that is not a BinaryFile, or whose load failed sets the error flag and
/// `*failed`, so pollers stop waiting; the object then ends without an instance.
bool ProceedMap2DSetup(Map2D* map, CQuonSystem* system, std::uint8_t* failed);

/// The cell byte at world position (x, z), clamped to the grid.
std::uint8_t Sample2DMapCell(Map2D* map, float x, float z);

/// The segment of the cyclic breakpoint list points[first .. first + count - 1] over the
/// periodic range [begin, end) that holds `value`, with the fraction of the way through it
/// in `*fraction`; -1 when the map has no breakpoints, count is 0 or the window leaves the
/// breakpoint array.
std::int32_t Find2DMapPointSegment(const Map2D* map, float value, float begin, float end, std::uint32_t first,
                                   std::uint32_t count, float* fraction);

}  // namespace quon
