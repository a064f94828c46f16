// Shader package files in the four layouts (see shader_package_writer.h).

#include "tools/gfx/shader_package_writer.h"

#include "tools/base/binary_writer.h"

#include <cstring>
#include <stdexcept>

namespace tools {

namespace shader_package_writer {

constexpr uint32_t kEntrySizes[6] = {48, 4, 16, 8, 40, 4};
constexpr uint32_t kStageCountWords[6] = {104, 108, 196, 200, 204, 224};
constexpr uint32_t kStageTableWords[6] = {152, 156, 208, 212, 216, 228};
constexpr uint32_t kProfileWords[6] = {52, 56, 184, 188, 192, 220};
constexpr uint32_t kStageBits[6] = {0, 1, 2, 4, 8, 16};

uint32_t Hash(const std::string& name) {
    uint32_t h = 0;
    for (char c : name) h = h * 27u + static_cast<uint32_t>(static_cast<int8_t>(c));
    return h;
}

} // namespace shader_package_writer

using namespace shader_package_writer;

uint32_t ShaderPackageHeaderSize(ShaderPackageLayout layout) {
    switch (layout) {
    case ShaderPackageLayout::V3000: return 256;
    case ShaderPackageLayout::V2000: return 232;
    case ShaderPackageLayout::V1000: return 220;
    case ShaderPackageLayout::Legacy: return 184;
    }
    return 256;
}

std::vector<uint8_t> ShaderKeyEntry(std::initializer_list<uint32_t> words, uint32_t entrySize) {
    std::vector<uint8_t> entry(entrySize, 0);
    size_t at = 0;
    for (uint32_t v : words) {
        if (at + 4 > entry.size()) break;
        std::memcpy(entry.data() + at, &v, 4);
        at += 4;
    }
    return entry;
}

std::vector<uint8_t> WriteShaderPackage(const ShaderPackageDesc& desc, ShaderPackageLayout layout) {
    const uint32_t headerSize = ShaderPackageHeaderSize(layout);
    const bool legacy = layout == ShaderPackageLayout::Legacy;
    // Stages a layout has room for: the older layouts lack compute, the oldest also the
    // hull, domain and geometry stages.
    const uint32_t stages = legacy ? 2 : layout == ShaderPackageLayout::V1000 ? 5 : 6;
    for (uint32_t s = stages; s < 6; ++s) {
        if (!desc.programs[s].empty()) throw std::invalid_argument("shader package: a stage the layout cannot hold");
    }

    BinaryWriter w;
    std::vector<uint8_t> header(256, 0);
    auto put = [&](uint32_t offset, uint32_t v) { std::memcpy(header.data() + offset, &v, 4); };
    const char* magic = legacy ? "LHSJ" : "_S2G";
    const char* version = legacy ? "7110"
                          : layout == ShaderPackageLayout::V1000 ? "1000"
                          : layout == ShaderPackageLayout::V2000 ? "2000"
                                                                 : "3000";
    std::memcpy(header.data(), magic, 4);
    std::memcpy(header.data() + 4, version, 4);
    std::memcpy(header.data() + 14, &desc.kind, 2);
    std::strncpy(reinterpret_cast<char*>(header.data() + 16), desc.name.c_str(), 31);
    std::memcpy(header.data() + 48, desc.classRevision.data(), 4);
    put(60, desc.passCount);
    std::memcpy(header.data() + 64, &desc.mask, 8);
    for (uint32_t s = 0; s < 6; ++s) {
        put(kStageCountWords[s], static_cast<uint32_t>(desc.programs[s].size()));
        uint32_t profile = desc.profiles[s];
        if (profile == 0 && !desc.programs[s].empty()) profile = (kStageBits[s] << 16) | 0x41u;
        put(kProfileWords[s], profile);
    }
    for (uint32_t k = 0; k < 6; ++k) put(72 + 4 * k, static_cast<uint32_t>(desc.keyEntries[k].size()));
    put(96, static_cast<uint32_t>(desc.techniqueBlocks.size()));
    put(100, desc.techniqueBlockSize);
    put(112, static_cast<uint32_t>(desc.features.size()));

    w.Bytes(std::span<const uint8_t>(header.data(), headerSize));  // patched at the end
    auto offset = [&]() { return static_cast<uint32_t>(w.Size()); };
    if (!desc.tableName.empty()) {
        put(116, offset());
        w.Text(desc.tableName, true);
        w.Align(4);
    }
    for (uint32_t k = 0; k < 6; ++k) {
        if (desc.keyEntries[k].empty()) continue;
        put(120 + 4 * k, offset());
        for (const auto& entry : desc.keyEntries[k]) {
            std::vector<uint8_t> padded = entry;
            padded.resize(kEntrySizes[k], 0);
            w.Bytes(padded);
        }
    }
    if (!desc.techniqueBlocks.empty()) {
        put(144, offset());
        for (const auto& block : desc.techniqueBlocks) {
            std::vector<uint8_t> padded = block;
            padded.resize(desc.techniqueBlockSize, 0);
            w.Bytes(padded);
        }
        w.Align(4);
    }
    // Binding lists first, so the variant records can name them.
    std::vector<size_t> nameFixups;      // (entry name word offset, name index)
    std::vector<std::string> names;
    std::vector<uint32_t> listOffsets;
    for (const ShaderBindingListDesc& list : desc.bindingLists) {
        listOffsets.push_back(offset());
        w.U16(static_cast<uint16_t>(list.entries.size()));
        w.U16(list.extraSlots);
        for (const ShaderBindingEntryDesc& e : list.entries) {
            w.U16(static_cast<uint16_t>(e.firstBinding));
            w.U16(static_cast<uint16_t>(e.secondBinding));
            w.U16(static_cast<uint16_t>(e.slot));
            w.U16(static_cast<uint16_t>(e.samplerSlot));
            nameFixups.push_back(w.U32(0));
            names.push_back(e.name);
        }
    }
    for (size_t i = 0; i < names.size(); ++i) {
        w.PatchU32(nameFixups[i], offset());
        w.Text(names[i], true);
    }
    w.Align(4);
    put(148, offset());
    for (const ShaderVariantDesc& v : desc.variants) {
        w.U16(static_cast<uint16_t>(v.vertex));
        w.U16(static_cast<uint16_t>(v.pixel));
        w.U32(v.bindingList < listOffsets.size() ? listOffsets[v.bindingList] : 0);
        if (legacy) continue;
        w.U16(static_cast<uint16_t>(v.hull));
        w.U16(static_cast<uint16_t>(v.domain));
        w.U16(static_cast<uint16_t>(v.geometry));
        w.U16(static_cast<uint16_t>(v.compute));
    }
    std::array<std::vector<size_t>, 6> entryAt;
    for (uint32_t s = 0; s < stages; ++s) {
        if (desc.programs[s].empty()) continue;
        put(kStageTableWords[s], offset());
        for (size_t i = 0; i < desc.programs[s].size(); ++i) {
            entryAt[s].push_back(w.U32(0));
            w.U32(static_cast<uint32_t>(desc.programs[s][i].size()));
        }
    }
    if (!desc.features.empty()) {
        const uint32_t table = offset();
        put(160, table);
        std::vector<size_t> slots;
        for (size_t i = 0; i < desc.features.size(); ++i) slots.push_back(w.U32(0));
        for (size_t i = 0; i < desc.features.size(); ++i) {
            w.PatchU32(slots[i], offset() - table);
            const ShaderFeatureDesc& f = desc.features[i];
            w.U32(Hash(f.name));
            w.U32(f.flags);
            w.U32(static_cast<uint32_t>(f.options.size()));
            for (const auto& [name, value] : f.options) {
                w.U32(Hash(name));
                w.I32(value);
            }
            w.Text(f.name, true);
            w.Align(4);
        }
    }
    w.Align(4);
    if (w.Size() <= headerSize) w.U32(0);  // the metadata is never empty
    const uint32_t metadataSize = offset();
    uint32_t code = 0;
    for (uint32_t s = 0; s < stages; ++s) {
        for (size_t i = 0; i < desc.programs[s].size(); ++i) {
            w.PatchU32(entryAt[s][i], code);
            code += static_cast<uint32_t>(desc.programs[s][i].size());
        }
    }
    for (uint32_t s = 0; s < stages; ++s) {
        for (const auto& blob : desc.programs[s]) w.Bytes(blob);
    }
    put(8, metadataSize + code);
    put(176, metadataSize);
    put(180, code);
    std::vector<uint8_t> file = w.Data();
    std::memcpy(file.data(), header.data(), headerSize);
    return file;
}

} // namespace tools
