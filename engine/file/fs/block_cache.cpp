// The file block read cache (see block_cache.h).

#include "engine/file/fs/block_cache.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace jxgl {

struct CFileBlockCache::SBlockHeader {
    uint8_t* data = nullptr;
    int32_t length = 0;       // valid bytes
    uint64_t offset = 0;      // file offset of the first valid byte
    int32_t useCount = 0;
    uint32_t keyLength = 0;   // units of `key` in use
    char16_t key[kMaxKeyLength + 1] = {};
    uint32_t hash = 0;
    SBlockHeader* previous = nullptr;
    SBlockHeader* next = nullptr;
};

std::size_t CFileBlockCache::HeaderSize() { return sizeof(SBlockHeader); }

namespace {

uint64_t RoundUp(uint64_t value, uint64_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

}  // namespace

bool CFileBlockCache::Initialize(void* area, uint64_t areaBytes, uint32_t blockSize) {
    Reset();
    if (area == nullptr || blockSize == 0 || blockSize > 0x7FFFFFC0u) return false;
    const uint64_t block = RoundUp(blockSize, 64);
    const auto base = reinterpret_cast<uintptr_t>(area);
    uint64_t count = areaBytes / (block + sizeof(SBlockHeader));
    for (;;) {
        if (count == 0) return false;
        const uintptr_t dataStart = RoundUp(base + count * sizeof(SBlockHeader), 64);
        if (dataStart - base + count * block <= areaBytes) break;
        if (count < 2) return false;
        --count;
    }
    if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;

    m_lock.Enter();
    m_area = static_cast<uint8_t*>(area);
    m_blockSize = static_cast<uint32_t>(block);
    m_blockCount = static_cast<int32_t>(count);
    m_scanLimit = std::clamp<int32_t>(m_blockCount / 5, 1, kMaxScanLimit);
    auto* headers = static_cast<SBlockHeader*>(area);
    auto* data = reinterpret_cast<uint8_t*>(RoundUp(base + count * sizeof(SBlockHeader), 64));
    m_mostRecent = m_leastRecent = m_free = nullptr;
    // Pushed in reverse so the free list hands blocks out in address order.
    for (uint64_t i = count; i-- > 0;) {
        SBlockHeader* header = new (&headers[i]) SBlockHeader;
        header->data = data + i * block;
        PushFree(header);
    }
    m_lock.Leave();
    return true;
}

void* CFileBlockCache::Reset() {
    m_lock.Enter();
    void* area = m_area;
    m_area = nullptr;
    m_mostRecent = m_leastRecent = m_free = nullptr;
    m_blockSize = 0;
    m_blockCount = 0;
    m_scanLimit = 0;
    m_lock.Leave();
    return area;
}

uint32_t CFileBlockCache::HashKey(std::u16string_view key) {
    // The units two at a time as one word (first unit low), all words XORed.
    uint32_t hash = 0;
    std::size_t i = 0;
    for (; i + 1 < key.size(); i += 2) {
        hash ^= uint32_t(key[i]) | (uint32_t(key[i + 1]) << 16);
    }
    if (i < key.size()) hash ^= uint32_t(key[i]);
    return hash;
}

bool CFileBlockCache::SameKey(const SBlockHeader& block, std::u16string_view key, uint32_t hash) const {
    return block.hash == hash && block.keyLength == key.size() &&
           std::memcmp(block.key, key.data(), key.size() * sizeof(char16_t)) == 0;
}

const CFileBlockCache::SBlockHeader* CFileBlockCache::NextUsed(const SBlockHeader* block) {
    return block->next;
}

CFileBlockCache::SBlockView CFileBlockCache::ViewOf(const SBlockHeader* block, uint32_t blockSize) {
    return SBlockView{block->offset, block->length, block->useCount,
                      block->data + block->offset % blockSize};
}

void CFileBlockCache::Unlink(SBlockHeader* block) {
    if (block->previous != nullptr) block->previous->next = block->next;
    else m_mostRecent = block->next;
    if (block->next != nullptr) block->next->previous = block->previous;
    else m_leastRecent = block->previous;
    block->previous = block->next = nullptr;
}

void CFileBlockCache::PushUsedFront(SBlockHeader* block) {
    block->previous = nullptr;
    block->next = m_mostRecent;
    if (m_mostRecent != nullptr) m_mostRecent->previous = block;
    else m_leastRecent = block;
    m_mostRecent = block;
}

void CFileBlockCache::PushFree(SBlockHeader* block) {
    block->previous = nullptr;
    block->next = m_free;
    m_free = block;
}

void CFileBlockCache::Clear(SBlockHeader* block) {
    block->length = 0;
    block->offset = 0;
    block->useCount = 0;
    block->keyLength = 0;
    block->key[0] = 0;
    block->hash = 0;
}

CFileBlockCache::SBlockHeader* CFileBlockCache::TakeBlock() {
    if (m_free != nullptr) {
        SBlockHeader* block = m_free;
        m_free = block->next;
        block->next = nullptr;
        return block;
    }
    // Age the blocks nearest the LRU end and take the least used of them (the one nearest
    // that end on ties).
    SBlockHeader* victim = nullptr;
    int32_t visited = 0;
    for (SBlockHeader* block = m_leastRecent; block != nullptr && visited < m_scanLimit;
         block = block->previous, ++visited) {
        --block->useCount;
        if (victim == nullptr || block->useCount < victim->useCount) victim = block;
    }
    if (victim != nullptr) Unlink(victim);
    return victim;
}

void CFileBlockCache::MergeNeighbours(SBlockHeader* block, std::u16string_view key, uint32_t hash) {
    const uint64_t window = WindowOf(block->offset);
    bool merged = true;
    while (merged) {  // absorbing one block may make the run touch another
        merged = false;
        for (SBlockHeader* other = m_mostRecent; other != nullptr; other = other->next) {
            if (other == block || !SameKey(*other, key, hash) || WindowOf(other->offset) != window) {
                continue;
            }
            const uint64_t start = block->offset;
            const uint64_t end = start + uint64_t(block->length);
            const uint64_t otherStart = other->offset;
            const uint64_t otherEnd = otherStart + uint64_t(other->length);
            if (otherStart > end || otherEnd < start) continue;
            if (otherStart < start) {
                std::memcpy(block->data + (otherStart - window), other->data + (otherStart - window),
                            start - otherStart);
            }
            if (otherEnd > end) {
                std::memcpy(block->data + (end - window), other->data + (end - window), otherEnd - end);
            }
            const uint64_t newStart = std::min(start, otherStart);
            block->length = static_cast<int32_t>(std::max(end, otherEnd) - newStart);
            block->offset = newStart;
            block->useCount = std::max(block->useCount, other->useCount);
            Unlink(other);
            Clear(other);
            PushFree(other);
            merged = true;
            break;
        }
    }
}

uint64_t CFileBlockCache::Lookup(std::u16string_view key, uint64_t offset, void* destination,
                                 uint64_t length) {
    if (key.size() > kMaxKeyLength || destination == nullptr) return 0;
    m_lock.Enter();
    uint64_t total = 0;
    if (m_area != nullptr) {
        const uint32_t hash = HashKey(key);
        auto* out = static_cast<uint8_t*>(destination);
        while (length > 0) {
            SBlockHeader* found = nullptr;
            for (SBlockHeader* block = m_mostRecent; block != nullptr; block = block->next) {
                if (SameKey(*block, key, hash) && block->offset <= offset &&
                    offset < block->offset + uint64_t(block->length)) {
                    found = block;
                    break;
                }
            }
            if (found == nullptr) break;
            if (found != m_mostRecent) {
                Unlink(found);
                PushUsedFront(found);
            }
            ++found->useCount;
            const uint64_t count =
                std::min(length, found->offset + uint64_t(found->length) - offset);
            std::memcpy(out, found->data + offset % m_blockSize, count);
            out += count;
            offset += count;
            total += count;
            length -= count;
        }
    }
    m_lock.Leave();
    return total;
}

void CFileBlockCache::Store(std::u16string_view key, uint64_t offset, const void* source,
                            uint64_t length, bool written) {
    if (key.size() > kMaxKeyLength || source == nullptr) return;
    m_lock.Enter();
    if (m_area == nullptr) {
        m_lock.Leave();
        return;
    }
    const uint32_t hash = HashKey(key);
    const auto* in = static_cast<const uint8_t*>(source);
    while (length > 0) {
        const uint64_t window = WindowOf(offset);
        const uint64_t piece = std::min(length, window + m_blockSize - offset);
        const uint64_t pieceEnd = offset + piece;

        SBlockHeader* found = nullptr;
        for (SBlockHeader* block = m_mostRecent; block != nullptr; block = block->next) {
            if (!SameKey(*block, key, hash) || WindowOf(block->offset) != window) continue;
            const uint64_t end = block->offset + uint64_t(block->length);
            if (block->offset <= pieceEnd && offset <= end) {
                found = block;
                break;
            }
        }

        if (found != nullptr) {
            const uint64_t start = found->offset;
            const uint64_t end = start + uint64_t(found->length);
            if (written) {
                std::memcpy(found->data + (offset - window), in, piece);
            } else {
                if (offset < start) std::memcpy(found->data + (offset - window), in, start - offset);
                if (pieceEnd > end) {
                    std::memcpy(found->data + (end - window), in + (end - offset), pieceEnd - end);
                }
            }
            const uint64_t newStart = std::min(start, offset);
            const uint64_t newEnd = std::max(end, pieceEnd);
            const bool grew = newStart != start || newEnd != end;
            found->offset = newStart;
            found->length = static_cast<int32_t>(newEnd - newStart);
            if (grew) MergeNeighbours(found, key, hash);
            if (found != m_mostRecent) {
                Unlink(found);
                PushUsedFront(found);
            }
            ++found->useCount;
        } else if (SBlockHeader* block = TakeBlock(); block != nullptr) {
            block->offset = offset;
            block->length = static_cast<int32_t>(piece);
            std::memcpy(block->key, key.data(), key.size() * sizeof(char16_t));
            block->key[key.size()] = 0;
            block->keyLength = static_cast<uint32_t>(key.size());
            block->hash = hash;
            std::memcpy(block->data + (offset - window), in, piece);
            block->useCount = 1;
            PushUsedFront(block);
        }
        offset += piece;
        in += piece;
        length -= piece;
    }
    m_lock.Leave();
}

void CFileBlockCache::Drop(std::u16string_view key) {
    if (key.size() > kMaxKeyLength) return;
    m_lock.Enter();
    const uint32_t hash = HashKey(key);
    SBlockHeader* block = m_mostRecent;
    while (block != nullptr) {
        SBlockHeader* next = block->next;
        if (SameKey(*block, key, hash)) {
            Unlink(block);
            Clear(block);
            PushFree(block);
        }
        block = next;
    }
    m_lock.Leave();
}

} // namespace jxgl
