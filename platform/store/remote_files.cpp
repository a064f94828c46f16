// The store's remote file calls (see remote_files.h).

#include "platform/store/remote_files.h"

namespace platform {

bool IsRemoteFileName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name.front() == '.') return false;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

CallId RemoteFileCalls::Start(int callbackId, std::string_view name, std::span<const std::uint8_t> bytes) {
    if (!IsRemoteFileName(name) || bytes.size() > kMaxRemoteFileBytes) return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    const CallId id = m_nextCall++;
    Call& call = m_calls[id];
    call.result.call = id;
    call.result.callbackId = callbackId;
    call.result.name = std::string(name);
    call.toWrite.assign(bytes.begin(), bytes.end());
    return id;
}

CallId RemoteFileCalls::Write(std::string_view name, std::span<const std::uint8_t> bytes) {
    return Start(kRemoteFileWriteCallback, name, bytes);
}

CallId RemoteFileCalls::Read(std::string_view name) { return Start(kRemoteFileReadCallback, name, {}); }

void RemoteFileCalls::SetCallResult(CallId call, int callbackId, CallResultHandler handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_calls.find(call);
    if (found == m_calls.end()) return;
    found->second.expected = callbackId;
    found->second.handler = std::move(handler);
}

void RemoteFileCalls::Cancel(CallId call) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.erase(call);
}

std::size_t RemoteFileCalls::PendingCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls.size();
}

void RemoteFileCalls::Deliver() {
    // Work first: each call not yet done runs against the backing once.
    std::vector<CallId> ids;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& [id, call] : m_calls) {
            if (!call.done) ids.push_back(id);
        }
    }
    for (const CallId id : ids) {
        Call work;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto found = m_calls.find(id);
            if (found == m_calls.end()) continue;  // cancelled meanwhile
            work.result = found->second.result;
            work.toWrite.swap(found->second.toWrite);
        }
        if (work.result.callbackId == kRemoteFileWriteCallback) {
            work.result.ok = m_backing.Write(work.result.name, work.toWrite);
        } else if (auto bytes = m_backing.Read(work.result.name)) {
            work.result.bytes = std::move(*bytes);
            work.result.ok = true;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_calls.find(id);
        if (found == m_calls.end()) continue;
        found->second.result = std::move(work.result);
        found->second.done = true;
    }
    // Then delivery of every finished call whose handler is set.
    std::vector<std::pair<CallResultHandler, RemoteFileResult>> ready;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_calls.begin(); it != m_calls.end();) {
            Call& call = it->second;
            if (!call.done || !call.handler) {
                ++it;
                continue;
            }
            if (call.expected != call.result.callbackId) {
                call.result.ok = false;
                call.result.bytes.clear();
            }
            ready.emplace_back(std::move(call.handler), std::move(call.result));
            it = m_calls.erase(it);
        }
    }
    for (auto& [handler, result] : ready) handler(result);
}

bool MemoryRemoteFiles::Write(const std::string& name, std::span<const std::uint8_t> bytes) {
    if (m_failWrites) return false;
    m_files[name].assign(bytes.begin(), bytes.end());
    return true;
}

std::optional<std::vector<std::uint8_t>> MemoryRemoteFiles::Read(const std::string& name) {
    const auto found = m_files.find(name);
    if (found == m_files.end()) return std::nullopt;
    return found->second;
}

} // namespace platform
