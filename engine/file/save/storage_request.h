#pragma once
// SStorageRequest: the one request record the save manager fills before each storage
// process runs, and the sizes of the save file it describes.
//
// Sizes: image size I; P = I + 2 x 1433600 (the two battle snapshots); C = P rounded up to a
// multiple of 16, plus 16 (the marker); the file holds C + 4 bytes: the AES-128-CBC
// ciphertext of the plaintext {image, snapshot A, snapshot B, zeros to 16, marker}, then the
// IV seed as a little-endian u32.

#include <cstdint>

/// Bytes of one battle snapshot.
inline constexpr uint64_t kBattleSnapshotSize = 1433600;
/// Request kinds: a load of kind 4 checks the file's existence and size only.
inline constexpr int32_t kStorageKindCheckOnly = 4;

/// One piece of the save: an address and a size.
struct SStorageData {
    void* data = nullptr;
    uint64_t size = 0;
};

/// The shared request record.
struct SStorageRequest {
    int32_t kind = -1;
    SStorageData saveImage;        ///< the serialised save container
    SStorageData battleSnapshotA;  ///< kBattleSnapshotSize bytes
    SStorageData battleSnapshotB;  ///< kBattleSnapshotSize bytes
    char16_t directoryName[260] = u"TESTDIR";
    char16_t fileName[260] = u"TESTFILE";  ///< "SAVEDATA%02d.BIN" or the carry-over name
    uint8_t skipCheck = 0;                 ///< set: a save is not checked by reading its size back
    int32_t slot = 0;
};

/// P: the plaintext's data bytes for an image of `imageSize` bytes.
inline uint64_t SavePayloadSize(uint64_t imageSize) { return imageSize + 2 * kBattleSnapshotSize; }
/// C: the plaintext (and ciphertext) size.
inline uint64_t SavePlaintextSize(uint64_t imageSize) { return ((SavePayloadSize(imageSize) + 15) & ~uint64_t{15}) + 16; }
/// The save file's size: C + 4.
inline uint64_t SaveFileSize(uint64_t imageSize) { return SavePlaintextSize(imageSize) + 4; }
