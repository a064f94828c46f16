// The local store backend.

#include "platform/store/local_store.h"

#include "platform/base/log.h"
#include "platform/fs/small_file.h"
#include "platform/fs/user_folders.h"
#include "platform/store/store.h"

#include <charconv>
#include <cstdio>
#include <random>
#include <string>

namespace platform {

namespace {

constexpr const char* kDefaultLanguage = "english";
// Two short lines are expected; anything much larger is not a profile.
constexpr size_t kMaxProfileBytes = 64 * 1024;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Remote files in a folder: each written whole through a temporary file and a rename.
class FolderRemoteFiles final : public RemoteFileBacking {
public:
    explicit FolderRemoteFiles(std::filesystem::path folder) : m_folder(std::move(folder)) {}
    bool Write(const std::string& name, std::span<const std::uint8_t> bytes) override {
        if (m_folder.empty()) return false;
        return WriteFileAtomically(m_folder / name,
                                   std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    std::optional<std::vector<std::uint8_t>> Read(const std::string& name) override {
        std::string text;
        if (m_folder.empty() || ReadSmallFile(m_folder / name, text, kMaxRemoteFileBytes) != FileReadStatus::Ok) {
            return std::nullopt;
        }
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }

private:
    std::filesystem::path m_folder;
};

class LocalStore final : public IStore {
public:
    explicit LocalStore(std::filesystem::path profile)
        : m_profile(std::move(profile)),
          m_remoteFiles(m_profile.empty() ? std::filesystem::path{} : m_profile.parent_path() / "remote") {}

    bool Init() override {
        m_language = kDefaultLanguage;
        m_launchCommandLine.clear();
        ReadProfile();
        if (m_userId == 0) m_userId = LoadOrCreateLocalUserId(m_profile.empty() ? std::filesystem::path{} : m_profile.parent_path() / "user_id");
        return true;
    }
    void Shutdown() override {}
    void RunCallbacks() override { m_remoteCalls.Deliver(); }
    int GetLaunchCommandLine(char* buffer, int size) override {
        return CopyLaunchCommandLine(m_launchCommandLine, buffer, size);
    }
    const char* GetCurrentGameLanguage() override { return m_language.c_str(); }
    void SetOverlayCallback(OverlayCallback) override {}
    std::uint64_t GetUserId() override { return m_userId; }

protected:
    RemoteFileCalls& RemoteCalls() override { return m_remoteCalls; }

private:
    void ReadProfile() {
        if (m_profile.empty()) return;
        std::string text;
        const FileReadStatus status = ReadSmallFile(m_profile, text, kMaxProfileBytes);
        if (status == FileReadStatus::Missing) return;
        if (status != FileReadStatus::Ok) {
            Log(LogLevel::Warning, "store: the profile \"" + m_profile.string() + "\" cannot be read; using the defaults");
            return;
        }
        std::string_view rest = text;
        while (!rest.empty()) {
            const size_t end = rest.find('\n');
            const std::string_view line = Trim(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
            const size_t eq = line.find('=');
            if (line.empty() || line.front() == '#' || line.front() == ';' || eq == std::string_view::npos) continue;
            const std::string_view key = Trim(line.substr(0, eq));
            const std::string_view value = Trim(line.substr(eq + 1));
            if (key == "language") {
                m_language = value.empty() ? kDefaultLanguage : std::string(value);
            } else if (key == "launch_command_line") {
                m_launchCommandLine = std::string(value);
            }
        }
    }

    std::filesystem::path m_profile;
    std::string m_language = kDefaultLanguage;
    std::string m_launchCommandLine;
    std::uint64_t m_userId = 0;
    FolderRemoteFiles m_remoteFiles;
    RemoteFileCalls m_remoteCalls{m_remoteFiles};
};

std::uint64_t RandomNonZeroUserId() {
    std::random_device device;
    for (;;) {
        const std::uint64_t id = (std::uint64_t{device()} << 32) ^ device();
        if (id != 0) return id;
    }
}

} // namespace

std::uint64_t LoadOrCreateLocalUserId(const std::filesystem::path& file) {
    if (file.empty()) return RandomNonZeroUserId();
    std::string text;
    if (ReadSmallFile(file, text, 256) == FileReadStatus::Ok) {
        std::uint64_t id = 0;
        const std::string_view digits = Trim(std::string_view(text).substr(0, text.find('\n')));
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id, 16);
        if (error == std::errc{} && end == digits.data() + digits.size() && id != 0) return id;
        Log(LogLevel::Warning, "store: \"" + file.string() + "\" holds no identity; making a new one");
    }
    const std::uint64_t id = RandomNonZeroUserId();
    char line[32];
    std::snprintf(line, sizeof line, "%016llx\n", static_cast<unsigned long long>(id));
    if (!WriteFileAtomically(file, line)) {
        Log(LogLevel::Warning, "store: the identity cannot be kept in \"" + file.string() + "\"");
    }
    return id;
}

std::filesystem::path LocalStoreProfilePath() {
    const std::filesystem::path data = DataHome();
    if (data.empty()) return {};
    return data / kGameFolder / "store" / "profile.ini";
}

std::unique_ptr<IStore> CreateLocalStore() { return CreateLocalStore(LocalStoreProfilePath()); }

std::unique_ptr<IStore> CreateLocalStore(std::filesystem::path profileFile) {
    return std::make_unique<LocalStore>(std::move(profileFile));
}

} // namespace platform
