#pragma once
// CShaderParameterTable: the CPU side of every value a shader program reads from its
// constant buffers. One 128-byte row per named parameter, laid out from a descriptor chain
// (parent first), holding the value (inline, or in storage attached to the row), the range
// of elements changed since the last upload, and for each of the six stages where the bound
// program keeps the parameter. Setters compare with the stored value and mark a row dirty
// only on a change; the upload turns dirty rows into device commands.
//
//   CShaderParameterTable* table = CShaderParameterTable::Create(heap, &descriptor, 256);
//   table->AttachArray(row, table->ExtraBytes(), 256);         // 16 float4 elements
//   SetShaderParameterArray(table, row, kShaderFloat4, 3, values);
//   SetShaderParameterValue(table, tint, kShaderFloat4, &tint4);
//   table->Release();
//
// A table holds at most 64 rows (one bit each in its masks); a shared table (the shader
// context's rows whose use differs per shader) has a 64-byte prefix with its active rows,
// at most 52 of them. Setters never write past the storage attached to a row.

#include "engine/core/memory/memory_allocator.h"
#include "engine/gfx/shader/params/shader_parameter_descriptor.h"

#include <cstdint>

namespace jxgl {

class CGraphicsDevice;
class CShaderProgram;
class CShaderStageBinding;
class CShaderRegisterLayout;

/// Element types of a parameter.
enum EShaderElementType : int16_t {
    kShaderNone = 0,
    kShaderFloat = 1,
    kShaderFloat2 = 2,
    kShaderFloat3 = 3,
    kShaderFloat4 = 4,
    kShaderInt = 5,
    kShaderBool = 6,
    kShaderMatrix = 7,
};

/// Bytes of one element of `type` (0 for none and for codes outside 0..7).
uint32_t ShaderElementSize(int32_t type);

/// Where a row's value lives.
enum EShaderValueSource : uint16_t {
    kValueNone = 0,
    kValueInline = 1,
    kValueArray = 2,
    kValueIndexedBlock = 3,
    kValueBlock = 4,
};

/// One parameter row (128 bytes). Per-stage fields are read through the accessors: the
/// vertex and pixel fields lie apart from those of the four other stages.
struct SShaderParameterRow {
    uint32_t locationVP[2];
    uint32_t registerBaseVP[2];
    int16_t elementType;
    uint16_t valueSource;
    uint16_t elementCount;  ///< the descriptor's array count, or the attached element count
    uint16_t dirtyFirst;
    uint16_t dirtyCount;  ///< 0: clean
    uint16_t uploadedVP[2];
    int16_t stageIndexVP[2];
    uint32_t locationHDGC[4];
    uint32_t registerBaseHDGC[4];
    uint16_t uploadedHDGC[4];
    int16_t stageIndexHDGC[4];
    uint16_t extraStagePresence;  ///< bit 1 hull, 2 domain, 4 geometry, 8 compute
    union {
        uint32_t words[4];
        float floats[4];
        struct {
            void* data;
            uint32_t size;  ///< bytes, or for an indexed block: block start minus data start
        } attached;
    } value;
    uint64_t reserved;  ///< the attached storage's bytes (cleared on detach)
    uint8_t padding[16];

    uint32_t& Location(uint32_t stage) { return stage < 2 ? locationVP[stage] : locationHDGC[stage - 2]; }
    uint32_t& RegisterBase(uint32_t stage) { return stage < 2 ? registerBaseVP[stage] : registerBaseHDGC[stage - 2]; }
    uint16_t& Uploaded(uint32_t stage) { return stage < 2 ? uploadedVP[stage] : uploadedHDGC[stage - 2]; }
    int16_t& StageIndex(uint32_t stage) { return stage < 2 ? stageIndexVP[stage] : stageIndexHDGC[stage - 2]; }
    /// Whether the row's value lives in attached storage.
    bool HasStorage() const { return valueSource >= kValueArray && value.attached.data != nullptr; }
};
static_assert(sizeof(SShaderParameterRow) == 128, "a row takes 128 bytes");

/// The 64 bytes before a shared table: the rows the bound shader's package uses.
struct SShaderSharedRows {
    static constexpr uint32_t kMaxActive = 52;
    uint64_t activeMask;
    uint32_t activeCount;
    uint8_t list[kMaxActive];  ///< the active rows in increasing order
};
static_assert(sizeof(SShaderSharedRows) == 64, "the shared prefix takes 64 bytes");

class CShaderParameterTable {
public:
    static constexpr uint32_t kStageCount = 6;
    static constexpr uint32_t kMaxRows = 64;
    static constexpr uint32_t kAllocRequester = 6;

    /// Bytes of a table of `rows` rows (112 + 128 per row).
    static constexpr uint64_t SizeFor(uint32_t rows) { return sizeof(CShaderParameterTable) + 128ull * rows; }

    /// Lays out a table at `this` over `descriptor`'s chain: header cleared, count 1, rows
    /// in chain order. False (nothing usable) when the chain has more than 64 rows.
    bool Init(const ParameterDescriptor* descriptor);
    /// A new table with `extraBytes` after its rows (storage its creator attaches), from
    /// `allocator` (null: the engine's allocator); null above 64 rows or when allocation fails.
    static CShaderParameterTable* Create(IMemoryAllocator* allocator, const ParameterDescriptor* descriptor,
                                         uint32_t extraBytes);
    /// Lays out the shared table that follows the 64-byte `prefix` (no active rows yet); null
    /// above 64 rows.
    static CShaderParameterTable* InitShared(SShaderSharedRows* prefix, const ParameterDescriptor* descriptor);
    /// The prefix of a shared table.
    SShaderSharedRows* SharedRows() { return reinterpret_cast<SShaderSharedRows*>(this) - 1; }
    /// Makes the rows of `mask` the shared table's active rows, numbering them per stage.
    /// False (nothing changed) for a row past the table or more than 52 active rows.
    bool SetActiveRows(uint64_t mask);
    /// Every row with a value becomes dirty over what the bound programs hold.
    void MarkAllDirty();

    /// Drops one reference; a table made by Create is freed at 0.
    void Release();
    void AddRef() { ++refCount; }

    SShaderParameterRow* Rows() { return reinterpret_cast<SShaderParameterRow*>(this + 1); }
    SShaderParameterRow* Row(uint32_t row) { return row < rowCount ? Rows() + row : nullptr; }
    /// The bytes after the rows of a table made by Create.
    uint8_t* ExtraBytes() { return reinterpret_cast<uint8_t*>(Rows() + rowCount); }
    /// The descriptor entry that declares `row`, or null.
    const ParameterDescriptorEntry* EntryOf(uint32_t row) const;
    /// Whether `descriptor` is one of the table's chain.
    bool ChainHolds(const ParameterDescriptor* descriptor) const;

    /// Attaches storage to a row: an array (source 2), a block (source 4), or the current
    /// slice of an indexed block (source 3: u32 slice size, u32, u32 slice index, u32, then
    /// the slices). Null data (or size 0) detaches. False when the row's entry refuses it.
    bool AttachArray(uint32_t row, void* data, uint32_t size);
    bool AttachBlock(uint32_t row, void* data, uint32_t size);
    bool AttachIndexedBlock(uint32_t row, void* block);

    // --- uploads (the rows of `mask`, normally dirty AND bound) --------------------------
    /// Records every stage's uploads of the masked rows (location form where a stage has a
    /// location, else register form where it has a register base) and cleans their ranges.
    /// The caller clears the dirty mask.
    void FlushAllStages(CGraphicsDevice* device, uint64_t mask);
    /// The same over a shared table's active rows, in list order.
    void FlushActiveAllStages(CGraphicsDevice* device, uint64_t mask);
    /// One stage, location form only; every masked row is cleaned, uploaded or not.
    void FlushVertex(CGraphicsDevice* device, uint64_t mask);
    void FlushPixel(CGraphicsDevice* device, uint64_t mask);
    void FlushActiveVertex(CGraphicsDevice* device, uint64_t mask);
    void FlushActivePixel(CGraphicsDevice* device, uint64_t mask);
    /// Cleans the masked rows' ranges and records nothing.
    void DiscardDirty(uint64_t mask);
    void DiscardActiveDirty(uint64_t mask);

    // --- attaching a stage's program (where each row lives in it) ------------------------
    /// Takes each row's location for `stage` from `binding`'s entries from `first` (null, or
    /// `first` past the entries: the stage holds no row): rows whose place changed (or all
    /// with `force`) become dirty over what the program holds; a program holding more
    /// elements than were uploaded marks only the new ones. Bound bits follow every stage.
    void AttachStageProgram(uint32_t stage, const CShaderStageBinding* binding, uint32_t first, bool force);
    /// The same over a shared table's active rows; rows not active leave the bound mask.
    void AttachStageProgramActive(uint32_t stage, const CShaderStageBinding* binding, uint32_t first, bool force);
    /// Every row of the stages `layout` covers takes its register from the layout's entries
    /// (the running `first` entry of each stage grows by one per row of the stage); rows whose
    /// register changed (or all with `force`) become dirty. The location form is switched off.
    void AttachRegisterLayout(const CShaderRegisterLayout* layout, uint32_t first[kStageCount],
                              const bool force[kStageCount]);
    /// The same over a shared table's active rows.
    void AttachRegisterLayoutActive(const CShaderRegisterLayout* layout, uint32_t first[kStageCount],
                                    const bool force[kStageCount]);
    void AttachVertexProgram(const CShaderStageBinding* b, uint32_t k, bool f) { AttachStageProgram(0, b, k, f); }
    void AttachPixelProgram(const CShaderStageBinding* b, uint32_t k, bool f) { AttachStageProgram(1, b, k, f); }
    void AttachHullProgram(const CShaderStageBinding* b, uint32_t k, bool f) { AttachStageProgram(2, b, k, f); }
    void AttachDomainProgram(const CShaderStageBinding* b, uint32_t k, bool f) { AttachStageProgram(3, b, k, f); }
    void AttachGeometryProgram(const CShaderStageBinding* b, uint32_t k, bool f) { AttachStageProgram(4, b, k, f); }
    void AttachComputeProgram(const CShaderStageBinding* b, uint32_t k, bool f) { AttachStageProgram(5, b, k, f); }

    void MarkDirty(uint32_t row) { dirtyMask |= uint64_t{1} << (row & 63); }
    bool IsDirty(uint32_t row) const { return (dirtyMask >> (row & 63) & 1u) != 0; }

    uint64_t dirtyMask;
    uint64_t boundMask;
    const CShaderProgram* programs[kStageCount];  ///< identities only
    const ParameterDescriptor* descriptor;
    IMemoryAllocator* allocator;
    int32_t refCount;
    uint32_t rowCount;
    uint32_t rowsPerStage[kStageCount];

private:
    template <class Visit>
    void ForMaskedRows(bool active, uint64_t mask, Visit&& visit);
    void AttachRow(uint32_t r, uint32_t stage, const CShaderStageBinding* binding, uint32_t first, bool force);
    bool Attach(uint32_t row, uint16_t source, void* data, uint32_t sizeWord, uint64_t bytes);
    void InitRows(const ParameterDescriptor* descriptor);
};
static_assert(sizeof(CShaderParameterTable) == 112, "the table header takes 112 bytes");

/// Stores a single value of `type` (1..7) in a row: compares first and marks the row dirty
/// only on a change (a NaN always counts as one). Other types do nothing.
void SetShaderParameterValue(CShaderParameterTable* table, uint32_t row, int32_t type, const void* value);
/// Stores a float4 inline in a row (the row becomes an inline row): nothing when the row is
/// inline and every lane compares equal (a NaN always differs), else the row's dirty bit.
void SetConstantSlotFloat4(CShaderParameterTable* table, uint32_t row, const float value[4]);
/// Writes `count` elements of `type` from element 0 and widens the row's dirty range; never
/// past the row's attached storage. Other types do nothing.
void SetShaderParameterArray(CShaderParameterTable* table, uint32_t row, int32_t type, uint32_t count,
                             const void* values);

} // namespace jxgl
