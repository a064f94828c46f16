#pragma once
// Writer of shader packages ("G1SFile") in the four layouts the engine reads: "_S2G" "3000",
// "2000" and "1000", and the older "LHSJ" "7110" (8-byte variant records, no hull, domain,
// geometry or compute stages). A description lists the programs of each stage, the
// selection-key tables, technique blocks, variant records with their binding lists and
// the material-feature records.
//
//   tools::ShaderPackageDesc desc;
//   desc.name = "PB2TREE2_Leaf";
//   desc.programs[0] = {tools::SampleProgramBlob(platform::gpu::ShaderStage::Vertex)};
//   desc.programs[1] = {tools::SampleProgramBlob(platform::gpu::ShaderStage::Pixel)};
//   desc.bindingLists = {{.entries = {{1, -1, 0, 0, "gDiffuse"}}}};
//   desc.variants = {{.vertex = 0, .pixel = 0, .bindingList = 0}};
//   std::vector<uint8_t> file = tools::WriteShaderPackage(desc, tools::ShaderPackageLayout::V3000);

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

enum class ShaderPackageLayout { V3000, V2000, V1000, Legacy };

struct ShaderBindingEntryDesc {
    int16_t firstBinding = -1;
    int16_t secondBinding = -1;
    int16_t slot = 0;
    int16_t samplerSlot = 0;
    std::string name;
};

struct ShaderBindingListDesc {
    uint16_t extraSlots = 0;
    std::vector<ShaderBindingEntryDesc> entries;
};

/// One variant record; program indices -1 for none, `bindingList` an index into the lists
/// (several records may share one).
struct ShaderVariantDesc {
    int16_t vertex = -1;
    int16_t pixel = -1;
    int16_t hull = -1;
    int16_t domain = -1;
    int16_t geometry = -1;
    int16_t compute = -1;
    uint32_t bindingList = 0;
};

struct ShaderFeatureDesc {
    std::string name;
    uint32_t flags = 0;
    std::vector<std::pair<std::string, int32_t>> options;
};

struct ShaderPackageDesc {
    std::string name;              ///< inline name (at most 31 bytes) unless `tableName` is set
    std::string tableName;         ///< when not empty: written as name text and named by word 116
    uint16_t kind = 0;
    uint64_t mask = 0;
    std::array<char, 4> classRevision = {'0', '0', '0', '0'};
    /// Profile codes of vertex, pixel, hull, domain, geometry, compute; 0 takes the usual code
    /// of a stage that has programs (model byte 0x41).
    std::array<uint32_t, 6> profiles = {};
    uint32_t passCount = 1;
    /// Raw entries of the selection-key tables 1..6 (48, 4, 16, 8, 40 and 4 bytes each).
    std::array<std::vector<std::vector<uint8_t>>, 6> keyEntries;
    uint32_t techniqueBlockSize = 0;
    std::vector<std::vector<uint8_t>> techniqueBlocks;
    /// Program blobs of vertex, pixel, hull, domain, geometry and compute.
    std::array<std::vector<std::vector<uint8_t>>, 6> programs;
    std::vector<ShaderVariantDesc> variants;
    std::vector<ShaderBindingListDesc> bindingLists;
    std::vector<ShaderFeatureDesc> features;
};

/// The package file in `layout`. The variant records are written as listed (the caller
/// lists one for each pass of each key combination).
std::vector<uint8_t> WriteShaderPackage(const ShaderPackageDesc& desc, ShaderPackageLayout layout);

/// The header size of a layout (256, 232, 220, 184).
uint32_t ShaderPackageHeaderSize(ShaderPackageLayout layout);

/// A raw key entry from 32-bit words (keys 1 to 5) padded to the entry size.
std::vector<uint8_t> ShaderKeyEntry(std::initializer_list<uint32_t> words, uint32_t entrySize);

} // namespace tools
