#pragma once
// FileSettingsStore: the settings store kept in one ini file, by default
// $XDG_CONFIG_HOME/Brightmoor/IRONVALE SAGA/registry.ini. Each key is a [section] named by
// its full path, each value a `name=value` line with the value in decimal:
//
//   [Software\Brightmoor\IRONVALE SAGA\Graphic Setting]
//   Resolution=7
//
// The file is read on every call, so edits made while the game runs are seen, and is
// replaced atomically on every change. Lines the store cannot parse are kept as they are
// and read as missing; so are numbers that do not fit 32 bits. A file that exists but
// cannot be read is never overwritten: writes then fail.
//
//   platform::FileSettingsStore store(platform::FileSettingsStore::DefaultPath());

#include "platform/fs/settings_store.h"

#include <filesystem>
#include <mutex>

namespace platform {

class FileSettingsStore final : public ISettingsStore {
public:
    /// ConfigHome()/Brightmoor/IRONVALE SAGA/registry.ini; empty when there is no config folder.
    static std::filesystem::path DefaultPath();

    /// A store kept in `file`. With an empty path every value reads as missing and writes fail.
    explicit FileSettingsStore(std::filesystem::path file);

    bool OpenKey(std::u16string_view keyPath) override;
    bool CreateKey(std::u16string_view keyPath) override;
    std::optional<uint32_t> ReadDword(std::u16string_view keyPath, std::u16string_view valueName) override;
    bool WriteDword(std::u16string_view keyPath, std::u16string_view valueName, uint32_t value) override;

    /// The file this store reads and writes.
    const std::filesystem::path& Path() const { return m_file; }

private:
    std::filesystem::path m_file;
    std::mutex m_mutex;  // one read-modify-replace at a time within the process
};

} // namespace platform
