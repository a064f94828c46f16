// The device lists and the shared device base (input_device.h).

#include "engine/input/input_device.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "platform/os/sync/critical_section.h"

#include <cstring>

namespace jxgl {
namespace {

constexpr SAllocTag kInputDeviceTag{3, 0, nullptr};

void FreeInputDeviceMemory(void* memory) {
    if (CCoreServices* services = EngineServices()) services->GetAllocator()->Free(memory);
}

} // namespace

bool CInputDevice::IsInstanceOpen(const SInputDeviceList& list, const std::array<uint8_t, 16>& instance) {
    for (const CInputDevice* d = list.head; d != nullptr; d = d->m_next) {
        if (d->m_device != 0 && d->m_identity.instance == instance) return true;
    }
    return false;
}

void* CInputDevice::Allocate(std::size_t size) {
    CCoreServices* services = EngineServices();
    if (services == nullptr) return nullptr;
    void* memory = services->GetAllocator()->Allocate(size, kInputDeviceTag);
    if (memory != nullptr) std::memset(memory, 0, size);
    return memory;
}

bool CInputDevice::Link(uint64_t device, const platform::input::DeviceIdentity& identity) {
    if (m_list.count >= kMaxInputDevices) return false;
    int32_t slot = 0;
    while (slot < kMaxInputDevices && (m_list.slotMask >> slot & 1) != 0) ++slot;
    if (slot == kMaxInputDevices) return false;
    m_device = device;
    m_identity = identity;
    m_slot = slot;
    m_list.slotMask = static_cast<uint16_t>(m_list.slotMask | 1u << slot);
    ++m_list.count;
    m_next = m_list.head;
    if (m_next != nullptr) m_next->m_prev = this;
    m_list.head = this;
    InitRefCount(1);
    if (m_device != 0) m_system->Acquire(m_device);
    return true;
}

void CInputDevice::OnFinalRelease() {
    platform::os::CriticalSection& lock = COsObject::CountLock();
    lock.Enter();
    if (m_device != 0) {
        m_system->Unacquire(m_device);
        m_system->CloseDevice(m_device);
    }
    OnDestroy();
    if (m_prev != nullptr) m_prev->m_next = m_next;
    if (m_next != nullptr) m_next->m_prev = m_prev;
    if (m_list.head == this) m_list.head = m_next;
    if (m_slot >= 0) m_list.slotMask = static_cast<uint16_t>(m_list.slotMask & ~(1u << m_slot));
    --m_list.count;
    lock.Leave();
    this->~CInputDevice();
    FreeInputDeviceMemory(this);
}

void CInputDevice::Discard(CInputDevice* device) {
    device->~CInputDevice();
    FreeInputDeviceMemory(device);
}

} // namespace jxgl
