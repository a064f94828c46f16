// Small routines of the shader core.

#include "engine/gfx/shader/params/shader_routines.h"

#include "engine/core/services/core_services.h"

#include <atomic>
#include <cstring>

namespace jxgl {

namespace shader_routines {

std::atomic<uint32_t> g_serial{0};
std::atomic<ShaderSerialSource> g_source{CountSerial8};
std::atomic<void*> g_context{nullptr};

} // namespace shader_routines

float* ClearMatrices4(float* matrices) {
    std::memset(matrices, 0, 64 * sizeof(float));
    return matrices;
}

uint32_t CountSerial8(void* /*context*/) { return shader_routines::g_serial.fetch_add(1, std::memory_order_relaxed) & 0xFFu; }

uint32_t NextShaderSerial() {
    return shader_routines::g_source.load(std::memory_order_acquire)(
        shader_routines::g_context.load(std::memory_order_acquire));
}

void SetShaderSerialSource(ShaderSerialSource source, void* context) {
    shader_routines::g_context.store(context, std::memory_order_release);
    shader_routines::g_source.store(source != nullptr ? source : CountSerial8, std::memory_order_release);
}

bool KeyedRecordTable::Allocate(uint32_t capacity, IMemoryAllocator* allocator) {
    if (m_storage != nullptr) return false;
    if (allocator == nullptr && EngineServices() != nullptr) allocator = EngineServices()->GetAllocator();
    if (allocator == nullptr) return false;
    const uint64_t bytes = uint64_t{capacity} * kRecordBytes;
    void* storage = allocator->Allocate(bytes == 0 ? 1 : bytes, SAllocTag{kAllocRequester});
    if (storage == nullptr) return false;
    std::memset(storage, 0, bytes);
    m_allocator = allocator;
    m_storage = storage;
    m_records = static_cast<uint8_t*>(storage);
    m_capacity = capacity;
    m_used = 0;
    return true;
}

void KeyedRecordTable::ReleaseRecords() {
    if (m_storage != nullptr && m_allocator != nullptr) m_allocator->Free(m_storage);
    m_storage = nullptr;
    m_records = nullptr;
    m_allocator = nullptr;
    m_capacity = 0;
    m_used = 0;
}

uint32_t KeyedRecordTable::Key(uint32_t index) const {
    uint32_t key;
    std::memcpy(&key, m_records + uint64_t{index} * kRecordBytes, 4);
    return key;
}

uint8_t* KeyedRecordTable::Find(uint32_t key) const {
    for (uint32_t i = 0; i < m_used; ++i) {
        if (Key(i) == key) return m_records + uint64_t{i} * kRecordBytes;
    }
    return nullptr;
}

uint8_t* KeyedRecordTable::Insert(uint32_t key) {
    if (key == 0 || Find(key) != nullptr) return nullptr;
    for (uint32_t i = 0; i < m_capacity; ++i) {
        if (Key(i) != 0) continue;
        uint8_t* record = m_records + uint64_t{i} * kRecordBytes;
        std::memcpy(record, &key, 4);
        ++m_used;
        return record;
    }
    return nullptr;
}

} // namespace jxgl
