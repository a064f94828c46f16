// The in-memory settings store.

#include "platform/fs/memory_settings_store.h"

namespace platform {

namespace {

std::u16string Fold(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return out;
}

} // namespace

bool MemorySettingsStore::OpenKey(std::u16string_view keyPath) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_keys.count(Fold(keyPath)) != 0;
}

bool MemorySettingsStore::CreateKey(std::u16string_view keyPath) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::u16string key = Fold(keyPath);
    if (m_keys.count(key) != 0) return true;
    if (m_writesFail.load(std::memory_order_relaxed) || key.empty()) return false;
    m_keys.emplace(key, Values{});
    return true;
}

std::optional<uint32_t> MemorySettingsStore::ReadDword(std::u16string_view keyPath, std::u16string_view valueName) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto key = m_keys.find(Fold(keyPath));
    if (key == m_keys.end()) return std::nullopt;
    const auto value = key->second.find(Fold(valueName));
    if (value == key->second.end()) return std::nullopt;
    return value->second;
}

bool MemorySettingsStore::WriteDword(std::u16string_view keyPath, std::u16string_view valueName, uint32_t value) {
    if (m_writesFail.load(std::memory_order_relaxed) || keyPath.empty() || valueName.empty()) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keys[Fold(keyPath)][Fold(valueName)] = value;
    return true;
}

size_t MemorySettingsStore::ValueCount(std::u16string_view keyPath) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto key = m_keys.find(Fold(keyPath));
    return key == m_keys.end() ? 0 : key->second.size();
}

} // namespace platform
