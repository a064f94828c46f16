// Shader package loading: the four layouts normalised to "3000", every table checked against
// the image, and the stage programs made from the code block.

#include "engine/gfx/shader/shader_package.h"

#include "engine/file/stream/input_stream.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/resource/program/shader_program.h"

#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace jxgl {

namespace shader_package_load {

namespace w = shader_package_word;

constexpr uint32_t kLegacyHeaderSize = 184;
constexpr uint32_t kLegacyRecordSize = 8;
constexpr uint32_t kNameMoved = 0x80000000u;

/// Header words moved by the header-size difference when an older file is normalised. The
/// entry tables of the hull, domain, geometry and compute stages move with the rest of the
/// metadata, so their offsets move too.
constexpr uint32_t kShiftedWords[] = {
    w::kFileSize, 116, 120, 124, 128, 132, 136, 140, 144, 148, 152, 156, 160, 164, 172, w::kMetadataSize,
    w::kHullTable, w::kDomainTable, w::kGeometryTable, w::kComputeTable,
};

/// Per stage (vertex, pixel, hull, domain, geometry, compute): count word and table word.
constexpr uint32_t kStageCountWords[] = {w::kVertexCount, w::kPixelCount, w::kHullCount,
                                         w::kDomainCount, w::kGeometryCount, w::kComputeCount};
constexpr uint32_t kStageTableWords[] = {w::kVertexTable, w::kPixelTable, w::kHullTable,
                                         w::kDomainTable, w::kGeometryTable, w::kComputeTable};

uint32_t ReadWord(const uint8_t* bytes, uint64_t offset) {
    uint32_t v;
    std::memcpy(&v, bytes + offset, 4);
    return v;
}
void WriteWord(uint8_t* bytes, uint64_t offset, uint32_t v) { std::memcpy(bytes + offset, &v, 4); }

/// Whether [offset, offset + count * size) lies in [0, limit) at a 4-byte boundary. A table
/// of no entries is always fine.
bool RangeFits(uint64_t offset, uint64_t count, uint64_t size, uint64_t limit) {
    if (count == 0) return true;
    if (offset % 4 != 0 || offset > limit) return false;
    return size == 0 || count <= (limit - offset) / size;
}

/// Whether the binding list at `offset` lies in the first `limit` bytes of `image`; a list
/// with entries lies past the header, so normalising its names never rewrites a header word.
bool BindingListFits(const uint8_t* image, uint64_t offset, uint64_t limit) {
    if (offset % 4 != 0 || offset > limit || limit - offset < sizeof(SShaderBindingList)) return false;
    uint16_t count;
    std::memcpy(&count, image + offset, 2);
    if (count != 0 && offset < CShaderPackage::kHeaderSize) return false;
    return RangeFits(offset + sizeof(SShaderBindingList), count, sizeof(SShaderBindingEntry), limit);
}

/// Whether the variant table (16-byte records) and every record's binding list, taken at
/// its offset plus `listShift`, lie in the image; the lists must lie in the metadata.
bool VariantTableFits(const uint8_t* image, uint64_t table, uint32_t records, uint64_t imageSize,
                      uint64_t metadataSize, uint32_t listShift) {
    if (!RangeFits(table, records, sizeof(SShaderVariantRecord), imageSize)) return false;
    for (uint32_t i = 0; i < records; ++i) {
        const uint64_t list = uint64_t{ReadWord(image, table + i * 16ull + 4)} + listShift;
        if (!BindingListFits(image, list, metadataSize)) return false;
    }
    return true;
}

/// Whether every table the header names lies in the metadata (variant table and binding
/// lists are checked before normalisation touches them).
bool TablesFit(const uint8_t* image, uint64_t metadataSize, uint64_t codeSize) {
    static constexpr uint32_t kKeyEntrySizes[6] = {48, 4, 16, 8, 40, 4};
    for (uint32_t k = 0; k < 6; ++k) {
        if (!RangeFits(ReadWord(image, w::kKeyTable1 + 4 * k), ReadWord(image, w::kKeyCount1 + 4 * k),
                       kKeyEntrySizes[k], metadataSize))
            return false;
    }
    if (!RangeFits(ReadWord(image, w::kTechniqueTable), ReadWord(image, w::kTechniqueCount),
                   ReadWord(image, w::kTechniqueBlockSize), metadataSize))
        return false;
    for (uint32_t s = 0; s < CShaderPackage::kStageCount; ++s) {
        const uint32_t table = ReadWord(image, kStageTableWords[s]);
        const uint32_t count = ReadWord(image, kStageCountWords[s]);
        if (!RangeFits(table, count, 8, metadataSize)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t offset = ReadWord(image, table + 8ull * i);
            const uint64_t size = ReadWord(image, table + 8ull * i + 4);
            if (offset > codeSize || size > codeSize - offset) return false;
        }
    }
    const uint32_t nameOffset = ReadWord(image, w::kNameOffset);
    if (nameOffset != 0 && nameOffset >= metadataSize) return false;
    const uint32_t featureTable = ReadWord(image, w::kFeatureTable);
    const uint32_t features = ReadWord(image, w::kFeatureCount);
    if (!RangeFits(featureTable, features, 4, metadataSize)) return false;
    for (uint32_t i = 0; i < features; ++i) {
        const uint64_t record = uint64_t{featureTable} + ReadWord(image, featureTable + 4ull * i);
        if (!RangeFits(record, 1, sizeof(SShaderFeatureRecord), metadataSize)) return false;
        const uint32_t options = ReadWord(image, record + 8);
        const uint64_t optionStart = record + sizeof(SShaderFeatureRecord);
        if (!RangeFits(optionStart, options, sizeof(SShaderOption), metadataSize)) return false;
        const uint64_t name = optionStart + uint64_t{options} * sizeof(SShaderOption);
        if (name >= metadataSize || std::memchr(image + name, 0, metadataSize - name) == nullptr) return false;
    }
    return true;
}

/// Normalises the variant records and their binding lists of an older layout (the table
/// is already at its final place with 16-byte records): binding-list offsets move by
/// `shift`, and every list's name offsets move once however many records share the list.
/// Lists that overlap can change each other's counts on the way: each is checked against
/// the metadata again before it is walked, and false refuses the package.
bool NormaliseVariants(uint8_t* image, uint32_t table, uint32_t records, uint32_t shift, bool clearCompute,
                       uint64_t metadataSize) {
    auto record = [&](uint32_t i) { return image + table + 16ull * i; };
    for (uint32_t i = 0; i < records; ++i) {
        uint8_t* r = record(i);
        const uint32_t list = ReadWord(r, 4) + shift;
        WriteWord(r, 4, list);
        if (clearCompute) std::memset(r + 14, 0xFF, 2);
        if (!BindingListFits(image, list, metadataSize)) return false;
        uint16_t count;
        std::memcpy(&count, image + list, 2);
        for (uint32_t e = 0; e < count; ++e) {
            const uint64_t name = list + 4 + 12ull * e + 8;
            WriteWord(image, name, ReadWord(image, name) | kNameMoved);
        }
    }
    for (uint32_t i = 0; i < records; ++i) {
        const uint32_t list = ReadWord(record(i), 4);
        if (!BindingListFits(image, list, metadataSize)) return false;
        uint16_t count;
        std::memcpy(&count, image + list, 2);
        for (uint32_t e = 0; e < count; ++e) {
            const uint64_t name = list + 4 + 12ull * e + 8;
            const uint32_t value = ReadWord(image, name);
            if ((value & kNameMoved) != 0) WriteWord(image, name, (value & ~kNameMoved) + shift);
        }
    }
    return true;
}

} // namespace shader_package_load

using namespace shader_package_load;

uint32_t CountVariantRecords(const uint8_t* header) {
    uint64_t n = ReadWord(header, w::kPassCount);
    for (uint32_t word = w::kKeyCount1; word <= w::kTechniqueCount && n != 0; word += 4) {
        const uint32_t count = ReadWord(header, word);
        n *= count == 0 ? 1 : count;
        if (n > std::numeric_limits<uint32_t>::max()) return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(n);
}

namespace shader_package_load {

/// Reads `size` bytes a header claims into `out`, growing it a step at a time, so a claim
/// past the end of the stream fails having allocated little more than the stream held.
bool ReadClaimedBytes(IInputStream& stream, uint64_t size, std::vector<uint8_t>& out) {
    constexpr uint64_t kFirstStep = 64 * 1024;
    out.clear();
    while (out.size() < size) {
        const uint64_t have = out.size();
        const uint64_t step = have < kFirstStep ? kFirstStep : have;
        const uint64_t want = size - have < step ? size - have : step;
        out.resize(have + want);
        if (stream.ReadBytes(out.data(), have, want) != want) return false;
    }
    return true;
}

} // namespace shader_package_load

CShaderPackage* CShaderPackage::Load(IInputStream& stream, IMemoryAllocator* allocator) {
    if (allocator == nullptr) return nullptr;
    uint8_t header[kHeaderSize] = {};
    if (stream.ReadBytes(header, 0, kLegacyHeaderSize) != kLegacyHeaderSize) return nullptr;
    const uint32_t magic = ReadWord(header, w::kMagic);
    const uint32_t version = ReadWord(header, w::kVersion);
    uint32_t headerSize = 0;
    const bool legacy = magic == kShaderPackageLegacyMagic && version == kShaderPackageLegacyVersion;
    if (legacy) {
        headerSize = kLegacyHeaderSize;
    } else if (magic == kShaderPackageMagic && version - kShaderPackageVersion1000 <= 2) {
        static constexpr uint32_t kHeaderSizes[3] = {220, 232, 256};
        headerSize = kHeaderSizes[version - kShaderPackageVersion1000];
        const uint32_t rest = headerSize - kLegacyHeaderSize;
        if (stream.ReadBytes(header, kLegacyHeaderSize, rest) != rest) return nullptr;
    } else {
        return nullptr;
    }
    const uint32_t shift = kHeaderSize - headerSize;
    if (shift != 0) {
        for (uint32_t word : kShiftedWords) {
            const uint32_t v = ReadWord(header, word);
            if (v != 0) WriteWord(header, word, v + shift);
        }
    }
    const uint32_t metadataSize = ReadWord(header, w::kMetadataSize);
    const uint32_t codeSize = ReadWord(header, w::kCodeSize);
    if (static_cast<int32_t>(metadataSize - kHeaderSize) <= 0) return nullptr;
    if (uint64_t{ReadWord(header, w::kFileSize)} != uint64_t{metadataSize} + codeSize) return nullptr;

    // An "LHSJ" file's 8-byte variant records are rebuilt as 16-byte records after the metadata.
    const uint32_t records = CountVariantRecords(header);
    const uint32_t fileTable = ReadWord(header, w::kVariantTable);
    uint64_t imageSize = metadataSize;
    if (legacy) {
        if (!RangeFits(fileTable, records, kLegacyRecordSize, metadataSize)) return nullptr;
        imageSize += uint64_t{records} * sizeof(SShaderVariantRecord);
    }
    if (imageSize > std::numeric_limits<uint32_t>::max() - sizeof(CShaderPackage)) return nullptr;
    // The header's size is only a claim: the metadata is read first, into a buffer that grows
    // with what the stream holds, and the package is allocated once all of it has arrived.
    std::vector<uint8_t> metadata;
    if (!ReadClaimedBytes(stream, metadataSize - kHeaderSize, metadata)) return nullptr;
    void* memory = allocator->AllocateAligned(sizeof(CShaderPackage) + imageSize, 16, SAllocTag{kAllocRequester});
    if (memory == nullptr) return nullptr;
    auto* package = new (memory) CShaderPackage(allocator, static_cast<uint32_t>(imageSize));
    uint8_t* image = package->MutableImage();
    std::memcpy(image, header, kHeaderSize);
    std::memcpy(image + kHeaderSize, metadata.data(), metadata.size());
    metadata = {};
    const auto fail = [&]() -> CShaderPackage* {
        package->~CShaderPackage();
        allocator->Free(memory);
        return nullptr;
    };

    const uint32_t table = legacy ? metadataSize : fileTable;
    if (legacy) {
        for (uint32_t i = 0; i < records; ++i) {
            uint8_t* r = image + table + 16ull * i;
            std::memcpy(r, image + fileTable + uint64_t{kLegacyRecordSize} * i, kLegacyRecordSize);
            std::memset(r + kLegacyRecordSize, 0xFF, 8);
        }
    }
    if (!VariantTableFits(image, table, records, imageSize, metadataSize, shift) ||
        !TablesFit(image, metadataSize, codeSize))
        return fail();
    if (shift != 0) {
        // Normalising rewrites words in the metadata that other tables may share: every
        // table is checked again on the result.
        if (!NormaliseVariants(image, table, records, shift, version == kShaderPackageVersion1000, metadataSize) ||
            !VariantTableFits(image, table, records, imageSize, metadataSize, 0) ||
            !TablesFit(image, metadataSize, codeSize))
            return fail();
        if (legacy) WriteWord(image, w::kVariantTable, metadataSize);
        std::memset(image + w::kReserved3000, 0xFF, 20);
        WriteWord(image, w::kMagic, kShaderPackageMagic);
        WriteWord(image, w::kVersion, kShaderPackageVersion3000);
    }
    uint16_t kind;
    std::memcpy(&kind, image + w::kKind, 2);
    uint64_t mask;
    std::memcpy(&mask, image + w::kPackageMask, 8);
    if (kind == 1 && (mask >> 35 & 1u) != 0) return fail();
    package->m_variantCount = records;
    package->m_refCount = 1;
    return package;
}

CShaderPackage* CShaderPackage::LoadWithCode(IInputStream& stream, IMemoryAllocator* packageAllocator,
                                             IMemoryAllocator* codeAllocator) {
    if (codeAllocator == nullptr) return nullptr;
    CShaderPackage* package = Load(stream, packageAllocator);
    if (package == nullptr) return nullptr;
    const uint32_t codeSize = package->Word(w::kCodeSize);
    std::vector<uint8_t> bytes;
    if (!ReadClaimedBytes(stream, codeSize, bytes)) {
        package->Release();
        return nullptr;
    }
    void* code = codeAllocator->Allocate(codeSize == 0 ? 1 : codeSize, SAllocTag{kAllocRequester});
    if (code == nullptr) {
        package->Release();
        return nullptr;
    }
    if (codeSize != 0) std::memcpy(code, bytes.data(), codeSize);
    package->m_code = code;
    package->m_codeAllocator = codeAllocator;
    return package;
}

CShaderPackage* CShaderPackage::LoadAndCreatePrograms(CGraphicsDevice* device, IInputStream& stream,
                                                      IMemoryAllocator* packageAllocator,
                                                      IMemoryAllocator* codeAllocator) {
    CShaderPackage* package = LoadWithCode(stream, packageAllocator, codeAllocator);
    if (package == nullptr) return nullptr;
    uint64_t programs = 0;
    for (uint32_t s = 0; s < kStageCount; ++s) programs += package->ProgramCount(s);
    auto** table = static_cast<CShaderProgram**>(packageAllocator->AllocateZeroed(
        (kStageCount + programs) * sizeof(CShaderProgram*), SAllocTag{kAllocRequester}));
    if (table == nullptr) {
        package->Release();
        return nullptr;
    }
    bool failed = false;
    CShaderProgram** list = table + kStageCount;
    for (uint32_t s = 0; s < kStageCount; ++s) {
        reinterpret_cast<CShaderProgram***>(table)[s] = list;
        for (uint32_t i = 0; i < package->ProgramCount(s); ++i) {
            list[i] = package->StageProgram(device, s, i);
            failed |= list[i] == nullptr;
        }
        list += package->ProgramCount(s);
    }
    package->m_codeAllocator->Free(package->m_code);
    package->m_codeAllocator = nullptr;
    package->m_code = table;
    if (failed) {
        package->Release();
        return nullptr;
    }
    return package;
}

uint32_t CShaderPackage::Word(uint32_t offset) const {
    return offset <= kHeaderSize - 4 ? ReadWord(Image(), offset) : 0;
}

uint32_t CShaderPackage::ProgramCount(uint32_t stage) const {
    return stage < kStageCount ? Word(kStageCountWords[stage]) : 0;
}

uint32_t CShaderPackage::FlagWord() const {
    const uint64_t at = uint64_t{Word(w::kGeometryProfile)} + 48;
    if (at + 4 > m_imageSize) return 0;
    uint32_t word = 0;
    std::memcpy(&word, Image() + at, 4);
    return word;
}

const char* CShaderPackage::Name() const {
    const uint32_t offset = Word(w::kNameOffset);
    if (offset != 0) return Text(offset);
    const auto* inline_ = reinterpret_cast<const char*>(Image() + w::kInlineName);
    return std::memchr(inline_, 0, 32) != nullptr ? inline_ : "";
}

const char* CShaderPackage::Text(uint32_t offset) const {
    if (offset >= m_imageSize) return "";
    const auto* text = reinterpret_cast<const char*>(Image() + offset);
    return std::memchr(text, 0, m_imageSize - offset) != nullptr ? text : "";
}

CShaderProgram** CShaderPackage::StageList(uint32_t stage) const {
    return reinterpret_cast<CShaderProgram** const*>(m_code)[stage];
}

CShaderProgram* CShaderPackage::StageProgram(CGraphicsDevice* device, uint32_t stage, uint32_t index) {
    if (stage >= kStageCount || index >= ProgramCount(stage) || m_code == nullptr) return nullptr;
    if (m_codeAllocator == nullptr) {
        CShaderProgram* program = StageList(stage)[index];
        if (program != nullptr) program->IncrementRefCount();
        return program;
    }
    if (device == nullptr) return nullptr;
    const uint32_t entry = Word(kStageTableWords[stage]) + 8 * index;
    const uint8_t* code = static_cast<const uint8_t*>(m_code) + ReadWord(Image(), entry);
    const uint32_t size = ReadWord(Image(), entry + 4);
    switch (stage) {
    case 0: return device->CreateVertexShader(code, size);
    case 1: return device->CreatePixelShader(code, size);
    case 2: return device->CreateHullShader(code, size);
    case 3: return device->CreateDomainShader(code, size);
    case 4: return device->CreateGeometryShader(code, size);
    default: return device->CreateComputeShader(code, size);
    }
}

CVertexProgram* CShaderPackage::GetVertexProgram(CGraphicsDevice* device, uint32_t index) {
    return static_cast<CVertexProgram*>(StageProgram(device, 0, index));
}
CPixelProgram* CShaderPackage::GetPixelProgram(CGraphicsDevice* device, uint32_t index) {
    return static_cast<CPixelProgram*>(StageProgram(device, 1, index));
}
CHullProgram* CShaderPackage::GetHullProgram(CGraphicsDevice* device, uint32_t index) {
    return static_cast<CHullProgram*>(StageProgram(device, 2, index));
}
CDomainProgram* CShaderPackage::GetDomainProgram(CGraphicsDevice* device, uint32_t index) {
    return static_cast<CDomainProgram*>(StageProgram(device, 3, index));
}
CGeometryProgram* CShaderPackage::GetGeometryProgram(CGraphicsDevice* device, uint32_t index) {
    return static_cast<CGeometryProgram*>(StageProgram(device, 4, index));
}
CComputeProgram* CShaderPackage::GetComputeProgram(CGraphicsDevice* device, uint32_t index) {
    return static_cast<CComputeProgram*>(StageProgram(device, 5, index));
}

void CShaderPackage::ReleasePrograms() {
    if (m_code == nullptr) return;
    if (m_codeAllocator != nullptr) {
        m_codeAllocator->Free(m_code);
        m_codeAllocator = nullptr;
    } else {
        for (uint32_t s = 0; s < kStageCount; ++s) {
            CShaderProgram** list = StageList(s);
            for (uint32_t i = 0; i < ProgramCount(s); ++i) {
                if (list[i] != nullptr) list[i]->Release();
                list[i] = nullptr;
            }
        }
        m_allocator->Free(m_code);
    }
    m_code = nullptr;
}

void CShaderPackage::OnFinalRelease() {
    ReleasePrograms();
    IMemoryAllocator* allocator = m_allocator;
    this->~CShaderPackage();
    allocator->Free(this);
}

const uint8_t* CShaderPackage::TechniqueBlock(uint32_t index) const {
    if (index >= Word(w::kTechniqueCount)) return nullptr;
    return Image() + Word(w::kTechniqueTable) + uint64_t{index} * Word(w::kTechniqueBlockSize);
}

const SShaderBindingList* CShaderPackage::BindingList(uint32_t offset) const {
    if (!BindingListFits(Image(), offset, m_imageSize)) return nullptr;
    return reinterpret_cast<const SShaderBindingList*>(Image() + offset);
}

const SShaderFeatureRecord* CShaderPackage::FeatureRecord(uint32_t index) const {
    if (index >= Word(w::kFeatureCount)) return nullptr;
    const uint32_t table = Word(w::kFeatureTable);
    return reinterpret_cast<const SShaderFeatureRecord*>(Image() + table + ReadWord(Image(), table + 4ull * index));
}

} // namespace jxgl
