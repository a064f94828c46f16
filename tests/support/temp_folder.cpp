#include "tests/support/temp_folder.h"

#include <atomic>
#include <string>
#include <system_error>

namespace test {

namespace {
std::atomic<unsigned> g_folderSerial{0};
}

TempFolder::TempFolder() {
    m_path = TestHome() / ("tmp" + std::to_string(g_folderSerial.fetch_add(1)));
    std::filesystem::create_directories(m_path);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace test
