// Section-container files (see section_container_writer.h).

#include "tools/ai/section_container_writer.h"

#include "tools/base/binary_writer.h"

namespace tools {

uint32_t FourCCWord(const std::string& code) {
    uint32_t word = 0;
    for (size_t i = 0; i < 4 && i < code.size(); ++i) word |= uint32_t(uint8_t(code[i])) << (8 * i);
    return word;
}

SectionContainerWriter::SectionContainerWriter(const std::string& magic, const std::string& version)
    : m_magic(magic), m_version(version) {
    m_sections.emplace_back();  // the size-information section, empty until SizeInfo
}

void SectionContainerWriter::SizeInfo(const std::string& version, const std::vector<uint32_t>& values, uint32_t padding) {
    BinaryWriter w;
    w.FourCC("IZSG");
    w.FourCC(version);
    const size_t sizeAt = w.U32(0);
    w.U32(0);
    for (uint32_t v : values) w.U32(v);
    for (uint32_t i = 0; i < padding; ++i) w.U8(0);
    w.PatchU32(sizeAt, uint32_t(w.Size()));
    m_sections[0] = w.Data();
}

void SectionContainerWriter::Section(const std::string& tag, const std::string& version,
                                     std::span<const uint8_t> payload, uint32_t sizeOverride) {
    BinaryWriter w;
    w.FourCC(tag);
    w.FourCC(version);
    w.U32(sizeOverride != 0 ? sizeOverride : uint32_t(16 + payload.size()));
    w.U32(0);
    w.Bytes(payload);
    m_sections.push_back(w.Data());
}

std::vector<uint8_t> SectionContainerWriter::Bytes() const {
    BinaryWriter w;
    w.FourCC(m_magic);
    w.FourCC(m_version);
    w.U32(0);
    w.U32(m_headerSize);
    w.U32(m_sectionCount >= 0 ? uint32_t(m_sectionCount) : uint32_t(m_sections.size()));
    for (int i = 0; i < 12; ++i) w.U8(0);
    for (uint32_t i = 32; i < m_headerSize; ++i) w.U8(0);
    for (const std::vector<uint8_t>& section : m_sections) w.Bytes(section);
    return w.Data();
}

} // namespace tools
