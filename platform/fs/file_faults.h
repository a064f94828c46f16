#pragma once
// Test hooks of the file layer: make the system calls under file.h transfer fewer bytes than
// asked, fail, or find a file gone between the path's resolution and its opening. Settings
// are process-wide and thread-safe; ResetFileFaults clears them all.
//
//   platform::fs::SetTransferLimit(7);                     // every system read/write moves <= 7 bytes
//   platform::fs::InjectReadFailures(1, platform::fs::ERROR_READ_FAULT);
//   platform::fs::SetBeforeOpenHook([](const std::string& host) { std::remove(host.c_str()); });

#include <cstdint>
#include <functional>
#include <string>

namespace platform::fs {

/// Caps each system read and write at `bytes` (0: no cap). Positioned transfers still move
/// everything: they loop over the short transfers.
void SetTransferLimit(std::uint64_t bytes);
/// Makes the next `count` system reads fail with `error` (a Windows error number).
void InjectReadFailures(int count, std::uint32_t error);
/// Makes the next `count` system writes fail with `error`.
void InjectWriteFailures(int count, std::uint32_t error);
/// Runs `hook` with the host path after an open has resolved it and before the system opens
/// it (empty: none). A hook that deletes the file shows a file vanishing under the caller.
void SetBeforeOpenHook(std::function<void(const std::string& hostPath)> hook);
/// Runs `hook` on the reading thread before each positioned system read (empty: none). A
/// hook that waits shows what other threads do while a read is in progress.
void SetBeforeReadHook(std::function<void()> hook);
/// Clears every setting above.
void ResetFileFaults();

namespace detail {
std::uint64_t TransferLimit();
std::uint32_t ConsumeReadFailure();   // 0 when none is pending
std::uint32_t ConsumeWriteFailure();  // 0 when none is pending
void RunBeforeOpenHook(const std::string& hostPath);
void RunBeforeReadHook();
} // namespace detail

} // namespace platform::fs
