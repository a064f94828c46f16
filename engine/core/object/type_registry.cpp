// The type registry of the system object, the property layout index built when it closes,
// and the record index of loaded object databases.

#include "engine/core/object/type_registry.h"

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/object/type_info.h"

#include <cstring>

namespace quon {

namespace {

constexpr SAllocTag kRegistryTag{kObjectSystemRequester, 0, nullptr};

} // namespace

bool CQuonSystem::BeginTypeRegistration(std::uint32_t capacity) {
    if (m_typeIndexMemory != nullptr || (GetState() & (kStateRegistrationOpen | kStateRunning)) != 0 ||
        m_mainAllocator == nullptr || m_secondAllocator == nullptr) {
        return false;
    }
    const std::uint64_t bytes = HashIndexSizeFor(m_typeIndex, capacity);
    void* memory = m_mainAllocator->AllocateAligned(bytes, m_typeIndex.blockSize, kRegistryTag);
    if (memory == nullptr) return false;
    if (!SetStateBitsUnless(kStateRegistrationOpen, kStateRegistrationOpen | kStateRunning)) {
        m_mainAllocator->Free(memory);
        return false;
    }
    HashIndexInit(m_typeIndex, capacity, memory, bytes);
    m_typeIndexMemory = memory;
    m_registrationScratch = m_secondAllocator->AllocateZeroed(std::uint64_t{capacity} * 12, kRegistryTag);
    if (m_registrationScratch == nullptr) {
        CloseTypeRegistration();
        FreeIndexes();
        return false;
    }
    return true;
}

bool RegisterTypeInfo(CQuonSystem* system, std::uint32_t hash, ITypeInfo* type) {
    if (system == nullptr || type == nullptr) return false;
    const std::uint32_t state = system->GetState();
    if ((state & kStateRegistrationOpen) == 0 || (state & kStateRunning) != 0) return false;
    CHashIndex& index = system->m_typeIndex;
    if (index.count >= index.capacity) return false;
    if (hash == kHashIndexAbsent) return false;
    if (type->GetParentCount() == 0 && type->GetHash() != kRootTypeHash) return false;
    auto* hashes = static_cast<std::uint32_t*>(system->m_registrationScratch);
    if (hashes == nullptr) return false;
    for (std::uint32_t i = 0; i < index.count; ++i) {
        if (hashes[i] == hash) return false;
    }
    if (!type->Attach(system)) return false;
    auto* pointers = reinterpret_cast<ITypeInfo**>(hashes + index.capacity);
    hashes[index.count] = hash;
    pointers[index.count] = type;
    HashIndexAppend(index, hash);
    return true;
}

bool CQuonSystem::CloseTypeRegistration() {
    const std::uint32_t state = GetState();
    if ((state & kStateRegistrationOpen) == 0 || (state & kStateRunning) != 0) return false;
    const std::uint32_t capacity = m_typeIndex.capacity;
    HashIndexBuild(m_typeIndex);
    void* scratch = m_registrationScratch;
    if (scratch != nullptr) {
        auto* hashes = static_cast<std::uint32_t*>(scratch);
        auto* pointers = reinterpret_cast<ITypeInfo**>(hashes + capacity);
        // The item area still holds the sorted keys; every item is rewritten below.
        for (std::uint32_t i = 0; i < m_typeIndex.count; ++i) {
            const std::uint32_t p = HashIndexFind(m_typeIndex, hashes[i]);
            if (p < m_typeIndex.count) *static_cast<ITypeInfo**>(HashIndexItem(m_typeIndex, p)) = pointers[i];
        }
        m_registrationScratch = nullptr;
    }
    ClearStateBits(kStateRegistrationOpen);
    if (scratch != nullptr) {
        if ((m_configFlags & kConfigPropertyTables) != 0) BuildLayoutIndex(static_cast<std::uint32_t*>(scratch));
        m_secondAllocator->Free(scratch);
    }
    if (m_renderer != nullptr) m_renderer->OnTypesRegistered(this);
    return true;
}

void CQuonSystem::BuildLayoutIndex(std::uint32_t* hashes) {
    // Pass 1: the instantiable object types with layout descriptors, in registry order.
    std::uint32_t types = 0;
    std::uint64_t descriptors = 0;
    for (std::uint32_t i = 0; i < m_typeIndex.count; ++i) {
        ITypeInfo* type = *static_cast<ITypeInfo**>(HashIndexItem(m_typeIndex, i));
        if (type == nullptr || type->IsNullType() || !IsDerivedFromObjectType(type, this)) continue;
        auto* objectType = static_cast<IObjectTypeInfo*>(type);
        PropertyDescriptor descriptor;
        std::uint32_t n = 0;
        while (objectType->GetLayoutDescriptors(&descriptor, 1, n) != 0) ++n;
        if (n == 0) continue;
        hashes[types++] = type->GetHash();
        descriptors += n;
    }
    if (types == 0) return;

    // Pass 2: one block with the index and the descriptors behind it.
    const std::uint64_t indexBytes = HashIndexSizeFor(m_layoutIndex, types);
    const std::uint64_t bytes = indexBytes + descriptors * sizeof(PropertyDescriptor);
    void* memory = m_mainAllocator->AllocateAligned(bytes, m_layoutIndex.blockSize, kRegistryTag);
    if (memory == nullptr) return;  // no layout index: records then carry only copied values
    HashIndexInit(m_layoutIndex, types, memory, bytes);
    for (std::uint32_t t = 0; t < types; ++t) HashIndexAppend(m_layoutIndex, hashes[t]);
    HashIndexBuild(m_layoutIndex);
    auto* out = reinterpret_cast<PropertyDescriptor*>(static_cast<std::uint8_t*>(memory) + indexBytes);
    for (std::uint32_t t = 0; t < types; ++t) {
        auto* objectType = static_cast<IObjectTypeInfo*>(GetTypeInfo(hashes[t]));
        const std::uint32_t p = HashIndexFind(m_layoutIndex, hashes[t]);
        if (objectType == nullptr || p >= m_layoutIndex.count) continue;
        SLayoutIndexItem item;
        item.first = out;
        for (;;) {
            PropertyDescriptor descriptor;
            if (objectType->GetLayoutDescriptors(&descriptor, 1, item.count) == 0) break;
            *out++ = descriptor;
            ++item.count;
        }
        *static_cast<SLayoutIndexItem*>(HashIndexItem(m_layoutIndex, p)) = item;
    }
    m_layoutIndexMemory = memory;
}

ITypeInfo* CQuonSystem::GetTypeInfo(std::uint32_t hash) const {
    // While the registry is open the tree is not built and the items hold raw keys.
    if (m_typeIndexMemory == nullptr || (GetState() & kStateRegistrationOpen) != 0) return nullptr;
    const std::uint32_t p = HashIndexFind(m_typeIndex, hash);
    if (p >= m_typeIndex.count) return nullptr;
    return *static_cast<ITypeInfo**>(HashIndexItem(m_typeIndex, p));
}

const SLayoutIndexItem* CQuonSystem::FindLayoutDescriptors(std::uint32_t typeHash) const {
    if (m_layoutIndexMemory == nullptr) return nullptr;
    const std::uint32_t p = HashIndexFind(m_layoutIndex, typeHash);
    if (p >= m_layoutIndex.count) return nullptr;
    return static_cast<const SLayoutIndexItem*>(HashIndexItem(m_layoutIndex, p));
}

std::uint64_t DatabaseRecordIndexSize(std::uint32_t recordCount) {
    CHashIndex index;
    HashIndexSetup(index, 64, sizeof(void*));
    return HashIndexSizeFor(index, recordCount);
}

namespace {

// Walks the records, calling `visit(key, address)`; false when a record leaves the bytes.
template <typename Visit>
bool WalkDatabaseRecords(const void* records, std::uint64_t recordBytes, std::uint32_t count, Visit visit) {
    const auto* p = static_cast<const std::uint8_t*>(records);
    std::uint64_t offset = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (recordBytes - offset < 16 || offset > recordBytes) return false;
        std::uint32_t words[4];
        std::memcpy(words, p + offset, sizeof(words));
        const std::uint64_t length = (std::uint64_t{words[2]} + 3) & ~std::uint64_t{3};
        if (length < 16 || length > recordBytes - offset) return false;
        visit(words[3], p + offset);
        offset += length;
    }
    return true;
}

} // namespace

SDatabaseRecordIndex* BuildDatabaseRecordIndex(SDatabaseRecordIndex* out, const std::uint32_t* header,
                                               const void* records, std::uint64_t recordBytes,
                                               void* memory, std::uint64_t size, bool flag) {
    if (out == nullptr || header == nullptr || memory == nullptr) return nullptr;
    const std::uint32_t count = header[4];
    if (size < DatabaseRecordIndexSize(count)) return nullptr;
    if (!WalkDatabaseRecords(records, recordBytes, count, [](std::uint32_t, const void*) {})) return nullptr;
    out->flags = flag ? 0x80000000u : 0u;
    std::memcpy(out->header, header, sizeof(out->header));
    HashIndexSetup(out->index, 64, sizeof(void*));
    HashIndexInit(out->index, count, memory, size);
    WalkDatabaseRecords(records, recordBytes, count,
                        [&](std::uint32_t key, const void*) { HashIndexAppend(out->index, key); });
    HashIndexBuild(out->index);
    // The item area holds the sorted keys now: a repeated key or the reserved filler key
    // could not be told apart by a lookup, so such a file is refused.
    const auto* sorted = reinterpret_cast<const std::uint32_t*>(out->index.items);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (sorted[i] == kHashIndexAbsent || (i != 0 && sorted[i] == sorted[i - 1])) {
            jxgl::DebugPrintf("BuildDatabaseRecordIndex: key 0x%08x repeated or reserved; file refused\n", sorted[i]);
            return nullptr;
        }
    }
    WalkDatabaseRecords(records, recordBytes, count, [&](std::uint32_t key, const void* record) {
        const std::uint32_t p = HashIndexFind(out->index, key);
        if (p < out->index.count) *static_cast<const void**>(HashIndexItem(out->index, p)) = record;
    });
    return out;
}

const void* FindDatabaseRecord(const SDatabaseRecordIndex& index, std::uint32_t key) {
    const std::uint32_t p = HashIndexFind(index.index, key);
    if (p >= index.index.count) return nullptr;
    return *static_cast<const void* const*>(HashIndexItem(index.index, p));
}

void CQuonSystem::FreeIndexes() {
    if (m_mainAllocator != nullptr) {
        if (m_typeIndexMemory != nullptr) m_mainAllocator->Free(m_typeIndexMemory);
        if (m_layoutIndexMemory != nullptr) m_mainAllocator->Free(m_layoutIndexMemory);
    }
    m_typeIndexMemory = nullptr;
    m_layoutIndexMemory = nullptr;
    HashIndexSetup(m_typeIndex, 64, sizeof(ITypeInfo*));
    HashIndexSetup(m_layoutIndex, 64, sizeof(SLayoutIndexItem));
}

} // namespace quon
