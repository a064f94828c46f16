// The "2D" parameter object type: creation from property values, the set-up step that
// fills the cells from the map resource, cell sampling and the breakpoint search.

#include "engine/script/code/script_parameter_map.h"

#include "engine/core/base/bit_lock.h"
#include "engine/core/database/data_file_types.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/object_record.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/resource/resource_entry.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace quon {

namespace {

constexpr jxgl::SAllocTag kMapTag{kObjectSystemRequester, 0, nullptr};
alignas(16) constexpr std::uint8_t kMapZeroValue[16] = {};

struct MapProperty {
    const char* name;
    std::uint32_t typeCode;
};
constexpr MapProperty kMapProperties[] = {
    {"CellNum", 0x05000002u},         {"CellUnitSize", 0x05000002u}, {"LeftTop", 0x08000002u},
    {"JXGL2DMapResourceHash", 0x05000001u}, {"XPoints", 0x08000000u}, {"ZPoints", 0x08000000u},
};

// The first `want` words of the value named after property `index`, when it has that many.
bool ReadWords(const PropertyValueList* values, std::uint32_t index, void* out, std::uint32_t want) {
    const MapProperty& p = kMapProperties[index];
    const PropertyValue* value = FindPropertyValue(values, TypePathHash(p.name), TypeCodeElementType(p.typeCode));
    if (value == nullptr || value->data == nullptr || TypeCodeCount(value->typeCode) < want) return false;
    std::memcpy(out, value->data, std::size_t{want} * 4);
    return true;
}

// {data, count} of a breakpoint list (count 0 when missing).
const float* FindPoints(const PropertyValueList* values, std::uint32_t index, std::uint32_t* count) {
    const MapProperty& p = kMapProperties[index];
    const PropertyValue* value = FindPropertyValue(values, TypePathHash(p.name), TypeCodeElementType(p.typeCode));
    *count = value != nullptr && value->data != nullptr ? TypeCodeCount(value->typeCode) : 0;
    return *count != 0 ? static_cast<const float*>(value->data) : nullptr;
}

// Every value at least its predecessor, the first compared with the lowest finite float; a
// NaN never passes.
bool NonDecreasing(const float* points, std::uint32_t count) {
    float previous = std::numeric_limits<float>::lowest();
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!(points[i] >= previous)) return false;
        previous = points[i];
    }
    return true;
}

// truncate(offset) / unit as signed integers; NaN counts as 0 and values beyond the 32-bit
// range as its ends, so the conversion is always defined.
std::int64_t CellIndex(float offset, std::uint32_t unit) {
    double t = std::isnan(offset) ? 0.0 : std::trunc(static_cast<double>(offset));
    if (t < -2147483648.0) t = -2147483648.0;
    if (t > 2147483647.0) t = 2147483647.0;
    return static_cast<std::int64_t>(t) / static_cast<std::int64_t>(unit);
}

std::uint32_t Clamp(std::int64_t v, std::uint32_t count) {
    if (v < 0) return 0;
    if (v >= count) return count - 1;
    return static_cast<std::uint32_t>(v);
}

}  // namespace

std::uint32_t C2DMapObjectTypeInfo::GetDescriptors(PropertyDescriptor* out, std::uint32_t maxCount,
                                                   std::uint32_t first) {
    std::uint32_t written = 0;
    while (written < maxCount && first + written < 6) {
        const MapProperty& p = kMapProperties[first + written];
        out[written] = {p.typeCode, TypePathHash(p.name), p.name, reinterpret_cast<std::uintptr_t>(kMapZeroValue)};
        ++written;
    }
    return written;
}

const char** C2DMapObjectTypeInfo::GetName(const char** out) {
    *out = "2D";
    return out;
}

bool C2DMapObjectTypeInfo::Create(CTaskContext* /*context*/, CQuonSystem* system, CObjectRecord* record,
                                  const PropertyValueList* values) {
    if (system == nullptr || record == nullptr) return false;
    record->instance = nullptr;
    jxgl::IMemoryAllocator* allocator = AllocatorFor(system, record);
    if (allocator == nullptr) return false;
    std::uint32_t cellNum[2] = {128, 128};
    std::uint32_t cellUnit[2] = {500, 500};
    float leftTop[2] = {0, 0};
    std::uint32_t resourceHash = 0;
    ReadWords(values, 0, cellNum, 2);
    ReadWords(values, 1, cellUnit, 2);
    ReadWords(values, 2, leftTop, 2);
    ReadWords(values, 3, &resourceHash, 1);
    if (cellNum[0] == 0 || cellNum[1] == 0 || cellUnit[0] == 0 || cellUnit[1] == 0) {
        jxgl::DebugPrintf("2D map refused: a cell count or cell size of 0\n");
        return false;
    }

    CResourceHeader* resource = resourceHash != 0 ? system->FindResourceByHash(resourceHash) : nullptr;
    if (resource != nullptr) AddResourceRef(resource, system);
    std::uint8_t* cells = nullptr;
    float* points = nullptr;
    Map2D* map = nullptr;
    const auto fail = [&] {
        if (map != nullptr) {
            map->~Map2D();
            allocator->Free(map);
        }
        if (points != nullptr) allocator->Free(points);
        if (cells != nullptr) allocator->Free(cells);
        if (resource != nullptr) ReleaseResourceRef(resource, system);
        return false;
    };

    const std::uint64_t cellBytes = std::uint64_t{cellNum[0]} * cellNum[1];
    cells = static_cast<std::uint8_t*>(allocator->AllocateAligned(cellBytes, 16, kMapTag));
    if (cells == nullptr) return fail();
    std::memset(cells, 0, cellBytes);

    std::uint32_t xCount = 0;
    std::uint32_t zCount = 0;
    const float* xPoints = FindPoints(values, 4, &xCount);
    const float* zPoints = FindPoints(values, 5, &zCount);
    if (!NonDecreasing(xPoints, xCount) || !NonDecreasing(zPoints, zCount)) {
        jxgl::DebugPrintf("2D map refused: breakpoints decrease\n");
        return fail();
    }
    if (xCount + zCount != 0) {
        points = static_cast<float*>(
            allocator->AllocateAligned((std::uint64_t{xCount} + zCount) * sizeof(float), 16, kMapTag));
        if (points == nullptr) return fail();
        if (xCount != 0) std::memcpy(points, xPoints, std::size_t{xCount} * sizeof(float));
        if (zCount != 0) std::memcpy(points + xCount, zPoints, std::size_t{zCount} * sizeof(float));
    }

    void* memory = allocator->AllocateAligned(sizeof(Map2D), 16, kMapTag);
    if (memory == nullptr) return fail();
    map = new (memory) Map2D;
    map->LeftTopX = leftTop[0];
    map->LeftTopZ = leftTop[1];
    map->CellNumX = cellNum[0];
    map->CellNumZ = cellNum[1];
    map->CellUnitSizeX = cellUnit[0];
    map->CellUnitSizeZ = cellUnit[1];
    map->XPointCount = xCount;
    map->ZPointCount = zCount;
    map->cells = cells;
    map->points = points;
    map->resource = resource;
    record->instance = map;
    // Steps 1..7 are done; step 0 waits for the map resource.
    record->state.fetch_or(0xFEu << CObjectRecord::kStepShift, std::memory_order_acq_rel);
    return true;
}

void C2DMapObjectTypeInfo::Destroy(CTaskContext* /*context*/, CQuonSystem* system, CObjectRecord* record) {
    if (record == nullptr || record->instance == nullptr) return;
    jxgl::IMemoryAllocator* allocator = AllocatorFor(system, record);
    auto* map = static_cast<Map2D*>(record->instance);
    if (map->resource != nullptr) ReleaseResourceRef(map->resource, system);
    if (allocator != nullptr) {
        if (map->cells != nullptr) allocator->Free(map->cells);
        if (map->points != nullptr) allocator->Free(map->points);
        map->~Map2D();
        allocator->Free(map);
    }
    record->instance = nullptr;
}

bool C2DMapObjectTypeInfo::ProceedSetup(CTaskContext* /*context*/, CQuonSystem* system, CObjectRecord* record,
                                        std::uint32_t* step, std::uint8_t* failed) {
    auto* map = record != nullptr ? static_cast<Map2D*>(record->instance) : nullptr;
    if (map == nullptr) {
        *failed = 1;
        return false;
    }
    if (!ProceedMap2DSetup(map, system, failed)) return false;
    *step = 8;
    return true;
}

bool ProceedMap2DSetup(Map2D* map, CQuonSystem* system, std::uint8_t* failed) {
    if (map == nullptr) return false;
    if (map->setupStep == 0) {
        if (map->resource != nullptr) {
            const void* data = GetResourceIfReady(map->resource, system);
            if (data == nullptr) {
                // Not there yet, unless the resource layer has given the load up.
                if ((system->GetResourceManager().GetFlags() & CResourceManager::kLoadFailed) == 0) return false;
                map->setupError = 1;
            } else if (map->resource->typeHash != CBinaryFileTypeInfo::kHash ||
                       static_cast<const SBinaryFileData*>(data)->size !=
                           std::uint64_t{map->CellNumX} * map->CellNumZ) {
                map->setupError = 1;
            } else {
                const auto* file = static_cast<const SBinaryFileData*>(data);
                AcquireBitLock(map->lock, 1);
                std::memcpy(map->cells, file->data, file->size);
                ReleaseBitLock(map->lock, 1);
            }
            if (map->setupError != 0) {
                jxgl::DebugPrintf("2D map resource does not fit its %ux%u grid\n", map->CellNumX, map->CellNumZ);
                if (failed != nullptr) *failed = 1;
                return false;
            }
        }
        ++map->setupStep;
    }
    return map->setupStep == 1;
}

std::uint8_t Sample2DMapCell(Map2D* map, float x, float z) {
    if (map == nullptr || map->cells == nullptr) return 0;
    const std::uint32_t cx = Clamp(CellIndex(x - map->LeftTopX, map->CellUnitSizeX), map->CellNumX);
    const std::uint32_t cz = Clamp(CellIndex(z - map->LeftTopZ, map->CellUnitSizeZ), map->CellNumZ);
    AcquireBitLock(map->lock, 1);
    const std::uint8_t cell = map->cells[cx + std::uint64_t{map->CellNumX} * cz];
    ReleaseBitLock(map->lock, 1);
    return cell;
}

std::int32_t Find2DMapPointSegment(const Map2D* map, float value, float begin, float end, std::uint32_t first,
                                   std::uint32_t count, float* fraction) {
    if (map == nullptr || map->points == nullptr || count == 0) return -1;
    const std::uint64_t total = std::uint64_t{map->XPointCount} + map->ZPointCount;
    if (std::uint64_t{first} + count > total || count > 0x7FFFFFFFu) return -1;
    const float* p = map->points + first;
    const float period = end - begin;
    const auto Fraction = [](float a, float from, float to) { return to == from ? 1.0f : (a - from) / (to - from); };
    float previous = p[count - 1] - period;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (value < p[i]) {
            if (fraction != nullptr) *fraction = Fraction(value, previous, p[i]);
            return static_cast<std::int32_t>(i);
        }
        previous = p[i];
    }
    if (fraction != nullptr) *fraction = Fraction(value, previous, p[0] + period);
    return 0;
}

C2DMapObjectTypeInfo* GetMap2DObjectTypeInfo() {
    static C2DMapObjectTypeInfo s_type;
    return &s_type;
}

bool RegisterMap2DObjectTypeInfo(CQuonSystem* system) {
    return RegisterTypeInfo(system, kMap2DTypeHash, GetMap2DObjectTypeInfo());
}

}  // namespace quon
