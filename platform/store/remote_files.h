#pragma once
// RemoteFileCalls: the store's remote (cloud) file storage, as asynchronous calls. A write or
// read starts a call and answers its id at once; the backend does the work, and the result
// reaches the handler set for the call at the next RunCallbacks, on the thread that runs
// them. Each backend owns one and says where the files live (RemoteFileBacking).
//
//   platform::CallId call = store.WriteRemoteFile("save.dat", bytes);   // 0: refused
//   store.SetCallResult(call, platform::kRemoteFileWriteCallback,
//                       [](const platform::RemoteFileResult& r) { if (r.ok) ... });
//   store.RunCallbacks();                                               // the handler runs
//
// File names are plain names: 1 to 255 characters of letters, digits, '.', '_' and '-', not
// starting with '.', so no name reaches outside the store's folder. A file holds at most
// kMaxRemoteFileBytes.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// Identifies one asynchronous store call; 0 is no call.
using CallId = std::uint64_t;

/// Callback ids of the remote file results.
inline constexpr int kRemoteFileWriteCallback = 1331;
inline constexpr int kRemoteFileReadCallback = 1332;
/// The largest remote file.
inline constexpr std::size_t kMaxRemoteFileBytes = std::size_t{100} << 20;

/// What a remote file call produced.
struct RemoteFileResult {
    CallId call = 0;
    int callbackId = 0;             ///< kRemoteFileWriteCallback or kRemoteFileReadCallback
    bool ok = false;                ///< the file was written, or read whole
    std::string name;
    std::vector<std::uint8_t> bytes;  ///< a read's contents
};

/// Receives one call's result.
using CallResultHandler = std::function<void(const RemoteFileResult& result)>;

/// Where a backend keeps its remote files.
class RemoteFileBacking {
public:
    virtual ~RemoteFileBacking() = default;
    /// Stores `bytes` as `name` whole or not at all; false when it cannot.
    virtual bool Write(const std::string& name, std::span<const std::uint8_t> bytes) = 0;
    /// The contents of `name`, or nothing when it is missing or unreadable.
    virtual std::optional<std::vector<std::uint8_t>> Read(const std::string& name) = 0;
};

/// Whether `name` is a plain remote file name.
bool IsRemoteFileName(std::string_view name);

/// The calls in flight and the results waiting for delivery.
class RemoteFileCalls {
public:
    explicit RemoteFileCalls(RemoteFileBacking& backing) : m_backing(backing) {}

    /// Starts a write (the bytes are copied); 0 for a bad name or a file too large.
    CallId Write(std::string_view name, std::span<const std::uint8_t> bytes);
    /// Starts a read; 0 for a bad name.
    CallId Read(std::string_view name);
    /// Sets the handler of `call`'s result, expected under `callbackId`; a result of another
    /// kind reaches it as a failure. Unknown calls are ignored.
    void SetCallResult(CallId call, int callbackId, CallResultHandler handler);
    /// Forgets `call`: its result is never delivered.
    void Cancel(CallId call);
    /// Does the pending work and hands each finished result to its handler (results whose
    /// handler is not set yet wait). Handlers run without the lock held and may start calls.
    void Deliver();
    /// Calls started and not yet delivered or cancelled.
    std::size_t PendingCount() const;

private:
    struct Call {
        RemoteFileResult result;
        std::vector<std::uint8_t> toWrite;
        bool done = false;
        int expected = 0;
        CallResultHandler handler;
    };
    CallId Start(int callbackId, std::string_view name, std::span<const std::uint8_t> bytes);

    RemoteFileBacking& m_backing;
    mutable std::mutex m_mutex;
    std::map<CallId, Call> m_calls;  // guarded by m_mutex
    CallId m_nextCall = 1;
};

/// Remote files kept in memory (the headless store's).
class MemoryRemoteFiles final : public RemoteFileBacking {
public:
    bool Write(const std::string& name, std::span<const std::uint8_t> bytes) override;
    std::optional<std::vector<std::uint8_t>> Read(const std::string& name) override;
    /// Makes every write fail (true) or succeed again (false).
    void SetWriteFailure(bool fail) { m_failWrites = fail; }
    /// The stored files.
    const std::map<std::string, std::vector<std::uint8_t>>& Files() const { return m_files; }

private:
    std::map<std::string, std::vector<std::uint8_t>> m_files;
    bool m_failWrites = false;
};

} // namespace platform
