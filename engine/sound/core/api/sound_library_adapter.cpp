#include "engine/sound/core/api/sound_library_adapter.h"

#include "engine/sound/core/api/manager.h"

namespace quon {
namespace sound_library_adapter {

// The library's memory: the main heap (manager, tables, output), the object heap and the
// configuration heap (banks and their registration).
constexpr std::uint32_t kHeapSizes[3] = {4u << 20, 4u << 20, 8u << 20};

} // namespace sound_library_adapter

CJxsl2SoundLibrary::CJxsl2SoundLibrary() {
    m_system.libraryInterface = this;
    m_system.output = this;
}

CJxsl2SoundLibrary::~CJxsl2SoundLibrary() { Stop(); }

bool CJxsl2SoundLibrary::Start(const std::vector<std::uint8_t>& config, Jxsl2AudioEngineFactory factory, std::string* why) {
    using sound_library_adapter::kHeapSizes;
    Stop();
    m_memory.resize(static_cast<std::size_t>(kHeapSizes[0]) + kHeapSizes[1] + kHeapSizes[2]);
    std::byte* region = m_memory.data();
    for (int i = 0; i < 3; ++i) {
        Jxsl2CreateHeap(region, kHeapSizes[i], &m_heaps[i]);
        region += kHeapSizes[i];
    }
    Jxsl2HlCreateInfo info;
    info.listenerCount = 1;
    info.allocator = m_heaps[0];
    info.objectAllocator = m_heaps[1];
    info.configAllocator = m_heaps[2];
    info.auxAllocator = m_heaps[2];
    info.configData = config.data();
    info.configSize = static_cast<std::uint32_t>(config.size());
    info.audioEngineFactory = std::move(factory);
    const std::int32_t result = info.CreateManager(&m_manager);
    if (result != 0) {
        if (why != nullptr) *why = "the sound library cannot start (" + std::to_string(result) + ")";
        m_manager = nullptr;
        Stop();
        return false;
    }
    return true;
}

void CJxsl2SoundLibrary::Stop() {
    if (m_manager != nullptr) {
        Jxsl2DestroyManager(m_manager);
        m_manager = nullptr;
    }
    for (IJxsl2Allocator*& heap : m_heaps) {
        if (heap != nullptr) Jxsl2DestroyHeap(heap, nullptr, nullptr);
        heap = nullptr;
    }
    m_memory.clear();
    m_memory.shrink_to_fit();
}

int32_t CJxsl2SoundLibrary::QueryStatus() { return m_manager != nullptr ? m_manager->IsReady() : -27; }

int32_t CJxsl2SoundLibrary::QueryRunning() { return QueryStatus() == 0 ? 0 : 1; }

int32_t CJxsl2SoundLibrary::QueryDeviceState() {
    if (m_manager == nullptr) return 3;
    const std::uint32_t status = m_manager->GetOutputStatus();
    return status == 2 ? 0 : static_cast<int32_t>(status);
}

std::string CJxsl2SoundLibrary::BackendName() { return m_manager != nullptr ? m_manager->OutputBackendName() : "none"; }

} // namespace quon
