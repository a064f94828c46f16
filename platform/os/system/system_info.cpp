// Machine and process facts over sched_getaffinity, /proc/self/status, getcwd and chdir.

#include "platform/os/system/system_info.h"

#include "platform/base/log.h"
#include "platform/base/unicode.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sched.h>
#include <unistd.h>

namespace platform::os {

std::uint32_t GetProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<std::uint32_t>(count);
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<std::uint32_t>(online) : 1;
}

namespace system_info {

/// The number after "<field>:" in /proc/self/status, or 0.
std::uint64_t ReadStatusField(const char* field) {
    std::ifstream in("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        return std::strtoull(line.c_str() + prefix.size(), nullptr, 10);
    }
    return 0;
}

} // namespace system_info

using namespace system_info;

std::uint64_t GetPeakResidentBytes() { return ReadStatusField("VmHWM") * 1024; }

std::uint32_t GetProcessThreadCount() { return static_cast<std::uint32_t>(ReadStatusField("Threads")); }

std::u16string GetCurrentDirectory() {
    std::string buffer(PATH_MAX, '\0');
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(std::strlen(buffer.c_str()));
            return ToUtf16(buffer);
        }
        if (errno != ERANGE || buffer.size() > (std::size_t{1} << 20)) {
            Log(LogLevel::Warning, std::string("current directory unreadable: ") + std::strerror(errno));
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool SetCurrentDirectory(std::u16string_view path) {
    if (path.empty() || path.find(u'\0') != std::u16string_view::npos) {
        Log(LogLevel::Warning, "current directory refused: empty path or embedded NUL");
        return false;
    }
    const std::string native = ToUtf8(path);
    if (chdir(native.c_str()) != 0) {
        Log(LogLevel::Warning, "current directory " + native + " refused: " + std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace platform::os
