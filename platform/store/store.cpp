// Shared parts of the store backends.

#include "platform/store/store.h"

#include <cstring>

namespace platform {

int IStore::CopyLaunchCommandLine(std::string_view text, char* buffer, int size) {
    if (text.empty() || buffer == nullptr || size < 1) return 0;
    const size_t room = static_cast<size_t>(size) - 1;
    const size_t count = text.size() < room ? text.size() : room;
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count + 1);
}

} // namespace platform
