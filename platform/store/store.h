#pragma once
// IStore: the store platform the game runs under. The process entry starts it before the
// window exists and shuts it down last; the frame loop runs its callbacks once per frame,
// which is where notices such as the overlay opening or closing are delivered.
//
//   std::unique_ptr<platform::IStore> store = platform::CreateLocalStore();
//   if (!store->Init()) return 0;
//   store->SetOverlayCallback([](bool shown) { g_systemPause = shown; });
//   char line[1024] = {};
//   if (store->GetLaunchCommandLine(line, sizeof line) >= 1) ParseLobby(line);
//   ... every frame: store->RunCallbacks();
//   store->Shutdown();
//
// Remote files (WriteRemoteFile, ReadRemoteFile) are asynchronous store calls whose results
// RunCallbacks delivers; see remote_files.h.
//
// Backends: the local store (CreateLocalStore, local_store.h) and HeadlessStore
// (headless_store.h) for tests. The backend is chosen at start-up and handed down.

#include "platform/store/remote_files.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <utility>

namespace platform {

/// The store's language names, in the order of the game's language codes 0..8.
inline constexpr const char* kStoreLanguageNames[9] = {
    "japanese", "english", "french", "italian", "german", "spanish", "tchinese", "koreana", "schinese",
};

class IStore {
public:
    /// Receives the overlay notice: true when the overlay opened, false when it closed.
    using OverlayCallback = std::function<void(bool shown)>;

    virtual ~IStore() = default;

    /// Starts the store client; false when it did not start.
    virtual bool Init() = 0;
    /// Stops the client; no callback is delivered afterwards.
    virtual void Shutdown() = 0;
    /// Delivers the notices that arrived since the last call (once per frame, main thread).
    virtual void RunCallbacks() = 0;
    /// Copies the launch command line into `buffer` (at most size - 1 bytes and a NUL) and
    /// answers the bytes written including the NUL; below 1 when there is none.
    virtual int GetLaunchCommandLine(char* buffer, int size) = 0;
    /// The language the user chose for the game in the store, in UTF-8 ("english"); never
    /// null, valid until the next call or until the store is destroyed.
    virtual const char* GetCurrentGameLanguage() = 0;
    /// Sets (or clears, with an empty function) the receiver of the overlay notice.
    virtual void SetOverlayCallback(OverlayCallback callback) = 0;
    /// The signed-in user's 64-bit identity; never 0 once Init has succeeded.
    virtual std::uint64_t GetUserId() = 0;

    /// Starts writing `bytes` as remote file `name` (remote_files.h); the result comes under
    /// kRemoteFileWriteCallback. 0 when refused (a name that is not plain, a file too large).
    CallId WriteRemoteFile(std::string_view name, std::span<const std::uint8_t> bytes) {
        return RemoteCalls().Write(name, bytes);
    }
    /// Starts reading remote file `name`; the result comes under kRemoteFileReadCallback.
    /// 0 when refused.
    CallId ReadRemoteFile(std::string_view name) { return RemoteCalls().Read(name); }
    /// Sets the receiver of `call`'s result, delivered by a later RunCallbacks.
    void SetCallResult(CallId call, int callbackId, CallResultHandler handler) {
        RemoteCalls().SetCallResult(call, callbackId, std::move(handler));
    }
    /// Forgets `call`; its result is never delivered.
    void CancelCallResult(CallId call) { RemoteCalls().Cancel(call); }

protected:
    /// The backend's remote file calls (its RunCallbacks delivers them).
    virtual RemoteFileCalls& RemoteCalls() = 0;
    /// The shared copy rule of GetLaunchCommandLine; an empty text is no command line.
    static int CopyLaunchCommandLine(std::string_view text, char* buffer, int size);
};

} // namespace platform
