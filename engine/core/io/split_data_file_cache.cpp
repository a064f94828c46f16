// The split data file cache of the package section data analyzer.
//
// Cache slots hold open split data files with a user count each (the resource streams reading
// from the file). A ring of cache size + 2 keys orders the open files by last use: the keys
// occupy consecutive positions (circularly) ending at `newest`, so the position after newest is
// always free. Key: bits 0..7 package, bits 8..15 cache slot, bits 16..31 split value.
//
// Eviction never waits: the cache is used from the resource scheduler's thread, and a user
// count can only drop when that same thread closes a stream, so a wait for users would never
// end. A full cache evicts the least recently used file that no stream reads and refuses the
// request when every file is in use.

#include "engine/core/io/section_data_analyzer.h"

#include "engine/core/base/debug_print.h"
#include "engine/core/io/object_input_stream_files.h"

#include <cstdio>

namespace quon {

namespace {

constexpr std::uint32_t kEmptyKey = 0xFFFFFFFFu;

std::uint32_t KeyPackage(std::uint32_t key) { return key & 0xFFu; }
std::uint32_t KeySlot(std::uint32_t key) { return (key >> 8) & 0xFFu; }
std::uint32_t KeySplit(std::uint32_t key) { return key >> 16; }

// The data file name for split value k of main data file path `main` (at most 1024 characters).
bool FormatSplitName(char* out, std::size_t capacity, const char* main, std::uint16_t k) {
    const std::uint32_t split = k & 0xFFFu;
    const std::uint32_t sub = k >> 12;
    int n = 0;
    if (k == 0xFFFF || (sub == 15 && split == 0xFFF)) n = std::snprintf(out, capacity, "%s", main);
    else if (sub == 15) n = std::snprintf(out, capacity, "%s%u", main, split);
    else if (split == 0xFFF) n = std::snprintf(out, capacity, "%s_%u", main, sub);
    else n = std::snprintf(out, capacity, "%s%u_%u", main, split, sub);
    return n >= 0 && std::size_t(n) < capacity && n <= 1024;
}

} // namespace

void CTolvanPackageResourceInformationSectionDataAnalyzer::ReleaseDataFile(std::uint16_t slot) {
    if (slot >= m_cacheSize) return;
    if (m_cacheUsers[slot] == 0) {
        jxgl::DebugPrintf("split data file cache: slot %u released more often than acquired\n", slot);
        return;
    }
    --m_cacheUsers[slot];
}

bool CTolvanPackageResourceInformationSectionDataAnalyzer::EvictPosition(std::uint32_t position) {
    const std::uint32_t key = m_ring[position];
    if (key == kEmptyKey) return true;
    const std::uint32_t slot = KeySlot(key);
    if (slot < m_cacheSize) {
        if (m_cacheUsers[slot] != 0) return false;  // a stream still reads it
        if (m_cacheHandles[slot] != 0) m_files->CloseFile(&m_cacheHandles[slot]);
        m_cacheHandles[slot] = 0;
    }
    m_ring[position] = kEmptyKey;
    return true;
}

std::uint64_t CTolvanPackageResourceInformationSectionDataAnalyzer::AcquireDataFile(std::uint32_t package,
                                                                                   std::uint16_t selector,
                                                                                   std::uint16_t split,
                                                                                   std::uint16_t* outSlot) {
    if (package >= m_packageCount || m_files == nullptr) return 0;
    if (selector == 0xFFFF && split == 0xFFFF) {
        if (outSlot != nullptr) *outSlot = kNoCacheSlot;
        return m_mainHandles[package];
    }
    if (m_cacheSize == 0 || !m_tablesAllocated) return 0;
    const std::uint32_t ringSize = m_cacheSize + 2;
    const std::uint32_t next = (m_newest + 1) % ringSize;

    // Hit: search from the newest key backwards.
    for (std::uint32_t i = 0; i < ringSize; ++i) {
        const std::uint32_t position = (m_newest + ringSize - i) % ringSize;
        const std::uint32_t key = m_ring[position];
        if (key == kEmptyKey || KeyPackage(key) != package || KeySplit(key) != split) continue;
        const std::uint32_t slot = KeySlot(key);
        if (position != m_newest) {
            if (m_ring[next] != kEmptyKey && !EvictPosition(next)) {
                jxgl::DebugPrintf("split data file cache: ring position %u is still in use\n", next);
                return 0;
            }
            // Close the gap: older keys move up by one, then the hit key goes to the front.
            m_ring[position] = kEmptyKey;
            std::uint32_t to = position;
            for (std::uint32_t step = 1; step < ringSize; ++step) {
                const std::uint32_t from = (position + ringSize - step) % ringSize;
                if (m_ring[from] == kEmptyKey) break;
                m_ring[to] = m_ring[from];
                m_ring[from] = kEmptyKey;
                to = from;
            }
            m_ring[next] = key;
            m_newest = next;
        }
        ++m_cacheUsers[slot];
        if (outSlot != nullptr) *outSlot = static_cast<std::uint16_t>(slot);
        return m_cacheHandles[slot];
    }

    // Miss: a free slot, else the least recently used file that no stream reads.
    std::uint32_t slot = m_cacheSize;
    for (std::uint32_t s = 0; s < m_cacheSize; ++s) {
        if (m_cacheHandles[s] == 0) {
            slot = s;
            break;
        }
    }
    if (slot == m_cacheSize) {
        for (std::uint32_t i = 1; i < ringSize && slot == m_cacheSize; ++i) {
            const std::uint32_t position = (m_newest + i) % ringSize;
            const std::uint32_t key = m_ring[position];
            if (key == kEmptyKey || KeySlot(key) >= m_cacheSize || m_cacheUsers[KeySlot(key)] != 0) continue;
            slot = KeySlot(key);
            EvictPosition(position);
            // Keep the run of keys consecutive: newer keys behind the evicted one move down.
            std::uint32_t to = position;
            for (std::uint32_t step = 1; step < ringSize; ++step) {
                const std::uint32_t from = (position + step) % ringSize;
                if (m_ring[from] == kEmptyKey) break;
                m_ring[to] = m_ring[from];
                m_ring[from] = kEmptyKey;
                if (from == m_newest) m_newest = to;
                to = from;
            }
        }
        if (slot == m_cacheSize) {
            jxgl::DebugPrintf("split data file cache: all %u files are in use\n", m_cacheSize);
            if (outSlot != nullptr) *outSlot = kNoCacheSlot;
            return 0;
        }
    }
    const std::uint32_t front = (m_newest + 1) % ringSize;
    if (m_ring[front] != kEmptyKey && !EvictPosition(front)) {
        if (outSlot != nullptr) *outSlot = kNoCacheSlot;
        return 0;
    }

    char mainPath[1025];
    if (m_mainHandles[package] == 0 || m_files->GetFilePath(m_mainHandles[package], mainPath, sizeof(mainPath)) != 0)
        return 0;
    char name[1025];
    if (!FormatSplitName(name, sizeof(name), mainPath, split)) return 0;
    const std::uint64_t handle = OpenNamed(name);
    if (handle == 0) {
        if (outSlot != nullptr) *outSlot = kNoCacheSlot;
        ReportOpenFailure(name);
        return 0;
    }
    m_cacheHandles[slot] = handle;
    m_cacheUsers[slot] = 1;
    m_ring[front] = std::uint32_t(split) << 16 | slot << 8 | (package & 0xFFu);
    m_newest = front;
    if (outSlot != nullptr) *outSlot = static_cast<std::uint16_t>(slot);
    return handle;
}

} // namespace quon
