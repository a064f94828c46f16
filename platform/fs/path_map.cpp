// The drive map, the engine's current directory and the resolution of engine paths to host
// paths, with the per-component case-insensitive retry.

#include "platform/fs/path_map.h"

#include "platform/base/unicode.h"
#include "platform/fs/file_errors.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace platform::fs {

namespace {

struct Drive {
    std::u16string name;  // upper case, with its ':'
    std::filesystem::path folder;
};

std::mutex g_driveLock;
std::vector<Drive> g_drives{{u"C:", "/"}};
std::u16string g_currentDirectory;  // empty: the host's working directory

char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldNameCase(a[i]) != FoldNameCase(b[i])) return false;
    }
    return true;
}

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool IsNetworkPath(std::u16string_view path) {
    return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

std::u16string UpperName(std::u16string_view name) {
    std::u16string upper(name);
    for (char16_t& c : upper) c = UpperAscii(c);
    return upper;
}

bool IsDriveName(std::u16string_view name) {
    if (name.size() < 2 || name.back() != u':') return false;
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        const char16_t c = name[i];
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
        if (!ok) return false;
    }
    return true;
}

const Drive* FindDriveLocked(std::u16string_view name) {
    for (const Drive& drive : g_drives) {
        if (EqualNoCase(drive.name, name)) return &drive;
    }
    return nullptr;
}

// Splits at separators, dropping empty components.
std::vector<std::u16string_view> SplitComponents(std::u16string_view text) {
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || IsSeparator(text[i])) {
            if (i > start) parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

bool HasBadUnit(std::u16string_view path) {
    return std::any_of(path.begin(), path.end(), [](char16_t c) { return c < 0x20; });
}

bool IsBadComponent(std::u16string_view part, bool allowWildcards) {
    for (char16_t c : part) {
        if (c == u':' || c == u'<' || c == u'>' || c == u'"' || c == u'|') return true;
        if (!allowWildcards && (c == u'*' || c == u'?')) return true;
    }
    return false;
}

std::u16string EnginePathFromHostLocked(const std::filesystem::path& host) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(host, error);
    if (error) return {};
    absolute = absolute.lexically_normal();
    const Drive* best = nullptr;
    size_t bestDepth = 0;
    std::filesystem::path bestRest;
    for (const Drive& drive : g_drives) {
        const std::filesystem::path rest = absolute.lexically_relative(drive.folder);
        if (rest.empty() || *rest.begin() == "..") continue;
        const size_t depth = static_cast<size_t>(std::distance(drive.folder.begin(), drive.folder.end()));
        const bool letter = drive.name.size() == 2;
        const bool bestLetter = best != nullptr && best->name.size() == 2;
        if (best == nullptr || depth > bestDepth || (depth == bestDepth && letter && !bestLetter)) {
            best = &drive;
            bestDepth = depth;
            bestRest = rest;
        }
    }
    if (best == nullptr) return {};
    std::u16string out = best->name + u"\\";
    bool first = true;
    for (const std::filesystem::path& part : bestRest) {
        if (part == "." || part.empty()) continue;
        if (!first) out += u'\\';
        out += ToUtf16(part.string());
        first = false;
    }
    return out;
}

std::u16string CurrentDirectoryLocked() {
    if (!g_currentDirectory.empty()) return g_currentDirectory;
    std::error_code error;
    const std::filesystem::path cwd = std::filesystem::current_path(error);
    if (error) return {};
    return EnginePathFromHostLocked(cwd);
}

std::u16string_view DrivePartOf(std::u16string_view path) {
    if (IsNetworkPath(path)) return {};
    const size_t colon = path.find(u':');
    if (colon == std::u16string_view::npos) return {};
    const std::u16string_view name = path.substr(0, colon + 1);
    return IsDriveName(name) ? name : std::u16string_view{};
}

std::uint32_t FullPathLocked(std::u16string_view path, std::u16string& out, bool allowWildcards) {
    out.clear();
    if (path.empty() || HasBadUnit(path)) return ERROR_INVALID_NAME;
    if (IsNetworkPath(path)) {
        out.assign(path);
        std::replace(out.begin(), out.end(), u'/', u'\\');
        return ERROR_SUCCESS;
    }
    std::u16string_view drive = DrivePartOf(path);
    std::u16string_view rest = path.substr(drive.size());
    std::u16string base;  // an absolute engine path the rest starts from
    if (!drive.empty()) {
        if (rest.empty() || !IsSeparator(rest[0])) {
            const std::u16string current = CurrentDirectoryLocked();
            base = EqualNoCase(DrivePartOf(current), drive) ? current : std::u16string(drive);
        } else {
            base.assign(drive);
        }
    } else {
        base = CurrentDirectoryLocked();
        if (base.empty()) return ERROR_INVALID_DRIVE;
        if (!rest.empty() && IsSeparator(rest[0])) base.assign(DrivePartOf(base));
    }
    const std::u16string_view baseDrive = DrivePartOf(base);
    if (baseDrive.empty()) return ERROR_INVALID_DRIVE;
    std::vector<std::u16string_view> parts = SplitComponents(std::u16string_view(base).substr(baseDrive.size()));
    for (std::u16string_view part : SplitComponents(rest)) {
        if (part == u".") continue;
        if (part == u"..") {
            if (!parts.empty()) parts.pop_back();  // never above the drive root
            continue;
        }
        if (IsBadComponent(part, allowWildcards)) return ERROR_INVALID_NAME;
        parts.push_back(part);
    }
    std::u16string result = UpperName(baseDrive);
    result += u'\\';
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) result += u'\\';
        result += parts[i];
    }
    out = std::move(result);
    return ERROR_SUCCESS;
}

bool Exists(const std::string& host) {
    struct stat info {};
    return ::lstat(host.c_str(), &info) == 0;
}

// The entry of `folder` equal to `name` without regard to case (the first in name order).
bool FindNoCase(const std::string& folder, std::u16string_view name, std::string& match) {
    DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string candidate = entry->d_name;
        if (candidate == "." || candidate == "..") continue;
        if (EqualNoCase(ToUtf16(candidate), name) && (!found || candidate < match)) {
            match = candidate;
            found = true;
        }
    }
    ::closedir(dir);
    return found;
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::uint32_t ResolveLocked(std::u16string_view path, std::string& out, bool allowWildcards) {
    out.clear();
    if (IsNetworkPath(path)) return ERROR_BAD_NETPATH;
    std::u16string full;
    if (const std::uint32_t error = FullPathLocked(path, full, allowWildcards); error != ERROR_SUCCESS) return error;
    const std::u16string_view drive = DrivePartOf(full);
    const Drive* mapped = FindDriveLocked(drive);
    if (mapped == nullptr) return ERROR_PATH_NOT_FOUND;
    const std::vector<std::u16string_view> parts = SplitComponents(std::u16string_view(full).substr(drive.size()));
    const std::string root = mapped->folder.string();
    std::string exact = root;
    for (std::u16string_view part : parts) exact = Join(exact, ToUtf8(part));
    if (parts.empty() || Exists(exact)) {
        out = exact;
        return ERROR_SUCCESS;
    }
    std::string current = root;
    size_t i = 0;
    for (; i < parts.size(); ++i) {
        const std::string name = ToUtf8(parts[i]);
        const std::string candidate = Join(current, name);
        if (Exists(candidate)) {
            current = candidate;
            continue;
        }
        std::string match;
        if (!FindNoCase(current, parts[i], match)) break;
        current = Join(current, match);
    }
    for (; i < parts.size(); ++i) current = Join(current, ToUtf8(parts[i]));
    out = current;
    return ERROR_SUCCESS;
}

} // namespace

char16_t FoldNameCase(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    return c;
}

bool MapDrive(std::u16string_view name, const std::filesystem::path& folder) {
    if (!IsDriveName(name) || folder.empty()) return false;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    if (error) return false;
    absolute = absolute.lexically_normal();
    if (absolute.has_filename() == false && absolute != absolute.root_path()) absolute = absolute.parent_path();
    std::lock_guard<std::mutex> hold(g_driveLock);
    const std::u16string upper = UpperName(name);
    for (Drive& drive : g_drives) {
        if (drive.name == upper) {
            drive.folder = absolute;
            return true;
        }
    }
    g_drives.push_back({upper, absolute});
    return true;
}

bool UnmapDrive(std::u16string_view name) {
    std::lock_guard<std::mutex> hold(g_driveLock);
    const std::u16string upper = UpperName(name);
    const auto it = std::find_if(g_drives.begin(), g_drives.end(), [&](const Drive& d) { return d.name == upper; });
    if (it == g_drives.end()) return false;
    g_drives.erase(it);
    return true;
}

void ResetDriveMap() {
    std::lock_guard<std::mutex> hold(g_driveLock);
    g_drives = {{u"C:", "/"}};
    g_currentDirectory.clear();
}

std::u16string_view DrivePart(std::u16string_view path) { return DrivePartOf(path); }

std::uint32_t GetDriveType(std::u16string_view root) {
    if (IsNetworkPath(root)) return DRIVE_REMOTE;
    const std::u16string_view drive = DrivePartOf(root);
    if (drive.empty()) return DRIVE_NO_ROOT_DIR;
    std::lock_guard<std::mutex> hold(g_driveLock);
    return FindDriveLocked(drive) != nullptr ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

std::uint32_t GetFullPathName(std::u16string_view path, std::u16string& out) {
    std::lock_guard<std::mutex> hold(g_driveLock);
    return FullPathLocked(path, out, true);
}

std::uint32_t ResolveHostPath(std::u16string_view path, std::string& out) {
    std::lock_guard<std::mutex> hold(g_driveLock);
    return ResolveLocked(path, out, false);
}

namespace detail {
// Resolution that lets the last component keep wildcards (find-first).
std::uint32_t ResolveHostPathForFind(std::u16string_view path, std::string& out) {
    std::lock_guard<std::mutex> hold(g_driveLock);
    return ResolveLocked(path, out, true);
}
} // namespace detail

std::u16string EnginePathFromHost(const std::filesystem::path& host) {
    std::lock_guard<std::mutex> hold(g_driveLock);
    return EnginePathFromHostLocked(host);
}

std::u16string GetCurrentDirectory() {
    std::lock_guard<std::mutex> hold(g_driveLock);
    return CurrentDirectoryLocked();
}

std::uint32_t SetCurrentDirectory(std::u16string_view path) {
    std::lock_guard<std::mutex> hold(g_driveLock);
    std::u16string full;
    if (const std::uint32_t error = FullPathLocked(path, full, false); error != ERROR_SUCCESS) return error;
    std::string host;
    if (const std::uint32_t error = ResolveLocked(full, host, false); error != ERROR_SUCCESS) return error;
    struct stat info {};
    if (::stat(host.c_str(), &info) != 0) return errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
    if (!S_ISDIR(info.st_mode)) return ERROR_PATH_NOT_FOUND;
    g_currentDirectory = full;
    return ERROR_SUCCESS;
}

} // namespace platform::fs
