#pragma once
// The resource-information package format: the 24-byte source header at the start of every
// ".rdb" package, the 56-byte resource records that follow it, their property tables, and the
// names of loose resource files. Everything here parses bytes that come from outside, so
// every size, count and offset is checked against what is actually there before use.
//
// Package layout (little-endian):
//
//   0   source header  {"_DRK", "0000", header size >= 24, format 10, record count,
//                        name database hash}, then header size - 24 bytes of header text
//                        (a zero-terminated folder name for the package's loose files)
//   hs  record         {"RARU" (or "IDRJ"), "0000", u64 record size, u64 payload size,
//                        u64 unpacked size, u32 reserved, u32 name hash, u32 type hash,
//                        u32 flags, u32 check word, u32 property count}  (56 bytes)
//       extension      property count x {u32 element type, u32 element count, u32 name
//                        hash}, then the values packed back to back
//       payload        payload size bytes (inline data, or the location text of a
//                        resource stored in a package data file)
//   next record at the record's start + record size rounded up to 4
//
//   quon::SResourceRecordHeader header;
//   if (!quon::ReadResourceRecordHeader(header, stream, nullptr)) return false;
//   if (const char* why = quon::CheckResourceRecordHeader(header, true, bytesLeft)) ...refuse
//
// Both spellings of the record magic are accepted by readers; the builder writes "RARU".

#include "engine/core/object/type_info.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace jxgl {
class IInputStream;
}

namespace quon {

/// Four characters as stored, first character in the lowest byte.
constexpr std::uint32_t MakeFourCC(char a, char b, char c, char d) {
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 |
           std::uint32_t(std::uint8_t(c)) << 16 | std::uint32_t(std::uint8_t(d)) << 24;
}

inline constexpr std::uint32_t kSourceMagic = MakeFourCC('_', 'D', 'R', 'K');
inline constexpr std::uint32_t kRecordMagic = MakeFourCC('R', 'A', 'R', 'U');
/// The other spelling of the record magic, accepted on reading.
inline constexpr std::uint32_t kRecordMagicAlt = MakeFourCC('I', 'D', 'R', 'J');
inline constexpr std::uint32_t kFormatVersion = MakeFourCC('0', '0', '0', '0');
inline constexpr std::uint32_t kSourceFormat = 10;
inline constexpr std::uint32_t kSourceHeaderSize = 24;
inline constexpr std::uint32_t kResourceRecordHeaderSize = 56;
/// Longest header text (folder name) a package may carry.
inline constexpr std::uint32_t kMaxSourceHeaderText = 1024;
/// Longest loose-file path (characters, without the terminator).
inline constexpr std::uint32_t kMaxLoosePathLength = 1023;

/// Storage kinds (record flags bits 16..19).
inline constexpr std::uint32_t kStorageInline = 0;
inline constexpr std::uint32_t kStorageLoose = 1;
inline constexpr std::uint32_t kStoragePackage = 2;
/// Compression kinds (record flags bits 20..25).
inline constexpr std::uint32_t kCompressionNone = 0;
inline constexpr std::uint32_t kCompressionZlibChunks = 1;
inline constexpr std::uint32_t kCompressionStoredChunks = 2;

inline constexpr std::uint32_t RecordStorageKind(std::uint32_t flags) { return (flags >> 16) & 0xFu; }
inline constexpr std::uint32_t RecordCompressionKind(std::uint32_t flags) { return (flags >> 20) & 0x3Fu; }
/// Bits 26..31: when any is set the resource is never created by an asynchronous task.
inline constexpr std::uint32_t RecordSyncClass(std::uint32_t flags) { return flags >> 26; }
inline constexpr std::uint32_t MakeRecordFlags(std::uint32_t storage, std::uint32_t compression,
                                               std::uint32_t syncClass = 0) {
    return (storage & 0xFu) << 16 | (compression & 0x3Fu) << 20 | (syncClass & 0x3Fu) << 26;
}

/// The source header as read (24 bytes, fields in file order).
struct SSourceHeader {
    std::uint32_t magic = 0;
    std::uint32_t version = 0;
    std::uint32_t headerSize = 0;
    std::uint32_t format = 0;
    std::uint32_t recordCount = 0;
    std::uint32_t nameDatabaseHash = 0;
};
static_assert(sizeof(SSourceHeader) == 24, "the source header is 24 bytes");

/// One resource record header in memory (the reserved word is not kept).
struct SResourceRecordHeader {
    std::uint32_t magic = 0;
    std::uint32_t version = 0;
    std::uint64_t recordSize = 0;     ///< header, extension and payload
    std::uint64_t payloadSize = 0;    ///< as stored
    std::uint64_t unpackedSize = 0;   ///< as the type reads it
    std::uint32_t nameHash = 0;
    std::uint32_t typeHash = 0;
    std::uint32_t flags = 0;
    std::uint32_t checkWord = 0;
    std::uint32_t propertyCount = 0;
    const std::uint8_t* extension = nullptr;  ///< set once the extension has been read

    /// Bytes of the property table and values: record size - payload size - 56 (0 when the
    /// sizes do not allow it; CheckResourceRecordHeader refuses such records).
    std::uint64_t ExtensionSize() const;
};

/// Parses 24 bytes. Never fails; the caller checks the fields.
void ParseSourceHeader(const std::uint8_t* bytes, SSourceHeader& out);
/// Reads the 24-byte header and skips the header text (header size - 24 bytes). False on a
/// short read or a header size below 24.
bool ReadSourceHeader(SSourceHeader& out, jxgl::IInputStream& stream);
/// Null when the header is acceptable, else the reason. The header size must be at least 24
/// and no more than 24 + kMaxSourceHeaderText and, when `fileSize` is not 0, within the file;
/// magic, version and format are compared only with `formatChecks`.
const char* CheckSourceHeader(const SSourceHeader& header, bool formatChecks, std::uint64_t fileSize);

/// Length of the folder part of `path`: up to and including the last '/' or '\\'.
std::uint32_t GetFileFolderLength(const char* path);
/// Folder length rounded up to 4 plus header size - 24.
std::uint32_t GetSourceInfoBlockSize(const SSourceHeader& header, std::uint32_t folderLength);
/// Whether a folder name read from a package may be joined below the package's folder: no
/// absolute path ('/' or '\\' first, or a drive letter), no ".." component, no ':' and no
/// control characters. The empty text is safe.
bool IsSafeFolderText(const char* text, std::size_t length);
/// The info block of a source: the folder part of `packagePath` followed by the header text
/// (`text`, `length` bytes, cut at its first zero byte). False, with `out` emptied, when the
/// text is not a safe folder name.
bool BuildSourceInfoBlock(const char* packagePath, const char* text, std::size_t length, std::string& out);
/// `infoBlock` followed by "0x%08x.file" of the name hash into `out` (`capacity` bytes).
/// False when the path would exceed kMaxLoosePathLength characters or `capacity`.
bool FormatLooseFilePath(const char* infoBlock, std::uint32_t nameHash, char* out, std::size_t capacity);

/// Parses 56 bytes into `out` (extension null).
void ParseResourceRecordHeader(const std::uint8_t* bytes, SResourceRecordHeader& out);
/// Reads the 56-byte header from the stream; true when 56 bytes were read. `bytesRead` may be
/// null.
bool ReadResourceRecordHeader(SResourceRecordHeader& out, jxgl::IInputStream& stream, std::uint64_t* bytesRead);
/// Null when the record is acceptable, else the reason: magic or version (with
/// `formatChecks`), a record size below 56 or above `bytesLeft` (the bytes from the record's
/// start to the end of its container), a payload larger than the record, or a property table
/// that does not fit the extension.
const char* CheckResourceRecordHeader(const SResourceRecordHeader& header, bool formatChecks,
                                      std::uint64_t bytesLeft);
/// The offset of the record after one of `recordSize` bytes at `offset` (size rounded up to
/// 4); 0 on overflow.
std::uint64_t NextRecordOffset(std::uint64_t offset, std::uint64_t recordSize);

/// Bytes of one element of property element type `elementType` (0..13); 0 for others.
std::uint32_t PropertyElementSize(std::uint32_t elementType);

/// Names given to decoded properties: property k takes names[k + 2] when count > k + 2.
struct SPropertyNames {
    const char* const* names = nullptr;
    std::uint32_t count = 0;
};

/// Bytes of list buffer DecodeResourceProperties needs for `propertyCount` properties.
std::size_t PropertyListBufferSize(std::uint32_t propertyCount);

/// Decodes a record's property table into `buffer`: a PropertyValueList followed by its
/// PropertyValue records, whose data point into `extension`. `type` (may be null) supplies
/// defaults: a descriptor with the same name hash and bit 31 clear in its type code gives its
/// annotation as the default. Null, with a logged reason, when the table, a value or the
/// buffer is too short or an element type is above 13.
const PropertyValueList* DecodeProperties(const std::uint8_t* extension, std::uint64_t extensionSize,
                                          std::uint32_t propertyCount, ITypeInfo* type, void* buffer,
                                          std::size_t bufferSize, const SPropertyNames* names);
/// DecodeProperties over a record whose extension has been read.
const PropertyValueList* DecodeResourceProperties(const SResourceRecordHeader& header, ITypeInfo* type,
                                                  void* buffer, std::size_t bufferSize,
                                                  const SPropertyNames* names);
/// An object entry of an object database (`entryBytes` bytes of u32 words: word 3 name hash,
/// word 4 type hash, word 6 property count, word 7 link count, then the link indices, then the
/// property table) decoded the same way.
const PropertyValueList* DecodeObjectProperties(const std::uint8_t* entry, std::uint64_t entryBytes,
                                                ITypeInfo* type, void* buffer, std::size_t bufferSize,
                                                const SPropertyNames* names);

/// Reads a 32-byte file header whose third word is the header size into `header` and skips
/// header size - 32 further bytes. False on a short read or a header size below 32.
bool ReadChunkedHeader32(std::uint32_t (&header)[8], jxgl::IInputStream& stream);

} // namespace quon
