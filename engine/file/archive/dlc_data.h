#pragma once
// Downloadable-content files under "./dlc_data/": the numbered entry files the archive reads
// as entries 2076..2460, and one fix-data file per content pack ("dlcfixdata_%6d.bin" after
// the pack's item number). Everything present in the folder counts as available.
//
//   CDownloadableContentManager manager;
//   manager.Refresh(&fixData);              // scan, then read each found pack's fix data
//   if (manager.HasContent(65)) ...
//
// The fix-data contents belong to the content manager's parser, installed with
// SetDlcFixDataParser; without one a readable file is accepted as it is.

#include <cstdint>

class CFileReader;

/// Archive entries served by downloadable-content files.
inline constexpr int32_t kDlcFirstEntry = 2076;
inline constexpr int32_t kDlcLastEntry = 2460;
inline constexpr int32_t kDlcEntryCount = kDlcLastEntry - kDlcFirstEntry + 1;  // 385
/// Content indices below this have a bit in the content bitmap.
inline constexpr int32_t kDlcContentIndexLimit = 416;
/// Size limits of a fix-data file: the scan takes 1..1048575 bytes, a full read 1..4194303.
inline constexpr uint64_t kDlcScanBufferSize = 1048576;
inline constexpr uint64_t kDlcFixDataBufferSize = 4194304;

/// A row of the content-pack table.
struct SDlcItemRow {
    int32_t contentIndex;
    uint32_t itemNumber;  ///< the store's identifier of the pack
};
/// The 28 rows of the content-pack table.
inline constexpr int kDlcItemRowCount = 28;
extern const SDlcItemRow kDlcItemRows[kDlcItemRowCount];

/// The content manager's parser of one fix-data file: (reader, file bytes, size, content
/// index, output record) -> accepted.
using DlcFixDataParser = bool (*)(CFileReader& reader, const uint8_t* buffer, uint64_t size, int32_t contentIndex,
                                  void* output);
/// Installs the parser (null: accept every readable file).
void SetDlcFixDataParser(DlcFixDataParser parser);

/// Marks all 385 availability bytes 255 and sets the content bit of every pack whose fix-data
/// file has 1..1048575 bytes and reads whole. `bitmap` has kDlcContentIndexLimit / 64 words.
void ScanDownloadableContent(uint8_t* availability, uint64_t* bitmap);
/// True when the content index has a readable fix-data file of 1..4194303 bytes (and, with an
/// output record, the parser accepted it). False when no row matches.
bool ReadDownloadableContentFixData(int32_t contentIndex, void* output);
/// The fix-data file name of an item number ("./dlc_data/dlcfixdata_%6d.bin").
void BuildDlcFixDataName(uint32_t itemNumber, char* out, int capacity);

/// The availability table and the content bitmap.
class CDownloadableContentManager {
public:
    /// Scans the folder, then reads the fix data of every content found into `output` (the
    /// parser's record; null: no parsing), clearing the bits of packs whose fix data is rejected.
    void Refresh(void* output = nullptr);
    /// Whether content index `index` is present.
    bool HasContent(int32_t index) const;
    /// One byte per archive entry 2076..2460; non-zero makes the entry's file eligible.
    const uint8_t* Availability() const { return m_availability; }
    uint8_t* Availability() { return m_availability; }
    uint64_t* Bitmap() { return m_bitmap; }

private:
    uint8_t m_availability[kDlcEntryCount] = {};
    uint64_t m_bitmap[kDlcContentIndexLimit / 64 + 1] = {};
};
