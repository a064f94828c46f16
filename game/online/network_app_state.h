#pragma once
// NetworkAppState: the online layer's application state record. It carries the notice
// callback through which the online layer tells the application about its state (the
// session ends the game, a peer holds the battle...). The callback is installed once by
// the global systems start-up, before any online thread runs, and called from the online
// layer's threads afterwards. It also holds the flag word the title and movie states test
// (bit 0 while an online session is active; bits 1, 4, 5, 6 and 7 requests and marks of the
// title and movie flows) and the start-up byte (set when the start-up state leaves; the
// battle clears it while it stores the game and sets it again afterwards).
//
//   g_networkAppState.SetNoticeCallback(&OnNetworkAppNotice, nullptr);
//   g_networkAppState.Notify(0x131);
//   if ((g_networkAppState.flags.load() & kNetworkAppOnline) != 0) ...

#include <atomic>
#include <cstdint>

/// Bit 0 of the flag word: an online session is active.
inline constexpr uint32_t kNetworkAppOnline = 0x1;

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

    /// The flag word (see the file comment); read and written from any thread.
    std::atomic<uint32_t> flags{0};
    /// 1 once the start-up state has left (main thread only).
    uint8_t startupDone = 0;

private:
    NoticeCallback m_callback = nullptr;
    void* m_context = nullptr;
};

/// The process-wide record, constructed before the process entry runs.
extern NetworkAppState g_networkAppState;
