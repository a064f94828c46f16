#pragma once
// Writes section-container files (the framing of the AI data files): a 32-byte header, the
// size-information section "IZSG" and typed sections.
//
//   tools::SectionContainerWriter file("MN1G", "0001");
//   file.SizeInfo("0000", {4, 2, 0, 0});                // u32 values after the 16-byte head
//   file.Section("VTX0", "0000", payload);
//   std::vector<uint8_t> bytes = file.Bytes();
//
// Options make damaged files: another header size (the gap is zero-filled), another section
// count, a section whose size field says something else than its bytes.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tools {

class SectionContainerWriter {
public:
    /// `magic` and `version`: four characters each, stored first character first.
    SectionContainerWriter(const std::string& magic, const std::string& version);
    /// The size-information section: its head (version), then `values` as u32, then `padding` zero bytes.
    void SizeInfo(const std::string& version, const std::vector<uint32_t>& values, uint32_t padding = 0);
    /// A typed section with `payload` after its 16-byte head; `sizeOverride` (when not 0)
    /// is written as the size field instead of the true size.
    void Section(const std::string& tag, const std::string& version, std::span<const uint8_t> payload,
                 uint32_t sizeOverride = 0);
    /// The header size field (32 unless set; larger values add zero bytes after the header).
    void SetHeaderSize(uint32_t size) { m_headerSize = size; }
    /// The section count field (the real count unless set).
    void SetSectionCount(uint32_t count) { m_sectionCount = int64_t(count); }
    std::vector<uint8_t> Bytes() const;

private:
    std::string m_magic, m_version;
    uint32_t m_headerSize = 32;
    int64_t m_sectionCount = -1;
    std::vector<std::vector<uint8_t>> m_sections;  // the size-information section first
};

/// A four-character code as the u32 word it reads as.
uint32_t FourCCWord(const std::string& code);

} // namespace tools
