// The headless input backend (headless_input.h).

#include "platform/input/headless_input.h"

#include <algorithm>

namespace platform::input {

DeviceIdentity MakeDeviceIdentity(DeviceKind kind, std::uint32_t serial, std::uint16_t vendorId, std::uint16_t productId) {
    DeviceIdentity identity;
    identity.kind = kind;
    for (int i = 0; i < 4; ++i) identity.instance[i] = static_cast<std::uint8_t>(serial >> (8 * i));
    identity.instance[4] = static_cast<std::uint8_t>(kind);
    const std::uint32_t word = std::uint32_t{vendorId} | std::uint32_t{productId} << 16;
    for (int i = 0; i < 4; ++i) identity.product[i] = static_cast<std::uint8_t>(word >> (8 * i));
    return identity;
}

std::unique_ptr<IInputSystem> CreateHeadlessInput() { return std::make_unique<HeadlessInput>(); }

HeadlessInput::Device* HeadlessInput::Find(std::uint64_t device) {
    auto it = m_devices.find(device);
    return it == m_devices.end() ? nullptr : &it->second;
}

const HeadlessInput::Device* HeadlessInput::Find(std::uint64_t device) const {
    auto it = m_devices.find(device);
    return it == m_devices.end() ? nullptr : &it->second;
}

HeadlessInput::Device* HeadlessInput::Usable(std::uint64_t device) {
    Device* d = Find(device);
    return d != nullptr && d->attached && d->opened && d->acquired && !d->lost ? d : nullptr;
}

void HeadlessInput::EnumerateDevices(DeviceKind kind, std::vector<DeviceIdentity>& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_deviceInterface) return;
    for (const auto& [id, device] : m_devices) {
        if (device.attached && device.identity.kind == kind) out.push_back(device.identity);
    }
}

std::uint64_t HeadlessInput::OpenDevice(const std::array<std::uint8_t, 16>& instance) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& [id, device] : m_devices) {
        if (device.attached && device.identity.instance == instance) {
            device.opened = true;
            return id;
        }
    }
    return 0;
}

void HeadlessInput::CloseDevice(std::uint64_t device) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Device* d = Find(device)) {
        d->opened = false;
        d->acquired = false;
    }
}

bool HeadlessInput::Acquire(std::uint64_t device) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Device* d = Find(device);
    if (d == nullptr || !d->attached || !d->opened) return false;
    d->acquired = true;
    d->lost = false;
    ++d->acquireCount;
    return true;
}

void HeadlessInput::Unacquire(std::uint64_t device) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Device* d = Find(device)) d->acquired = false;
}

std::int32_t HeadlessInput::Poll(std::uint64_t device) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Device* d = Find(device);
    if (d == nullptr || !d->attached || !d->opened) return kPollInputLost;
    if (!d->acquired) return kPollNotAcquired;
    if (d->lost) return kPollInputLost;
    return d->noEffect ? kPollNoEffect : kPollOk;
}

bool HeadlessInput::ReadJoystick(std::uint64_t device, JoystickState& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Device* d = Usable(device);
    if (d == nullptr) return false;
    out = d->joystick;
    return true;
}

bool HeadlessInput::ReadMouse(std::uint64_t device, MouseState& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Device* d = Usable(device);
    if (d == nullptr) return false;
    out = d->mouse;
    // Movement is relative: read once. Buttons stay as reported.
    d->mouse.dx = d->mouse.dy = d->mouse.dz = 0;
    return true;
}

std::int32_t HeadlessInput::ReadKeyEvents(std::uint64_t device, KeyEvent* out, std::int32_t capacity) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Device* d = Usable(device);
    if (d == nullptr) return -1;
    std::int32_t count = 0;
    while (count < capacity && !d->keys.empty()) {
        out[count++] = d->keys.front();
        d->keys.pop_front();
    }
    return count;
}

bool HeadlessInput::GetJoystickCapabilities(std::uint64_t device, JoystickCapabilities& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Device* d = Find(device);
    if (d == nullptr || !d->attached) return false;
    out = d->caps;
    return true;
}

bool HeadlessInput::SetJoystickForce(std::uint64_t device, const ConstantForce& force) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Device* d = Usable(device);
    if (d == nullptr || d->caps.forceFeedbackAxes == 0) return false;
    d->forces.push_back(force);
    return true;
}

std::uint32_t HeadlessInput::GetGamepadState(std::int32_t user, GamepadState& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (user < 0 || user > 3 || !m_padConnected[user]) return kErrorDeviceNotConnected;
    out = m_pads[user];
    return 0;
}

void HeadlessInput::SetGamepadVibration(std::int32_t user, std::uint16_t left, std::uint16_t right) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (user >= 0 && user <= 3) m_vibration[user] = {left, right};
}

std::uint64_t HeadlessInput::Plug(const DeviceIdentity& identity) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::uint64_t id = m_nextId++;
    m_devices[id].identity = identity;
    return id;
}

void HeadlessInput::Unplug(std::uint64_t device) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Device* d = Find(device)) d->attached = false;
}

void HeadlessInput::LoseDevice(std::uint64_t device) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Device* d = Find(device)) d->lost = true;
}

void HeadlessInput::SetJoystickReport(std::uint64_t device, const JoystickState& state) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Device* d = Find(device)) d->joystick = state;
}

void HeadlessInput::SetMouseReport(std::uint64_t device, const MouseState& state, bool noEffect) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Device* d = Find(device)) {
        d->mouse = state;
        d->noEffect = noEffect;
    }
}

void HeadlessInput::QueueKeyEvents(std::uint64_t device, const std::vector<KeyEvent>& events) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Device* d = Find(device)) d->keys.insert(d->keys.end(), events.begin(), events.end());
}

void HeadlessInput::SetGamepad(std::int32_t user, const GamepadState* state) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (user < 0 || user > 3) return;
    m_padConnected[user] = state != nullptr;
    if (state != nullptr) m_pads[user] = *state;
}

std::pair<std::uint16_t, std::uint16_t> HeadlessInput::GetVibration(std::int32_t user) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return user >= 0 && user <= 3 ? m_vibration[user] : std::pair<std::uint16_t, std::uint16_t>{};
}

void HeadlessInput::SetJoystickCapabilities(std::uint64_t device, const JoystickCapabilities& caps) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Device* d = Find(device)) d->caps = caps;
}

std::vector<ConstantForce> HeadlessInput::GetJoystickForces(std::uint64_t device) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Device* d = Find(device);
    return d != nullptr ? d->forces : std::vector<ConstantForce>{};
}

int HeadlessInput::AcquireCount(std::uint64_t device) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Device* d = Find(device);
    return d != nullptr ? d->acquireCount : 0;
}

} // namespace platform::input
