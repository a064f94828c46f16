#pragma once
// Test support: an engine file system in a block owned by the test, with drive "C:" mapped
// onto a fresh temporary folder (platform drive map) and the engine's current directory at
// its root. Torn down (and the drive map reset) when the test ends.
//
//   test::FileSystemInBlock fs(jxgl::kFileSystemHdd | jxgl::kFileSystemOsPaths);
//   fs.WriteHostFile("game/x.bin", "bytes");
//   fs->Mount(u"C:\\game", u"DATA:");

#include "engine/file/fs/file_system.h"
#include "platform/fs/file_faults.h"
#include "platform/fs/path_map.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace test {

class FileSystemInBlock {
public:
    explicit FileSystemInBlock(uint32_t flags, int32_t handles = 8, int32_t mounts = 2,
                               const char16_t* currentDirectory = u"C:\\", int32_t blockCacheBytes = 0) {
        EXPECT_TRUE(platform::fs::MapDrive(u"C:", m_folder.Path()));
        std::filesystem::create_directories(m_folder.Path() / "game");
        EXPECT_EQ(platform::fs::SetCurrentDirectory(currentDirectory), 0u);
        m_settings.flags = flags;
        m_settings.handleCount = handles;
        m_settings.mountCount = mounts;
        m_settings.blockCacheBytes = blockCacheBytes;
        m_block.resize(jxgl::CFileSystem::GetWorkMemorySize(m_settings));
        m_result = jxgl::CFileSystem::Create(&m_fs, &m_settings, m_block.data(), m_block.size());
    }
    ~FileSystemInBlock() {
        if (m_fs != nullptr) {
            EXPECT_EQ(jxgl::CFileSystem::Destroy(m_fs), m_block.data());
        }
        platform::fs::ResetFileFaults();
        platform::fs::ResetDriveMap();
    }
    FileSystemInBlock(const FileSystemInBlock&) = delete;
    FileSystemInBlock& operator=(const FileSystemInBlock&) = delete;

    jxgl::CFileSystem* operator->() const { return m_fs; }
    jxgl::CFileSystem* Get() const { return m_fs; }
    int32_t CreateResult() const { return m_result; }
    const std::filesystem::path& Root() const { return m_folder.Path(); }

    void WriteHostFile(const std::string& name, const std::string& bytes) const {
        std::filesystem::create_directories((m_folder.Path() / name).parent_path());
        std::ofstream(m_folder.Path() / name, std::ios::binary) << bytes;
    }
    std::string ReadHostFile(const std::string& name) const {
        std::ifstream in(m_folder.Path() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    TempFolder m_folder;
    jxgl::SFileSystemSettings m_settings;
    std::vector<uint8_t> m_block;
    jxgl::CFileSystem* m_fs = nullptr;
    int32_t m_result = -1;
};

} // namespace test
