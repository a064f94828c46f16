#pragma once
// ISettingsStore: the per-user settings store shaped like the registry the game was written
// for: keys named by backslash paths, each holding named 32-bit values. Key paths and value
// names compare without regard to ASCII case, as the registry does.
//
//   platform::ISettingsStore& reg = *settingsStore;
//   const std::u16string_view key = u"Software\\Brightmoor\\IRONVALE SAGA\\Graphic Setting";
//   if (reg.OpenKey(key)) {
//       if (std::optional<uint32_t> v = reg.ReadDword(key, u"Vsync")) use(*v);
//   }
//   if (reg.CreateKey(key)) reg.WriteDword(key, u"Vsync", 1);
//
// Backends: FileSettingsStore (an ini file under the XDG config folder) and
// MemorySettingsStore (headless runs and tests, with failing writes on request).

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;

    /// Whether the key exists (a key the registry would open).
    virtual bool OpenKey(std::u16string_view keyPath) = 0;
    /// Opens the key, creating it when missing; false when it cannot be created.
    virtual bool CreateKey(std::u16string_view keyPath) = 0;
    /// Reads a DWORD value; empty when the key or the value is missing or cannot be read.
    virtual std::optional<uint32_t> ReadDword(std::u16string_view keyPath,
                                              std::u16string_view valueName) = 0;
    /// Stores a DWORD value, creating the key when missing; true once it is stored.
    virtual bool WriteDword(std::u16string_view keyPath, std::u16string_view valueName,
                            uint32_t value) = 0;
};

} // namespace platform
