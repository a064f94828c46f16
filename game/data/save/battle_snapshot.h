#pragma once
// CBattleSnapshot: the two battle snapshot images (1433600 bytes each) that freeze a running
// battle so it can be resumed, with the two output buffers through which the save storage
// writes and reads them behind the save image. Image 0 pairs with save category 1, image 1
// with category 2. The global systems start-up makes the one object; what each battle
// subsystem writes into its section grows with those subsystems.
//
//   CreateBattleSnapshot();                   // the object and its two output buffers (heap 0)
//   LayoutBattleSnapshot(*GetBattleSnapshot(), 0);
//   CopySnapshotsToOutput(*GetBattleSnapshot());
//   DestroyBattleSnapshot();
//
// Image layout (little-endian): section 0 the 112-byte header {byte valid, byte 0, byte text
// language, i32 battle kind (-1 none), i32 mode value (2), two i32 officer ids, two i32
// costume rows (-1 none), zeros}; 1 progress (reserved: the category-2 size of every save
// block at the format version, rounded up to 16); 2 battle world (640000); 3 battle AI
// (300000); 4 pair actions (3008); 5 gimmicks (30000). Main thread only.

#include "game/memory/app_memory_allocator.h"

#include <cstdint>

/// Bytes of one snapshot image.
inline constexpr uint64_t kSnapshotImageSize = 1433600;
/// Sections of an image.
inline constexpr uint32_t kSnapshotSections = 6;
/// Bytes of the header section.
inline constexpr uint64_t kSnapshotHeaderSize = 112;

/// The snapshot object (see the file comment).
struct CBattleSnapshot : public CMemoryBase<0> {
    /// One output buffer: what the save storage writes to and reads from the file.
    struct SOutput {
        uint8_t* data = nullptr;
        uint64_t size = kSnapshotImageSize;
    };

    uint8_t images[2][kSnapshotImageSize] = {};
    uint64_t sectionOffsets[kSnapshotSections] = {};
    uint64_t sectionSizes[kSnapshotSections] = {};
    int32_t current = 0;  ///< the current image, 0 or 1
    SOutput outputs[2];
};

/// Makes the object with its two output buffers from application heap 0; false when either
/// cannot be had (nothing is kept then). Nothing when the object exists.
bool CreateBattleSnapshot();
/// Frees the output buffers and the object.
void DestroyBattleSnapshot();
/// The object, or null.
CBattleSnapshot* GetBattleSnapshot();

/// Bytes of `section` at save format `version`: 112, the category-2 size of every save block
/// at that version rounded up to 16 (0 without a save container), 640000, 300000, 3008,
/// 30000; 0 for any other section.
uint64_t GetSnapshotSectionSize(uint32_t section, int32_t version);
/// Makes `image` (0 or 1, anything else is refused) current, zero-fills it, lays the six
/// sections out at the current format version and writes the empty header.
bool LayoutBattleSnapshot(CBattleSnapshot& snapshot, int32_t image);
/// Copies both images into the output buffers (an absent buffer is skipped).
void CopySnapshotsToOutput(CBattleSnapshot& snapshot);
/// When the object exists: makes image 1 current and answers whether its valid byte is 1.
bool MarkSnapshotSecondary();
