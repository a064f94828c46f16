#include "platform/os/system/environment.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform::os {

bool SetEnvironmentVariable(const char* name, const char* value) {
    return name != nullptr && value != nullptr && setenv(name, value, 1) == 0;
}

std::string MakeTemporaryFolder(const std::string& prefix) {
    std::error_code error;
    const std::filesystem::path root = std::filesystem::temp_directory_path(error);
    if (error) return {};
    std::string pattern = (root / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

} // namespace platform::os
