// Memory byte reader: a cursor over caller-owned bytes with all-or-nothing reads.

#include "engine/script/vm/byte_reader.h"

#include "engine/script/vm/script_memory.h"

#include <cstring>
#include <new>

namespace zor {

class CMemoryByteReader::Block final : public IByteBlock {
public:
    Block(jxgl::IMemoryAllocator* allocator, const uint8_t* data, uint64_t size)
        : m_allocator(allocator), m_data(data), m_size(size) {}
    void Destroy() override {
        jxgl::IMemoryAllocator* allocator = m_allocator;
        this->~Block();
        ScriptFree(allocator, this);
    }
    const uint8_t* GetBase() const override { return m_data; }
    uint64_t GetSize() const override { return m_size; }

private:
    ~Block() = default;
    jxgl::IMemoryAllocator* m_allocator;
    const uint8_t* m_data;
    uint64_t m_size;
};

CMemoryByteReader* CMemoryByteReader::Create(const MemoryByteReaderCreateInfo& info) {
    if (info.allocator == nullptr || (info.data == nullptr && info.size != 0)) return nullptr;
    void* readerMemory = ScriptAllocate(info.allocator, sizeof(CMemoryByteReader));
    if (readerMemory == nullptr) return nullptr;
    void* blockMemory = ScriptAllocate(info.allocator, sizeof(Block));
    if (blockMemory == nullptr) {
        ScriptFree(info.allocator, readerMemory);
        return nullptr;
    }
    auto* reader = new (readerMemory) CMemoryByteReader();
    reader->m_allocator = info.allocator;
    reader->m_block = new (blockMemory) Block(info.allocator, static_cast<const uint8_t*>(info.data), info.size);
    return reader;
}

void CMemoryByteReader::Destroy() {
    jxgl::IMemoryAllocator* allocator = m_allocator;
    if (m_block != nullptr) m_block->Destroy();
    this->~CMemoryByteReader();
    ScriptFree(allocator, this);
}

IByteBlock* CMemoryByteReader::GetBlock() { return m_block; }

uint64_t CMemoryByteReader::GetRemaining() const {
    return m_block == nullptr ? 0 : m_block->GetSize() - m_position;
}

bool CMemoryByteReader::Read(void* destination, uint64_t n) {
    if (n > GetRemaining()) return false;
    if (n != 0) std::memcpy(destination, m_block->GetBase() + m_position, n);
    m_position += n;
    m_lastSize = n;
    return true;
}

bool CMemoryByteReader::Skip(uint64_t n) {
    if (n > GetRemaining()) return false;
    m_position += n;
    m_lastSize = n;
    return true;
}

}  // namespace zor
