// The package section data analyzer: location texts, main data files and resource streams.

#include "engine/core/io/section_data_analyzer.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/io/object_input_stream_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace quon {

namespace {

std::uint32_t HexDigit(char c) {
    if (c >= '0' && c <= '9') return std::uint32_t(c - '0');
    if (c >= 'a' && c <= 'f') return std::uint32_t(c - 'a' + 10);
    return 0;
}

std::uint64_t ParseHex(const char* begin, const char* end) {
    std::uint64_t value = 0;
    for (const char* p = begin; p < end; ++p) value = value << 4 | HexDigit(*p);
    return value;
}

} // namespace

SResourceLocation ParseLocationText(const char* text, std::size_t length) {
    SResourceLocation location;
    if (text == nullptr) return location;
    std::size_t n = 0;
    while (n < length && n < kMaxLocationText && text[n] != 0) ++n;
    const char* end = text + n;
    const char* at = std::find(text, end, '@');
    const char* hash = std::find(text, end, '#');
    const char* amp = std::find(text, end, '&');
    // Each marker ends the part before it.
    const char* offsetEnd = std::min({at, hash, amp});
    location.offset = ParseHex(text, offsetEnd);
    if (at != end) location.size = ParseHex(at + 1, std::max(at + 1, std::min(hash > at ? hash : end, amp > at ? amp : end)));
    if (hash != end) location.split = static_cast<std::uint16_t>(ParseHex(hash + 1, std::max(hash + 1, amp > hash ? amp : end)) & 0xFFF);
    if (amp != end) location.sub = static_cast<std::uint8_t>(ParseHex(amp + 1, end) & 0xF);
    return location;
}

CTolvanPackageResourceInformationSectionDataAnalyzer::CTolvanPackageResourceInformationSectionDataAnalyzer(
    IObjectFiles* files, std::uint32_t packageCount, std::uint32_t cacheSize, std::uint32_t openMode,
    std::int32_t share)
    : m_files(files),
      m_packageCount(std::min(packageCount, kMaxPackages)),
      m_cacheSize(std::min<std::uint32_t>(cacheSize, 255)),
      m_openMode(openMode | 1u),
      m_share(share) {}

CTolvanPackageResourceInformationSectionDataAnalyzer::~CTolvanPackageResourceInformationSectionDataAnalyzer() {
    CloseAll();
}

void CTolvanPackageResourceInformationSectionDataAnalyzer::CloseAll() {
    m_stream.Close();
    m_streamOpen = false;
    if (m_files == nullptr) return;
    for (std::uint64_t& h : m_mainHandles) {
        if (h != 0) m_files->CloseFile(&h);
        h = 0;
    }
    for (std::uint64_t& h : m_cacheHandles) {
        if (h != 0) m_files->CloseFile(&h);
        h = 0;
    }
}

void CTolvanPackageResourceInformationSectionDataAnalyzer::SetPackageFile(std::uint32_t package, std::uint64_t handle) {
    if (package < m_packageCount) m_packageFiles[package] = handle;
}

bool CTolvanPackageResourceInformationSectionDataAnalyzer::SetResourceCapacity(std::uint32_t count) {
    if (m_tablesAllocated) return false;
    m_slotCount = count;
    return true;
}

bool CTolvanPackageResourceInformationSectionDataAnalyzer::AllocateTables() {
    if (m_tablesAllocated) return false;
    m_locations.assign(m_slotCount, SResourceLocation{});
    m_slotPackages.assign(m_slotCount, 0xFF);
    m_cacheHandles.assign(m_cacheSize, 0);
    m_cacheUsers.assign(m_cacheSize, 0);
    m_ring.assign(m_cacheSize + 2, 0xFFFFFFFFu);
    m_newest = 0;
    m_tablesAllocated = true;
    return true;
}

const SResourceLocation* CTolvanPackageResourceInformationSectionDataAnalyzer::GetLocation(std::uint32_t slot) const {
    return slot < m_locations.size() && m_slotPackages[slot] != 0xFF ? &m_locations[slot] : nullptr;
}

void CTolvanPackageResourceInformationSectionDataAnalyzer::ReportOpenFailure(const char* path) {
    jxgl::DebugPrintf("package data file %s cannot be opened\n", path);
    if (m_errorCallback != nullptr) {
        SFileErrorRecord record;
        record.path = path;
        m_errorCallback->OnFileError(&record);
    }
}

std::uint64_t CTolvanPackageResourceInformationSectionDataAnalyzer::OpenNamed(const char* path) {
    std::uint64_t handle = 0;
    if (m_files->OpenFile(path, m_openMode, m_share, &handle) == 0 && handle != 0) return handle;
    handle = 0;
    if (m_fallbackRoots != nullptr && m_files->OpenFileFallback(path, m_openMode, m_share, m_fallbackRoots, &handle) == 0 &&
        handle != 0)
        return handle;
    return 0;
}

bool CTolvanPackageResourceInformationSectionDataAnalyzer::OpenMainDataFile(std::uint32_t package) {
    char packagePath[1025];
    if (m_files->GetFilePath(m_packageFiles[package], packagePath, sizeof(packagePath)) != 0) return false;
    char path[1025];
    const int n = std::snprintf(path, sizeof(path), "%s.bin", packagePath);
    if (n < 0 || n > 1024) return false;
    const std::uint64_t handle = OpenNamed(path);
    if (handle == 0) {
        ReportOpenFailure(path);
        return false;
    }
    m_mainHandles[package] = handle;
    return true;
}

bool CTolvanPackageResourceInformationSectionDataAnalyzer::AddResource(std::uint32_t package, std::uint32_t slot,
                                                                       std::uint32_t nameHash, const char* text,
                                                                       std::size_t length) {
    if (!m_tablesAllocated || slot >= m_slotCount || m_files == nullptr) {
        jxgl::DebugPrintf("package data: resource 0x%08x has slot %u of %u\n", nameHash, slot, m_slotCount);
        return false;
    }
    const SResourceLocation location = ParseLocationText(text, length);
    if (location.size > ~std::uint64_t(0) - location.offset) {
        jxgl::DebugPrintf("package data: resource 0x%08x has a range past 2^64\n", nameHash);
        return false;
    }
    if (package >= m_packageCount) {
        jxgl::DebugPrintf("package data: resource 0x%08x names package %u of %u\n", nameHash, package, m_packageCount);
        return false;
    }
    if (m_mainHandles[package] == 0 && !OpenMainDataFile(package)) return false;
    m_locations[slot] = location;
    m_slotPackages[slot] = static_cast<std::uint8_t>(package);
    return true;
}

jxgl::IInputStream* CTolvanPackageResourceInformationSectionDataAnalyzer::OpenResource(std::uint32_t slot, void*,
                                                                                       std::size_t, void** outBlock,
                                                                                       std::uint64_t* outOffset) {
    if (outBlock != nullptr) *outBlock = nullptr;
    if (outOffset != nullptr) *outOffset = 0;
    const SResourceLocation* location = GetLocation(slot);
    if (location == nullptr || m_files == nullptr) return nullptr;
    if (m_streamOpen) {
        jxgl::DebugPrintf("package data: resource slot %u opened while another stream is open\n", slot);
        return nullptr;
    }
    std::uint32_t package = m_slotPackages[slot];
    std::uint64_t offset = location->offset;
    std::uint64_t size = location->size;
    std::uint16_t selector = 0xFFFF;
    std::uint16_t split = location->SplitValue();
    if (!LocationHook(package, offset, size, selector, split) || package >= m_packageCount) return nullptr;

    std::uint16_t cacheSlot = kNoCacheSlot;
    const std::uint64_t file = AcquireDataFile(package, selector, split, &cacheSlot);
    if (file == 0) return nullptr;

    m_stream.EndRange();
    if (m_streamPackage == package && m_streamSplit == split && offset >= m_stream.GetWindowStart() &&
        offset + size <= m_stream.GetWindowStart() + m_stream.GetWindowBytes()) {
        const std::uint64_t begin = offset - m_stream.GetWindowStart();
        m_stream.ServeFromWindow(begin, begin + size);
        m_streamCacheSlot = cacheSlot;
        m_streamOpen = true;
        HandOverWindow(begin, size, outBlock, outOffset);
        return &m_stream;
    }
    // A resource that fits the window is read with what follows it in the file, so that its
    // neighbours are served from memory; a larger one is limited to its own range.
    const std::uint64_t fileSize = m_files->GetFileSize(file);
    const bool small = size <= CCachedVirtualFileInputStream::kWindowSize;
    const std::uint64_t rangeSize = small && fileSize > offset ? std::max(size, fileSize - offset) : size;
    if (m_stream.OpenRange(m_files, file, offset, rangeSize, m_openMode, m_files->GetFileDevice(file)) == 0) {
        if (cacheSlot != kNoCacheSlot) ReleaseDataFile(cacheSlot);
        m_streamPackage = 0xFFFFFFFFu;
        return nullptr;
    }
    m_streamPackage = package;
    m_streamSplit = split;
    m_streamCacheSlot = cacheSlot;
    m_stream.Refill();
    if (small) {
        m_stream.EndRange();
        m_stream.ServeFromWindow(0, std::min<std::uint64_t>(size, m_stream.GetWindowBytes()));
        HandOverWindow(0, size, outBlock, outOffset);
    }
    m_streamOpen = true;
    return &m_stream;
}

void CTolvanPackageResourceInformationSectionDataAnalyzer::HandOverWindow(std::uint64_t begin, std::uint64_t size,
                                                                          void** outBlock, std::uint64_t* outOffset) {
    // Only a resource the window holds whole: a short file leaves the caller the stream alone.
    const std::uint8_t* window = m_stream.GetWindow();
    if (outBlock == nullptr || window == nullptr || begin > m_stream.GetWindowBytes() ||
        size > m_stream.GetWindowBytes() - begin)
        return;
    *outBlock = const_cast<std::uint8_t*>(window);
    if (outOffset != nullptr) *outOffset = begin;
}

std::uint64_t CTolvanPackageResourceInformationSectionDataAnalyzer::GetResourceSize(std::uint32_t slot) {
    const SResourceLocation* location = GetLocation(slot);
    return location != nullptr ? location->size : ~std::uint64_t(0);
}

void CTolvanPackageResourceInformationSectionDataAnalyzer::CloseResource(jxgl::IInputStream* stream) {
    if (stream != &m_stream || !m_streamOpen) return;
    if (m_streamCacheSlot != kNoCacheSlot) ReleaseDataFile(m_streamCacheSlot);
    m_streamCacheSlot = kNoCacheSlot;
    m_streamOpen = false;
    m_stream.EndRange();  // the window's bytes stay for the next resource of the same file
}

} // namespace quon
