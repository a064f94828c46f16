#pragma once
// The package section data analyzer: serves resources whose bytes lie in a package's data
// files. While the resource table is built it parses each such resource's location text
// ("OFFSET@SIZE", optionally "#SPLIT" and "&SUB", lower-case hexadecimal) and opens the
// package's main data file ("<package path>.bin"); while the game runs it opens resources for
// the resource scheduler through one cached stream with a 262144-byte window and a small cache
// of open split data files (split_data_file_cache.cpp).
//
//   quon::CTolvanPackageResourceInformationSectionDataAnalyzer analyzer(&files, 8, 32, 1, 2);
//   analyzer.SetPackageFile(0, packageHandle);
//   analyzer.SetResourceCapacity(count);
//   analyzer.AllocateTables();
//   analyzer.AddResource(0, slot, nameHash, text, length);       // per package-stored record
//   jxgl::IInputStream* s = analyzer.OpenResource(slot, nullptr, 0, nullptr, nullptr);
//   ... read the record ...
//   analyzer.CloseResource(s);
//
// Opens and closes run on the resource scheduler's thread only; nothing is locked.

#include "engine/core/io/object_input_stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quon {

class IObjectFiles;

/// The record handed to a file error callback: the path that could not be opened.
struct SFileErrorRecord {
    const char* path = nullptr;
};

/// Told about files that could not be opened (its answer is not used).
class IFileErrorCallback {
public:
    virtual ~IFileErrorCallback() = default;
    virtual bool OnFileError(const SFileErrorRecord* record) = 0;
};

/// A resource's place in a package data file, parsed from its location text.
struct SResourceLocation {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint16_t split = 0xFFF;  ///< 12-bit split number, 0xFFF = none
    std::uint8_t sub = 15;        ///< 4-bit sub number, 15 = none
    /// {SUB << 12 | SPLIT}; 0xFFFF names the main data file.
    std::uint16_t SplitValue() const { return static_cast<std::uint16_t>(sub << 12 | split); }
};

/// Longest location text read (characters).
inline constexpr std::size_t kMaxLocationText = 256;

/// Parses a location text (at most 256 characters are read; digits 0..9 and a..f, any other
/// character counts as 0; each marker ends the part before it).
SResourceLocation ParseLocationText(const char* text, std::size_t length);

/// The analyzer interface (operations in slot order).
class IResourceInformationSectionDataAnalyzer {
public:
    virtual ~IResourceInformationSectionDataAnalyzer() = default;
    /// Records the location of resource `slot` of package `package`.
    virtual bool AddResource(std::uint32_t package, std::uint32_t slot, std::uint32_t nameHash, const char* text,
                             std::size_t length) = 0;
    virtual std::uint32_t QueryZero() { return 0; }
    /// Opens the resource's stream, or null. When the whole resource is already in memory,
    /// *outBlock receives that memory and *outOffset the resource's first byte in it (else
    /// null and 0); the block stays valid until CloseResource.
    virtual jxgl::IInputStream* OpenResource(std::uint32_t slot, void* scratch, std::size_t scratchSize,
                                             void** outBlock, std::uint64_t* outOffset) = 0;
    /// Gives a stream from OpenResource back.
    virtual void CloseResource(jxgl::IInputStream* stream) = 0;
    /// Sets the resource slot count; false once the tables exist.
    virtual bool SetResourceCapacity(std::uint32_t count) = 0;
    virtual void SetErrorCallback(IFileErrorCallback* callback) = 0;
    virtual bool AllocateTables() = 0;
    /// May change where a resource is read from before it is opened; answers true.
    virtual bool LocationHook(std::uint32_t& package, std::uint64_t& offset, std::uint64_t& size,
                              std::uint16_t& selector, std::uint16_t& split) {
        (void)package, (void)offset, (void)size, (void)selector, (void)split;
        return true;
    }
    virtual bool QueryTrue() { return true; }
    /// The byte size of resource `slot`'s range, or ~0 when unknown.
    virtual std::uint64_t GetResourceSize(std::uint32_t slot) {
        (void)slot;
        return ~std::uint64_t(0);
    }
    /// Tells the analyzer the open file of package `package` (its path names the data files).
    virtual void SetPackageFile(std::uint32_t package, std::uint64_t handle) { (void)package, (void)handle; }
};

/// The analyzer of package data files with its split data file cache.
class CTolvanPackageResourceInformationSectionDataAnalyzer final : public IResourceInformationSectionDataAnalyzer {
public:
    /// Most packages an analyzer serves (the package index is 4 bits wide).
    static constexpr std::uint32_t kMaxPackages = 16;
    /// The cache slot answered for the main data file, which has no user count.
    static constexpr std::uint16_t kNoCacheSlot = 0xFFFF;

    /// `cacheSize` split data files stay open at most (up to 255); open mode and share value are
    /// passed to every open (the open mode with bit 0 set).
    CTolvanPackageResourceInformationSectionDataAnalyzer(IObjectFiles* files, std::uint32_t packageCount,
                                                         std::uint32_t cacheSize, std::uint32_t openMode,
                                                         std::int32_t share);
    ~CTolvanPackageResourceInformationSectionDataAnalyzer() override;

    void SetPackageFile(std::uint32_t package, std::uint64_t handle) override;
    /// Null-terminated roots for a second open attempt (the caller keeps them alive).
    void SetFallbackRoots(const char* const* roots) { m_fallbackRoots = roots; }

    bool AddResource(std::uint32_t package, std::uint32_t slot, std::uint32_t nameHash, const char* text,
                     std::size_t length) override;
    jxgl::IInputStream* OpenResource(std::uint32_t slot, void* scratch, std::size_t scratchSize, void** outBlock,
                                     std::uint64_t* outOffset) override;
    void CloseResource(jxgl::IInputStream* stream) override;
    bool SetResourceCapacity(std::uint32_t count) override;
    void SetErrorCallback(IFileErrorCallback* callback) override { m_errorCallback = callback; }
    bool AllocateTables() override;
    std::uint64_t GetResourceSize(std::uint32_t slot) override;

    /// The file handle for (package, split value): the main data file when `selector` and
    /// `split` are both 0xFFFF (out slot 0xFFFF), otherwise a cached split data file whose user
    /// count now includes this use (out slot = its cache slot). 0 on failure. Never waits: a
    /// full cache evicts the least recently used file that no stream reads, and refuses when
    /// every file is in use.
    std::uint64_t AcquireDataFile(std::uint32_t package, std::uint16_t selector, std::uint16_t split,
                                  std::uint16_t* outSlot);
    /// Gives one use of a cache slot back.
    void ReleaseDataFile(std::uint16_t slot);

    // ---- inspection, for tests and tools ----
    std::uint32_t GetCacheSize() const { return m_cacheSize; }
    std::uint64_t GetCacheHandle(std::uint32_t slot) const { return slot < m_cacheSize ? m_cacheHandles[slot] : 0; }
    std::uint32_t GetCacheUsers(std::uint32_t slot) const { return slot < m_cacheSize ? m_cacheUsers[slot] : 0; }
    std::uint64_t GetMainDataFile(std::uint32_t package) const {
        return package < m_packageCount ? m_mainHandles[package] : 0;
    }
    const SResourceLocation* GetLocation(std::uint32_t slot) const;
    /// The cached stream (for tests of its window).
    const CCachedVirtualFileInputStream& GetStream() const { return m_stream; }

private:
    bool OpenMainDataFile(std::uint32_t package);
    void ReportOpenFailure(const char* path);
    std::uint64_t OpenNamed(const char* path);
    bool EvictPosition(std::uint32_t position);
    // Reports the window as the resource's memory block when it holds [begin, begin + size).
    void HandOverWindow(std::uint64_t begin, std::uint64_t size, void** outBlock, std::uint64_t* outOffset);
    void CloseAll();

    IObjectFiles* m_files;
    std::uint32_t m_packageCount;
    std::uint32_t m_slotCount = 0;
    std::uint32_t m_cacheSize;
    std::uint32_t m_newest = 0;
    std::uint32_t m_openMode;
    std::int32_t m_share;
    bool m_tablesAllocated = false;
    std::uint64_t m_packageFiles[kMaxPackages] = {};
    std::uint64_t m_mainHandles[kMaxPackages] = {};
    std::vector<SResourceLocation> m_locations;
    std::vector<std::uint8_t> m_slotPackages;  // package of each slot, 0xFF = none
    std::vector<std::uint64_t> m_cacheHandles;
    std::vector<std::uint32_t> m_cacheUsers;
    std::vector<std::uint32_t> m_ring;         // cache size + 2 keys, 0xFFFFFFFF = empty
    const char* const* m_fallbackRoots = nullptr;
    IFileErrorCallback* m_errorCallback = nullptr;
    CCachedVirtualFileInputStream m_stream;
    std::uint32_t m_streamPackage = 0xFFFFFFFFu;
    std::uint16_t m_streamSplit = 0;
    std::uint16_t m_streamCacheSlot = kNoCacheSlot;
    bool m_streamOpen = false;
};

} // namespace quon
