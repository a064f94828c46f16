// Engine paths to host paths: full-path rules, drive mapping, case-insensitive retry per
// component, confinement to the mapped folder, and the engine's current directory.

#include "platform/fs/path_map.h"

#include "platform/fs/file_errors.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace path_map_test {

namespace fs = platform::fs;

namespace {

class PathMap : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_c.Path() / "game" / "sub");
        std::filesystem::create_directories(m_data.Path() / "Movie");
        std::ofstream(m_data.Path() / "Movie" / "OP.bin") << "x";
        ASSERT_TRUE(fs::MapDrive(u"C:", m_c.Path()));
        ASSERT_TRUE(fs::MapDrive(u"data:", m_data.Path()));
        ASSERT_EQ(fs::SetCurrentDirectory(u"C:\\game\\sub"), fs::ERROR_SUCCESS);
    }
    void TearDown() override { fs::ResetDriveMap(); }

    test::TempFolder m_c;
    test::TempFolder m_data;
};

TEST_F(PathMap, FullPathNamesFollowTheCurrentDirectoryAndNeverClimbAboveTheRoot) {
    struct Case {
        std::u16string in;
        uint32_t error;
        std::u16string out;
    };
    const Case cases[] = {
        {u"x.bin", 0, u"C:\\game\\sub\\x.bin"},
        {u"..\\x.bin", 0, u"C:\\game\\x.bin"},
        {u"\\x.bin", 0, u"C:\\x.bin"},
        {u"c:/a/./b//../c", 0, u"C:\\a\\c"},
        {u"C:..\\..\\..\\..", 0, u"C:\\"},
        {u"C:x", 0, u"C:\\game\\sub\\x"},
        {u"DATA:movie\\op.bin", 0, u"DATA:\\movie\\op.bin"},
        {u"\\\\server\\share/f", 0, u"\\\\server\\share\\f"},
        {u"", fs::ERROR_INVALID_NAME, u""},
        {u"a\x01z", fs::ERROR_INVALID_NAME, u""},
        {u"C:\\a:b", fs::ERROR_INVALID_NAME, u""},
    };
    for (const Case& c : cases) {
        std::u16string out;
        EXPECT_EQ(fs::GetFullPathName(c.in, out), c.error) << std::string(c.in.begin(), c.in.end());
        EXPECT_EQ(out, c.out) << std::string(c.in.begin(), c.in.end());
    }
}

TEST_F(PathMap, EachComponentIsRetriedWithoutCaseOnlyWhenTheExactNameIsMissing) {
    std::string host;
    ASSERT_EQ(fs::ResolveHostPath(u"data:\\movie\\op.BIN", host), fs::ERROR_SUCCESS);
    EXPECT_EQ(host, (m_data.Path() / "Movie" / "OP.bin").string());
    // A missing last component keeps the spelling it was given (a file about to be made).
    ASSERT_EQ(fs::ResolveHostPath(u"DATA:/MOVIE/New.bin", host), fs::ERROR_SUCCESS);
    EXPECT_EQ(host, (m_data.Path() / "Movie" / "New.bin").string());
    // An exact match wins over a case-folded one.
    std::filesystem::create_directories(m_data.Path() / "movie");
    ASSERT_EQ(fs::ResolveHostPath(u"DATA:\\movie", host), fs::ERROR_SUCCESS);
    EXPECT_EQ(host, (m_data.Path() / "movie").string());
}

TEST_F(PathMap, ResolutionStaysInsideTheMappedFolderAndRefusesUnknownDrives) {
    std::string host;
    ASSERT_EQ(fs::ResolveHostPath(u"DATA:\\..\\..\\etc\\passwd", host), fs::ERROR_SUCCESS);
    EXPECT_EQ(host, (m_data.Path() / "etc" / "passwd").string());
    EXPECT_EQ(fs::ResolveHostPath(u"Q:\\x", host), fs::ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(fs::ResolveHostPath(u"\\\\server\\share\\x", host), fs::ERROR_BAD_NETPATH);
    EXPECT_TRUE(fs::UnmapDrive(u"DATA:"));
    EXPECT_EQ(fs::ResolveHostPath(u"DATA:\\Movie", host), fs::ERROR_PATH_NOT_FOUND);
}

TEST_F(PathMap, DriveTypesAndEngineFormsOfHostPaths) {
    EXPECT_EQ(fs::GetDriveType(u"C:\\"), fs::DRIVE_FIXED);
    EXPECT_EQ(fs::GetDriveType(u"Data:"), fs::DRIVE_FIXED);
    EXPECT_EQ(fs::GetDriveType(u"Z:\\"), fs::DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(fs::GetDriveType(u"\\\\server\\share"), fs::DRIVE_REMOTE);
    EXPECT_EQ(fs::EnginePathFromHost(m_data.Path() / "Movie" / "OP.bin"), u"DATA:\\Movie\\OP.bin");
    EXPECT_EQ(fs::EnginePathFromHost(m_c.Path()), u"C:\\");
    EXPECT_EQ(fs::EnginePathFromHost("/definitely/not/mapped"), u"");
    EXPECT_EQ(fs::DrivePart(u"data:x"), u"data:");
    EXPECT_EQ(fs::DrivePart(u"a b:x"), u"");
}

TEST_F(PathMap, CurrentDirectoryMustNameAnExistingFolder) {
    EXPECT_EQ(fs::GetCurrentDirectory(), u"C:\\game\\sub");
    EXPECT_EQ(fs::SetCurrentDirectory(u"..\\missing"), fs::ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(fs::SetCurrentDirectory(u"DATA:\\Movie\\OP.bin"), fs::ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(fs::GetCurrentDirectory(), u"C:\\game\\sub");
    EXPECT_EQ(fs::SetCurrentDirectory(u"data:\\MOVIE"), fs::ERROR_SUCCESS);
    EXPECT_EQ(fs::GetCurrentDirectory(), u"DATA:\\MOVIE");
    fs::ResetDriveMap();  // back to the host's working directory under "C:" = "/"
    const std::u16string current = fs::GetCurrentDirectory();
    ASSERT_GE(current.size(), 3u);
    EXPECT_EQ(current.substr(0, 3), u"C:\\");
}

} // namespace

}  // namespace path_map_test
