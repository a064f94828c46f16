// Process-wide fault settings of the file layer (tests only).

#include "platform/fs/file_faults.h"

#include <atomic>
#include <mutex>

namespace platform::fs {

namespace {

std::mutex g_faultLock;
std::uint64_t g_transferLimit = 0;
int g_readFailures = 0;
std::uint32_t g_readError = 0;
int g_writeFailures = 0;
std::uint32_t g_writeError = 0;
std::function<void(const std::string&)> g_beforeOpen;
std::function<void()> g_beforeRead;
// Relaxed: a cheap "anything set?" test on every system call; the values themselves are read
// under g_faultLock, which orders them.
std::atomic<bool> g_anySet{false};

void UpdateAnySetLocked() {
    g_anySet.store(g_transferLimit != 0 || g_readFailures > 0 || g_writeFailures > 0 || g_beforeOpen != nullptr ||
                       g_beforeRead != nullptr,
                   std::memory_order_relaxed);
}

// Uses up one armed failure of a kind (`failures` and its `error`, both read under g_faultLock):
// its error, or 0 when none is armed.
std::uint32_t ConsumeFailure(int& failures, const std::uint32_t& error) {
    if (!g_anySet.load(std::memory_order_relaxed)) return 0;
    std::lock_guard<std::mutex> hold(g_faultLock);
    if (failures == 0) return 0;
    --failures;
    const std::uint32_t armed = error;
    UpdateAnySetLocked();
    return armed;
}

} // namespace

void SetTransferLimit(std::uint64_t bytes) {
    std::lock_guard<std::mutex> hold(g_faultLock);
    g_transferLimit = bytes;
    UpdateAnySetLocked();
}

void InjectReadFailures(int count, std::uint32_t error) {
    std::lock_guard<std::mutex> hold(g_faultLock);
    g_readFailures = count > 0 ? count : 0;
    g_readError = error;
    UpdateAnySetLocked();
}

void InjectWriteFailures(int count, std::uint32_t error) {
    std::lock_guard<std::mutex> hold(g_faultLock);
    g_writeFailures = count > 0 ? count : 0;
    g_writeError = error;
    UpdateAnySetLocked();
}

void SetBeforeOpenHook(std::function<void(const std::string& hostPath)> hook) {
    std::lock_guard<std::mutex> hold(g_faultLock);
    g_beforeOpen = std::move(hook);
    UpdateAnySetLocked();
}

void SetBeforeReadHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> hold(g_faultLock);
    g_beforeRead = std::move(hook);
    UpdateAnySetLocked();
}

void ResetFileFaults() {
    std::lock_guard<std::mutex> hold(g_faultLock);
    g_transferLimit = 0;
    g_readFailures = g_writeFailures = 0;
    g_readError = g_writeError = 0;
    g_beforeOpen = nullptr;
    g_beforeRead = nullptr;
    UpdateAnySetLocked();
}

namespace detail {

std::uint64_t TransferLimit() {
    if (!g_anySet.load(std::memory_order_relaxed)) return 0;
    std::lock_guard<std::mutex> hold(g_faultLock);
    return g_transferLimit;
}

std::uint32_t ConsumeReadFailure() { return ConsumeFailure(g_readFailures, g_readError); }

std::uint32_t ConsumeWriteFailure() { return ConsumeFailure(g_writeFailures, g_writeError); }

void RunBeforeOpenHook(const std::string& hostPath) {
    if (!g_anySet.load(std::memory_order_relaxed)) return;
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> hold(g_faultLock);
        hook = g_beforeOpen;
    }
    if (hook) hook(hostPath);
}

void RunBeforeReadHook() {
    if (!g_anySet.load(std::memory_order_relaxed)) return;
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> hold(g_faultLock);
        hook = g_beforeRead;
    }
    if (hook) hook();
}

} // namespace detail

} // namespace platform::fs
