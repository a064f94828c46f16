#pragma once
// Test support for the game's file layer: core services in a block owned by the test with
// their own engine file system, drive "C:" mapped onto a fresh temporary folder that is also
// the current directory (so "./LINKDATA0.IDX" names a file in it), and a game services record
// installed. Everything is torn down when the test ends.
//
//   test::GameFileSystem game;
//   game.WriteFile("LINKDATA0.IDX", bytes);
//   CFileReader reader("./LINKDATA0.IDX");

#include "engine/core/services/core_services.h"
#include "engine/file/fs/file_system.h"
#include "engine/file/game/game_services.h"
#include "platform/fs/file_faults.h"
#include "platform/fs/path_map.h"
#include "tests/engine/core/core_services_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>

namespace test {

class GameFileSystem {
public:
    explicit GameFileSystem(std::size_t blockSize = std::size_t{64} << 20) : m_block(blockSize) {
        EXPECT_TRUE(platform::fs::MapDrive(u"C:", m_folder.Path()));
        EXPECT_EQ(platform::fs::SetCurrentDirectory(u"C:\\"), 0u);
        jxgl::InstallFileSystemHooks();
        jxgl::SFileSystemSettings settings;
        settings.flags = jxgl::kFileSystemHdd | jxgl::kFileSystemMountCurrentDrive | jxgl::kFileSystemOsPaths;
        settings.handleCount = 16;
        settings.mountCount = 1;
        m_services = jxgl::CCoreServices::CreateInBlock(m_block.Data(), m_block.Size(), &settings);
        EXPECT_NE(m_services, nullptr);
        EXPECT_NE(m_services != nullptr ? m_services->GetFileSystem() : nullptr, nullptr);
        InstallGameServices(&m_gameServices);
    }
    ~GameFileSystem() {
        InstallGameServices(nullptr);
        if (m_services != nullptr) {
            EXPECT_EQ(m_services->Release(), 0) << "the services outlived the test";
        }
        jxgl::SetFileSystemHooks(nullptr);
        platform::fs::ResetFileFaults();
        platform::fs::ResetDriveMap();
    }
    GameFileSystem(const GameFileSystem&) = delete;
    GameFileSystem& operator=(const GameFileSystem&) = delete;

    jxgl::CCoreServices* Services() const { return m_services; }
    SGameServices& Game() { return m_gameServices; }
    const std::filesystem::path& Root() const { return m_folder.Path(); }

    void WriteFile(const std::string& name, std::span<const uint8_t> bytes) const {
        std::filesystem::create_directories((m_folder.Path() / name).parent_path());
        std::ofstream(m_folder.Path() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    TempFolder m_folder;
    AlignedBlock m_block;
    jxgl::CCoreServices* m_services = nullptr;
    SGameServices m_gameServices;
};

/// `size` bytes of a pattern that does not repeat every 256 bytes and compresses somewhat.
inline std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed = 1) {
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<uint8_t>((i / 7) ^ (state >> 28));
    }
    return bytes;
}

} // namespace test
