#pragma once
// jxgl::CShaderPackage: the file behind one engine shader ("G1SFile"): the compiled programs
// of every stage for every variant, the selection-key tables that pick a variant, the
// per-pass binding lists, the technique option blocks and the material-feature records.
//
//   CShaderPackage* package = CShaderPackage::LoadAndCreatePrograms(device, stream, heap, heap);
//   int32_t p2 = package->MatchKey2(requested, &exact);
//   const SShaderVariantRecord* v = package->FindVariantRecord(0, p2, 0, 0, 0, 0, 0);
//   CVertexProgram* vs = package->GetVertexProgram(device, v->vertex);   // one more reference
//   package->Release();
//
// Files come in four layouts: magic "_S2G" with versions "1000", "2000" and "3000" (headers of
// 220, 232 and 256 bytes) and the older "LHSJ" "7110" (184 bytes, 8-byte variant records).
// Loading normalises every layout to "3000", so the image a package holds always starts
// with a 256-byte "3000" header and every table offset is an offset into that image. Every
// offset, size and count the tables use is checked against the image at load, so the
// lookups here and in the shader code never read outside it.
//
// One allocation holds the object and the image; the image follows the object directly.

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/resource_base.h"
#include "engine/gfx/shader/shader_feature.h"

#include <cstdint>

namespace jxgl {

class CGraphicsDevice;
class CShaderProgram;
class CVertexProgram;
class CPixelProgram;
class CHullProgram;
class CDomainProgram;
class CGeometryProgram;
class CComputeProgram;
class IInputStream;

/// Byte offsets of the header words of a package image ("3000" layout).
namespace shader_package_word {
inline constexpr uint32_t kMagic = 0, kVersion = 4, kFileSize = 8, kKind = 14, kInlineName = 16;
inline constexpr uint32_t kClassRevision = 48, kVertexProfile = 52, kPixelProfile = 56, kPassCount = 60;
inline constexpr uint32_t kPackageMask = 64;
inline constexpr uint32_t kKeyCount1 = 72;          ///< counts of keys 1..6 at 72..92, 4 apart
inline constexpr uint32_t kTechniqueCount = 96, kTechniqueBlockSize = 100;
inline constexpr uint32_t kVertexCount = 104, kPixelCount = 108, kFeatureCount = 112, kNameOffset = 116;
inline constexpr uint32_t kKeyTable1 = 120;         ///< tables of keys 1..6 at 120..140, 4 apart
inline constexpr uint32_t kTechniqueTable = 144, kVariantTable = 148, kVertexTable = 152, kPixelTable = 156;
inline constexpr uint32_t kFeatureTable = 160, kMetadataSize = 176, kCodeSize = 180;
inline constexpr uint32_t kHullProfile = 184, kDomainProfile = 188, kGeometryProfile = 192;
inline constexpr uint32_t kHullCount = 196, kDomainCount = 200, kGeometryCount = 204;
inline constexpr uint32_t kHullTable = 208, kDomainTable = 212, kGeometryTable = 216;
inline constexpr uint32_t kComputeProfile = 220, kComputeCount = 224, kComputeTable = 228;
inline constexpr uint32_t kReserved3000 = 232;      ///< five words, -1 in normalised older files
inline constexpr uint32_t kLastWord3000 = 252;
} // namespace shader_package_word

/// Magics and versions as little-endian words of their four characters.
inline constexpr uint32_t kShaderPackageMagic = 0x4732535Fu;        // "_S2G"
inline constexpr uint32_t kShaderPackageLegacyMagic = 0x4A53484Cu;  // "LHSJ"
inline constexpr uint32_t kShaderPackageVersion1000 = 0x30303031u;  // "1000"
inline constexpr uint32_t kShaderPackageVersion3000 = 0x30303033u;  // "3000"
inline constexpr uint32_t kShaderPackageLegacyVersion = 0x30313137u; // "7110"

/// One pass of one combination of the selection keys: the program of each stage (-1: none)
/// and the image offset of the pass's binding list.
struct SShaderVariantRecord {
    int16_t vertex;
    int16_t pixel;
    uint32_t bindingList;
    int16_t hull;
    int16_t domain;
    int16_t geometry;
    int16_t compute;
};
static_assert(sizeof(SShaderVariantRecord) == 16);

/// One entry of a pass's binding list; `name` is an image offset of NUL-terminated text.
struct SShaderBindingEntry {
    int16_t firstBinding;
    int16_t secondBinding;
    int16_t slot;
    int16_t samplerSlot;
    uint32_t name;
};
static_assert(sizeof(SShaderBindingEntry) == 12);

/// The head of a binding list; `count` entries follow it.
struct SShaderBindingList {
    uint16_t count;
    uint16_t extraSlots;  ///< named slots the pass needs beyond the entries
    const SShaderBindingEntry* Entries() const { return reinterpret_cast<const SShaderBindingEntry*>(this + 1); }
};

/// Requested keys and table entries of the selection keys 1 to 6.
struct SShaderKey1 {
    int32_t bits;
    uint32_t counts[4];
    int32_t values[6];  ///< values five to ten
    int32_t unused;
};
struct SShaderKey3 {
    int32_t flags;
    uint32_t first, second, third;
};
struct SShaderKey4 {
    int32_t flags;
    uint32_t value;
};
struct SShaderKey5 {
    static constexpr uint32_t kMaxPairs = 7;
    int32_t flags;
    uint32_t count;
    uint16_t unused;
    uint16_t code;
    int16_t pairs[kMaxPairs][2];
};
struct SShaderKey6 {
    int8_t values[3];
    uint8_t unused;
};
static_assert(sizeof(SShaderKey1) == 48 && sizeof(SShaderKey3) == 16 && sizeof(SShaderKey4) == 8);
static_assert(sizeof(SShaderKey5) == 40 && sizeof(SShaderKey6) == 4);

/// Variant records a header describes: the pass count times each key count (0 counts as 1),
/// saturated at 2^32 - 1. `header` is a "3000" header image.
uint32_t CountVariantRecords(const uint8_t* header);

class CShaderPackage final : public CResource {
public:
    static constexpr uint32_t kHeaderSize = 256;
    static constexpr uint32_t kStageCount = 6;
    /// The request word of the package's allocations.
    static constexpr uint32_t kAllocRequester = 6;

    /// Reads the header and the metadata of a package; the stream stays at the code block.
    /// Null (nothing left allocated) for a short read, a wrong magic or version, sizes that
    /// disagree, a table outside the image, the refused kind, or a failed allocation.
    static CShaderPackage* Load(IInputStream& stream, IMemoryAllocator* allocator);
    /// Load, then the code block read into a block of `codeAllocator`.
    static CShaderPackage* LoadWithCode(IInputStream& stream, IMemoryAllocator* packageAllocator,
                                        IMemoryAllocator* codeAllocator);
    /// LoadWithCode, then every program of every stage created on `device`; the code block is
    /// freed and the package holds the programs. Null when any program fails.
    static CShaderPackage* LoadAndCreatePrograms(CGraphicsDevice* device, IInputStream& stream,
                                                 IMemoryAllocator* packageAllocator,
                                                 IMemoryAllocator* codeAllocator);

    /// Program `index` of a stage with one more reference (the caller's), or null: from the
    /// program table once programs are created, else made on `device` from the code block.
    CVertexProgram* GetVertexProgram(CGraphicsDevice* device, uint32_t index);
    CPixelProgram* GetPixelProgram(CGraphicsDevice* device, uint32_t index);
    CHullProgram* GetHullProgram(CGraphicsDevice* device, uint32_t index);
    CDomainProgram* GetDomainProgram(CGraphicsDevice* device, uint32_t index);
    CGeometryProgram* GetGeometryProgram(CGraphicsDevice* device, uint32_t index);
    CComputeProgram* GetComputeProgram(CGraphicsDevice* device, uint32_t index);
    /// Frees the code block, or releases the created programs and frees the program table.
    void ReleasePrograms();
    /// The last reference is gone: ReleasePrograms, then the package frees itself.
    void OnFinalRelease() override;

    /// The "3000" image: header, metadata and (older "LHSJ" files) the rebuilt variant table.
    const uint8_t* Image() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    uint32_t ImageSize() const { return m_imageSize; }
    /// The 32-bit header word at byte `offset` (below 256).
    uint32_t Word(uint32_t offset) const;
    /// Whether the package holds its code block / its created programs.
    bool HoldsCode() const { return m_code != nullptr && m_codeAllocator != nullptr; }
    bool HoldsPrograms() const { return m_code != nullptr && m_codeAllocator == nullptr; }
    /// The shader's name: the text at the name offset, or the inline name.
    const char* Name() const;
    /// The program count of stage `stage` (vertex, pixel, hull, domain, geometry, compute).
    uint32_t ProgramCount(uint32_t stage) const;
    /// The package flag word the write-depth kinds read: the image word at byte o + 48, o
    /// being header word 192 (the geometry profile code in this layout); 0 when that word
    /// lies outside the image.
    uint32_t FlagWord() const;

    // --- selection keys and variants -----------------------------------------------------
    /// The entry of a key table chosen for `key` (-1 for an empty table); `exact` (when not
    /// null) says whether the choice is an exact match (or for keys 1, 4 and 5 a near one).
    int32_t MatchKey1(const SShaderKey1& key, bool* exact) const;
    int32_t MatchKey2(uint32_t key, bool* exact) const;
    int32_t MatchKey3(const SShaderKey3& key, bool* exact) const;
    int32_t MatchKey4(const SShaderKey4& key, bool* exact) const;
    int32_t MatchKey5(const SShaderKey5& key, bool* exact) const;
    int32_t MatchKey6(const SShaderKey6& key, bool* exact) const;
    /// Entries of the table of key `key` (1..6; 7: techniques), 0 for other keys.
    uint32_t KeyCount(uint32_t key) const;
    /// Entry `index` of the table of key `key` (1..6; 48, 4, 16, 8, 40 and 4 bytes), or null
    /// past the table.
    const uint8_t* KeyEntry(uint32_t key, uint32_t index) const;
    /// The count of key `key` (1..7) as the variant index uses it (0 counts as 1).
    uint32_t KeyDimension(uint32_t key) const;
    /// pass + P * (p7 + C7 * (p6 + C6 * (p5 + C5 * (p4 + C4 * p3)))), unsigned 32-bit.
    uint32_t ComputeInnerIndex(uint32_t p3, uint32_t p4, uint32_t p5, uint32_t p6, uint32_t p7,
                               uint32_t pass) const;
    /// The index of the variant record of those key positions and pass.
    uint32_t ComputeVariantIndex(uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4, uint32_t p5, uint32_t p6,
                                 uint32_t p7, uint32_t pass) const;
    /// The variant record of pass 0 of those positions (its further passes follow it), or
    /// null when the positions lie past the table.
    const SShaderVariantRecord* FindVariantRecord(uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4, uint32_t p5,
                                                  uint32_t p6, uint32_t p7) const;
    /// Variant records of the table.
    uint32_t VariantCount() const { return m_variantCount; }
    /// Technique option block `index` (key 7), or null past the blocks.
    const uint8_t* TechniqueBlock(uint32_t index) const;
    /// The binding list at image offset `offset` (checked at load for every variant record),
    /// or null when it does not lie in the image.
    const SShaderBindingList* BindingList(uint32_t offset) const;
    /// The text at image offset `offset` when NUL-terminated inside the image, else "".
    const char* Text(uint32_t offset) const;
    /// What the package's material features need: the bytes of their instances (each rounded
    /// up to 16) and the parameter rows they add. A record without a registered factory is
    /// skipped unless it is required, which answers false.
    bool ComputeParameterSizes(uint32_t* chainBytes, uint32_t* rows) const;
    /// Feature record `index`, or null past the records.
    const SShaderFeatureRecord* FeatureRecord(uint32_t index) const;

private:
    CShaderPackage(IMemoryAllocator* allocator, uint32_t imageSize) : m_allocator(allocator), m_imageSize(imageSize) {}
    ~CShaderPackage() override = default;

    uint8_t* MutableImage() { return reinterpret_cast<uint8_t*>(this + 1); }
    template <class Entry>
    const Entry* KeyTable(uint32_t key, uint32_t& count) const;
    CShaderProgram* StageProgram(CGraphicsDevice* device, uint32_t stage, uint32_t index);
    CShaderProgram** StageList(uint32_t stage) const;

    IMemoryAllocator* m_allocator;
    void* m_code = nullptr;                       ///< the code block or the program table
    IMemoryAllocator* m_codeAllocator = nullptr;  ///< set while the code block is held
    uint32_t m_imageSize;
    uint32_t m_variantCount = 0;
};

static_assert(sizeof(CShaderPackage) % 16 == 0, "the image follows the object at a 16-byte boundary");

} // namespace jxgl
