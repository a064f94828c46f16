#pragma once
// MemorySettingsStore: a settings store held in memory, for headless runs and tests. It
// behaves like the file store (names compare without regard to ASCII case) and can be told
// to refuse every change, as a full disk or a read-only folder would.
//
//   platform::MemorySettingsStore store;
//   store.WriteDword(u"Software\\X", u"Vsync", 3);
//   store.SetWritesFail(true);   // CreateKey of a new key and WriteDword now fail

#include "platform/fs/settings_store.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

namespace platform {

class MemorySettingsStore final : public ISettingsStore {
public:
    bool OpenKey(std::u16string_view keyPath) override;
    bool CreateKey(std::u16string_view keyPath) override;
    std::optional<uint32_t> ReadDword(std::u16string_view keyPath, std::u16string_view valueName) override;
    bool WriteDword(std::u16string_view keyPath, std::u16string_view valueName, uint32_t value) override;

    /// While true, creating a key and writing a value fail and change nothing.
    void SetWritesFail(bool fail) { m_writesFail.store(fail, std::memory_order_relaxed); }
    /// Number of values stored under the key (0 when the key is missing).
    size_t ValueCount(std::u16string_view keyPath);

private:
    // Keys and names are stored folded to lower case, so lookups ignore ASCII case.
    using Values = std::map<std::u16string, uint32_t>;
    std::map<std::u16string, Values> m_keys;
    std::mutex m_mutex;
    // Relaxed: a test flips it between calls; it orders nothing else.
    std::atomic<bool> m_writesFail{false};
};

} // namespace platform
