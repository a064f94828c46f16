#pragma once
// NetworkAppState: the online layer's application state record. It carries the notice
// callback through which the online layer tells the application about its state (the
// session ends the game, a peer holds the battle...). The callback is installed once by
// the global systems start-up, before any online thread runs, and called from the online
// layer's threads afterwards.
//
//   g_networkAppState.SetNoticeCallback(&OnNetworkAppNotice, nullptr);
//   g_networkAppState.Notify(0x131);

#include <cstdint>

class NetworkAppState {
public:
    /// Receives one notice code with the context given at installation.
    using NoticeCallback = void (*)(void* context, uint32_t code);

    /// Installs (or, with null, removes) the notice callback.
    void SetNoticeCallback(NoticeCallback callback, void* context) {
        m_callback = callback;
        m_context = context;
    }
    /// Passes a notice to the callback; nothing when none is installed.
    void Notify(uint32_t code) const {
        if (m_callback != nullptr) m_callback(m_context, code);
    }
    /// Whether a callback is installed.
    bool HasNoticeCallback() const { return m_callback != nullptr; }

private:
    NoticeCallback m_callback = nullptr;
    void* m_context = nullptr;
};

/// The process-wide record, constructed before the process entry runs.
extern NetworkAppState g_networkAppState;
