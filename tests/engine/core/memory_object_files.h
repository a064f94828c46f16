#pragma once
// An in-memory quon::IObjectFiles for tests: named files are byte vectors; handles are files or
// ranges of them; opens, closes and reads are counted so tests can see how often the disk would
// have been touched.

#include "engine/core/io/object_input_stream_files.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

class CMemoryObjectFiles final : public quon::IObjectFiles {
public:
    std::map<std::string, std::vector<uint8_t>> files;
    int opens = 0;        ///< successful OpenFile calls
    int failedOpens = 0;
    int reads = 0;        ///< ReadFile calls
    std::vector<std::string> openedPaths;

    std::int32_t OpenFile(const char* path, std::uint32_t, std::int32_t, std::uint64_t* handle) override {
        auto it = files.find(path);
        if (it == files.end()) {
            ++failedOpens;
            return -26;
        }
        ++opens;
        openedPaths.push_back(path);
        *handle = NewHandle(Open{path, 0, it->second.size(), 0});
        return 0;
    }
    std::int32_t OpenFileRange(std::uint64_t file, std::uint64_t offset, std::uint64_t size, std::uint32_t,
                               std::int32_t, std::uint64_t* out) override {
        auto it = m_handles.find(file);
        if (it == m_handles.end()) return -16;
        const Open& base = it->second;
        if (offset > base.size) return -1;
        *out = NewHandle(Open{base.path, base.base + offset, std::min(size, base.size - offset), 0});
        return 0;
    }
    std::int32_t CloseFile(std::uint64_t* handle) override {
        if (m_handles.erase(*handle) == 0) return -16;
        *handle = 0;
        return 0;
    }
    std::int32_t ReadFile(std::uint64_t handle, void* buffer, std::uint64_t size, std::uint64_t* bytes) override {
        auto it = m_handles.find(handle);
        if (it == m_handles.end()) return -16;
        ++reads;
        Open& o = it->second;
        const std::vector<uint8_t>& data = files[o.path];
        const std::uint64_t end = std::min<std::uint64_t>(o.size, data.size() > o.base ? data.size() - o.base : 0);
        const std::uint64_t n = o.position < end ? std::min(size, end - o.position) : 0;
        if (n != 0) std::memcpy(buffer, data.data() + o.base + o.position, n);
        o.position += n;
        *bytes = n;
        return 0;
    }
    std::int32_t SeekFile(std::uint64_t handle, std::int64_t offset, std::int32_t mode, std::uint64_t* newPosition) override {
        auto it = m_handles.find(handle);
        if (it == m_handles.end()) return -16;
        Open& o = it->second;
        std::int64_t from = mode == 0 ? 0 : mode == 1 ? std::int64_t(o.position) : std::int64_t(o.size);
        std::int64_t to = offset > INT64_MAX - from ? INT64_MAX : from + offset;
        to = std::clamp<std::int64_t>(to, 0, std::int64_t(o.size));
        o.position = std::uint64_t(to);
        if (newPosition != nullptr) *newPosition = o.position;
        return 0;
    }
    std::uint64_t GetFileSize(std::uint64_t handle) override {
        auto it = m_handles.find(handle);
        return it == m_handles.end() ? 0 : it->second.size;
    }
    std::int32_t GetFilePath(std::uint64_t handle, char* out, std::size_t capacity) override {
        auto it = m_handles.find(handle);
        if (it == m_handles.end()) return -16;
        if (it->second.path.size() >= capacity) return -15;
        std::memcpy(out, it->second.path.c_str(), it->second.path.size() + 1);
        return 0;
    }
    std::int32_t GetFileDevice(std::uint64_t) override { return 2; }

    /// Handles open now.
    size_t OpenHandleCount() const { return m_handles.size(); }
    /// Whether a handle on `path` is open.
    bool IsOpen(const std::string& path) const {
        return std::any_of(m_handles.begin(), m_handles.end(), [&](const auto& h) { return h.second.path == path; });
    }

private:
    struct Open {
        std::string path;
        std::uint64_t base = 0;
        std::uint64_t size = 0;
        std::uint64_t position = 0;
    };
    std::uint64_t NewHandle(Open o) {
        const std::uint64_t id = m_next++;
        m_handles.emplace(id, std::move(o));
        return id;
    }
    std::map<std::uint64_t, Open> m_handles;
    std::uint64_t m_next = 100;
};

} // namespace testing_support
