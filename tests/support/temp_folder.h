#pragma once
// A temporary folder for one test: made fresh, removed with everything in it.
//
//   test::TempFolder folder;
//   WriteFile(folder.Path() / "registry.ini", ...);

#include <filesystem>

namespace test {

/// Fresh folder under the test's temporary home; removed by the destructor.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    /// Absolute path of the folder.
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

/// The per-process temporary home that test_main.cpp made (HOME points here).
const std::filesystem::path& TestHome();

} // namespace test
