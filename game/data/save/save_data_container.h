#pragma once
// CSaveDataContainer: the 17 save blocks and the save image, one buffer that holds a 32-bit
// format version followed by the sections of categories 4, 1, 2 and 3 of every block (in
// block-id order, each record in its stored field order, no padding). The image is written
// at version 39 and read at any version 0..39 (later versions with 39's layout); nothing
// here touches a file: the save storage encrypts and writes the buffer.
//
//   CreateSaveDataContainer();
//   CSaveDataContainer* saves = SaveDataContainer();
//   saves->StampSaveHeader(true);
//   saves->CommitCategory(4);
//   saves->Serialize(kSaveRequestSave);            // image -> GetImage(), GetSerializedSize() bytes
//   saves->SetImageSize(bytesLoaded);              // after the storage filled the buffer
//   saves->Serialize(kSaveRequestLoad);            // image -> every category, then the live records
//   DestroySaveDataContainer();
//
// Reading checks the image against the bytes it was given before it trusts anything: an image
// too short for its version is refused, and the categories are read into scratch records and
// taken over only when every block has read, so a refused image changes nothing.

#include "game/data/save/save_block_table.h"

#include <cstdint>

/// Request kinds of the save manager: 0 and 2 write the image, 1, 3 and 4 read it.
inline constexpr int32_t kSaveRequestSave = 0;
inline constexpr int32_t kSaveRequestLoad = 1;

/// The save blocks and the image buffer (allocated from application heap 0).
class CSaveDataContainer : public CMemoryBase<0> {
public:
    /// One entry of the block table: {block, the table row's value, block id}.
    struct SEntry {
        ISaveData* block = nullptr;
        int32_t value = -1;
        int32_t id = 0;
    };

    CSaveDataContainer() = default;
    /// Frees the image, then destroys the blocks from the last entry to the first.
    ~CSaveDataContainer();

    /// Creates the blocks in block-table order through `registry` and then the image
    /// buffer; false (later blocks missing, no buffer) at the first creator that fails.
    bool Construct(const SaveBlockCreateFunc* registry = CSaveBlockRegistry);

    /// Copies the live records into `category` in every block that keeps it.
    void CommitCategory(int32_t category);
    /// Copies `category` into the live records in every block that keeps it.
    void RestoreCategory(int32_t category);
    /// Commits the option and player-option blocks into categories 1 to 4.
    void CommitOptionsToAllCategories();
    /// Sum of the blocks' section sizes of `category` at `version`.
    uint64_t GetCategorySize(int32_t category, int32_t version) const;
    /// 4 plus the sizes of categories 1 to 4 at `version`.
    uint64_t GetSerializedSize(int32_t version) const;
    /// Allocates the image buffer for the current version (and the reader's scratch records).
    bool AllocateBuffer();
    /// Serialises `category` (0..5) of every block that keeps it; false at the first failure.
    bool SerializeCategory(int32_t category, SByteStream& stream);
    /// Writes the image (kinds 0 and 2) or reads it (kinds 1, 3 and 4); false for other kinds,
    /// without touching anything.
    bool Serialize(int32_t requestKind);
    /// Brings the header and common records up to date before a save (play time, save time,
    /// the slot summary, option 10).
    void StampSaveHeader(bool updatePlayTime);

    /// The image buffer and its capacity in bytes.
    uint8_t* GetImage() const { return m_image; }
    uint64_t GetImageCapacity() const { return m_capacity; }
    /// Bytes of the image at the current version.
    uint64_t GetSerializedSize() const { return m_serializedSize; }
    /// Bytes the reader may use (the capacity unless set): what the storage delivered.
    void SetImageSize(uint64_t size) { m_imageSize = size < m_capacity ? size : m_capacity; }
    uint64_t GetImageSize() const { return m_imageSize; }
    /// 39 after construction and writing; after reading, the version found.
    uint32_t GetFormatVersion() const { return m_formatVersion; }
    /// The block of id 1..17, or null.
    ISaveData* GetBlock(int32_t id) const { return (id > 0 && id < kSaveBlockSlots) ? m_entries[id].block : nullptr; }
    /// Entry `index` of the table.
    const SEntry& GetEntry(int32_t index) const { return m_entries[index]; }

private:
    bool ReadImage();

    SEntry m_entries[kSaveBlockSlots];
    uint8_t* m_image = nullptr;
    uint64_t m_capacity = 0;
    uint64_t m_imageSize = 0;
    uint64_t m_serializedSize = 0;
    uint32_t m_formatVersion = kSaveFormatVersion;
};

/// The process's container, or null.
CSaveDataContainer* SaveDataContainer();
/// Makes and constructs the container when none exists; false when it cannot be made (a
/// container whose construction stopped early is kept: saves then have nothing to work on).
bool CreateSaveDataContainer();
/// Destroys the container.
void DestroySaveDataContainer();

/// The live record of a single-record block (or record `index` of another), typed; null when absent.
template <class S>
S* LiveSaveRecord(int32_t blockId, uint64_t index = 0) {
    CSaveDataContainer* container = SaveDataContainer();
    ISaveData* block = container != nullptr ? container->GetBlock(blockId) : nullptr;
    return block != nullptr ? static_cast<S*>(block->GetLiveRecord(index)) : nullptr;
}
