// The headless store backend.

#include "platform/store/headless_store.h"

namespace platform {

bool HeadlessStore::Init() {
    m_started = m_initResult;
    return m_started;
}

void HeadlessStore::Shutdown() { m_started = false; }

void HeadlessStore::RunCallbacks() {
    if (!m_started) return;
    m_remoteCalls.Deliver();
    std::vector<bool> notices;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        notices.swap(m_queuedOverlay);
    }
    // Delivered outside the lock so a callback may queue the next notice.
    if (!m_overlayCallback) return;
    for (bool shown : notices) m_overlayCallback(shown);
}

int HeadlessStore::GetLaunchCommandLine(char* buffer, int size) {
    return CopyLaunchCommandLine(m_launchCommandLine, buffer, size);
}

const char* HeadlessStore::GetCurrentGameLanguage() { return m_language.c_str(); }

void HeadlessStore::SetOverlayCallback(OverlayCallback callback) { m_overlayCallback = std::move(callback); }

void HeadlessStore::QueueOverlay(bool shown) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queuedOverlay.push_back(shown);
}

} // namespace platform
