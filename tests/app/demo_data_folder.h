#pragma once
// Test support: the data builder's start-up data in a fresh temporary folder that is the
// current directory while the object lives (the program reads "./asset/release"), with the
// silent sound library installed. The previous directory and sound library come back at the
// end and the folder is removed.
//
//   test::DemoDataFolder data;                          // or data({.omitDatabase = "..."})
//   WinMain(platform, SProcessEntryConfig{}, "", result);

#include "engine/sound/sound_library.h"
#include "platform/os/system/system_info.h"
#include "tools/game/startup_data_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

namespace test {

class DemoDataFolder {
public:
    explicit DemoDataFolder(const tools::StartupDataOptions& options = {}, bool withSound = true)
        : m_previous(platform::os::GetCurrentDirectory()), m_previousSound(quon::g_soundSystem) {
        static std::atomic<int> s_serial{0};
        folder = std::filesystem::temp_directory_path() /
                 ("ironvale_demo_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "_" +
                  std::to_string(s_serial++));
        std::filesystem::remove_all(folder);
        tools::WriteStartupData(folder / "asset/release", options);
        EXPECT_TRUE(platform::os::SetCurrentDirectory(folder.u16string()));
        quon::g_soundSystem = withSound ? m_sound.System() : nullptr;
    }
    ~DemoDataFolder() {
        quon::g_soundSystem = m_previousSound;
        platform::os::SetCurrentDirectory(m_previous);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    DemoDataFolder(const DemoDataFolder&) = delete;
    DemoDataFolder& operator=(const DemoDataFolder&) = delete;

    std::filesystem::path folder;

private:
    std::u16string m_previous;
    quon::SSoundSystem* m_previousSound;
    quon::CSilentSoundLibrary m_sound;
};

} // namespace test
