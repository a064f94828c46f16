#pragma once
// HeadlessStore: the store platform of headless runs and tests. Everything it answers is
// set by the test; overlay notices are queued and delivered by the next RunCallbacks, as
// the real client delivers them, and only while the store is started.
//
//   platform::HeadlessStore store;
//   store.SetLanguage("german");
//   store.Init();
//   store.SetOverlayCallback([&](bool shown) { ... });
//   store.QueueOverlay(true);
//   store.RunCallbacks();   // the callback sees true
//
// Remote files live in memory (RemoteFiles()); their calls complete at the next RunCallbacks.

#include "platform/store/store.h"

#include <mutex>
#include <string>
#include <vector>

namespace platform {

class HeadlessStore final : public IStore {
public:
    bool Init() override;
    void Shutdown() override;
    void RunCallbacks() override;
    int GetLaunchCommandLine(char* buffer, int size) override;
    const char* GetCurrentGameLanguage() override;
    void SetOverlayCallback(OverlayCallback callback) override;
    std::uint64_t GetUserId() override { return m_userId; }

    // Test controls. Set them between calls of the game code, not while it runs.
    /// What Init answers (true by default).
    void SetInitResult(bool started) { m_initResult = started; }
    /// The language GetCurrentGameLanguage answers ("english" by default).
    void SetLanguage(std::string language) { m_language = std::move(language); }
    /// The launch command line; empty for none (the default).
    void SetLaunchCommandLine(std::string commandLine) { m_launchCommandLine = std::move(commandLine); }
    /// The identity GetUserId answers (a fixed non-zero value by default).
    void SetUserId(std::uint64_t id) { m_userId = id; }
    /// Queues an overlay notice for the next RunCallbacks (may be called from any thread).
    void QueueOverlay(bool shown);
    /// Whether Init succeeded and Shutdown has not run since.
    bool IsStarted() const { return m_started; }
    /// The remote files (kept in memory) and their failure switch.
    MemoryRemoteFiles& RemoteFiles() { return m_remoteFiles; }
    /// Remote file calls not yet delivered or cancelled.
    std::size_t PendingRemoteCalls() const { return m_remoteCalls.PendingCount(); }

protected:
    RemoteFileCalls& RemoteCalls() override { return m_remoteCalls; }

private:
    bool m_initResult = true;
    std::uint64_t m_userId = 0x0110000100A1B2C3ull;
    bool m_started = false;
    std::string m_language = "english";
    std::string m_launchCommandLine;
    OverlayCallback m_overlayCallback;
    std::mutex m_queueMutex;
    std::vector<bool> m_queuedOverlay;  // guarded by m_queueMutex
    MemoryRemoteFiles m_remoteFiles;
    RemoteFileCalls m_remoteCalls{m_remoteFiles};
};

} // namespace platform
