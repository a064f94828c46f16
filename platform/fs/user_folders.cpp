// XDG folder resolution. Only absolute values are taken: a relative one would depend on
// the current folder of whoever started the game.

#include "platform/fs/user_folders.h"

#include "platform/fs/small_file.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace platform {

namespace {

// user-dirs.dirs is a few lines of shell assignments; anything much larger is not one.
constexpr size_t kUserDirsMaxBytes = 64 * 1024;

// "/home/me/" and "/home/me" are one folder; keep the form without the trailing slash.
std::filesystem::path Normalized(std::string_view absolute) {
    std::filesystem::path path = std::filesystem::path(absolute).lexically_normal();
    if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    return path;
}

std::filesystem::path AbsoluteFromEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return {};
    return Normalized(value);
}

std::filesystem::path UnderHome(const char* relative) {
    const std::filesystem::path home = HomeFolder();
    return home.empty() ? home : home / relative;
}

std::string_view TrimField(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// One value of user-dirs.dirs: "$HOME/sub" or "/absolute", in double quotes, with
// backslash escapes. Anything else is not a usable folder.
std::filesystem::path ParseUserDirValue(std::string_view raw) {
    raw = TrimField(raw);
    if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') return {};
    raw = raw.substr(1, raw.size() - 2);
    std::string value;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
        value.push_back(raw[i]);
    }
    constexpr std::string_view kHome = "$HOME";
    if (value.compare(0, kHome.size(), kHome) == 0 &&
        value.size() > kHome.size() && value[kHome.size()] == '/') {
        const std::filesystem::path home = HomeFolder();
        if (home.empty()) return {};
        return Normalized((home / value.substr(kHome.size() + 1)).string());
    }
    if (!value.empty() && value.front() == '/') return Normalized(value);
    return {};
}

std::filesystem::path DocumentsFromUserDirs() {
    const std::filesystem::path config = ConfigHome();
    if (config.empty()) return {};
    std::string text;
    if (ReadSmallFile(config / "user-dirs.dirs", text, kUserDirsMaxBytes) != FileReadStatus::Ok) return {};
    constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = TrimField(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.compare(0, kKey.size(), kKey) == 0) return ParseUserDirValue(line.substr(kKey.size()));
    }
    return {};
}

} // namespace

std::filesystem::path HomeFolder() { return AbsoluteFromEnv("HOME"); }

std::filesystem::path ConfigHome() {
    std::filesystem::path p = AbsoluteFromEnv("XDG_CONFIG_HOME");
    return p.empty() ? UnderHome(".config") : p;
}

std::filesystem::path DataHome() {
    std::filesystem::path p = AbsoluteFromEnv("XDG_DATA_HOME");
    return p.empty() ? UnderHome(".local/share") : p;
}

std::filesystem::path DocumentsFolder() {
    std::filesystem::path p = AbsoluteFromEnv("XDG_DOCUMENTS_DIR");
    if (p.empty()) p = DocumentsFromUserDirs();
    return p.empty() ? UnderHome("Documents") : p;
}

} // namespace platform
