// The engine file system over real files in a temporary drive: creation and its refusals,
// mounts and path resolution, handles (reads past the end, seeks, close twice, stale ids,
// range handles outliving their parent), failures that close the file, path information and
// deletion, and creation through the core services.

#include "engine/file/fs/file_system.h"

#include "engine/core/services/core_services.h"
#include "engine/file/fs/file_device.h"
#include "platform/fs/file_errors.h"
#include "platform/os/system/fault_injection.h"
#include "tests/engine/file/file_system_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace file_system_test {

using namespace jxgl;

namespace {

constexpr uint32_t kHddWithOsPaths = kFileSystemHdd | kFileSystemOsPaths;

std::string Bytes(size_t count) {
    std::string text(count, '\0');
    for (size_t i = 0; i < count; ++i) text[i] = static_cast<char>('a' + i % 26);
    return text;
}

TEST(FileSystemCreate, RefusesBadSettingsAndMemory) {
    SFileSystemSettings settings;
    settings.flags = kFileSystemHdd;
    std::vector<uint8_t> block(CFileSystem::GetWorkMemorySize(settings));
    CFileSystem* fs = nullptr;
    EXPECT_EQ(CFileSystem::Create(nullptr, &settings, block.data(), block.size()), kFileErrorInvalidArgument);
    EXPECT_EQ(CFileSystem::Create(&fs, &settings, nullptr, block.size()), kFileErrorInvalidArgument);
    EXPECT_EQ(CFileSystem::Create(&fs, &settings, block.data(), block.size() - 1), kFileErrorInvalidArgument);
    struct Bad {
        uint32_t flags;
        int32_t handles;
        int32_t mounts;
        int32_t priority;
    };
    const Bad bad[] = {
        {kFileSystemHdd, 0, 1, 0},                     // no handles
        {kFileSystemHdd, 4, 0, 0},                     // no mounts
        {kFileSystemOsPaths, 4, 1, 0},                 // no device
        {kFileSystemHdd, 4, 1, 3},                     // priority outside -2..2
    };
    for (const Bad& b : bad) {
        SFileSystemSettings s;
        s.flags = b.flags;
        s.handleCount = b.handles;
        s.mountCount = b.mounts;
        s.threadPriority = b.priority;
        std::vector<uint8_t> memory(CFileSystem::GetWorkMemorySize(s));
        EXPECT_EQ(CFileSystem::Create(&fs, &s, memory.data(), memory.size()), kFileErrorInvalidArgument);
        EXPECT_EQ(fs, nullptr);
    }
    EXPECT_EQ(CFileSystem::Destroy(nullptr), nullptr);
}

TEST(FileSystemCreate, AThreadThatCannotBeMadeFailsCreation) {
    platform::os::InjectCreationFailures(platform::os::OsObjectKind::Thread, 1);
    test::FileSystemInBlock fs(kFileSystemHdd | kFileSystemNw);
    platform::os::InjectCreationFailures(platform::os::OsObjectKind::Thread, 0);
    EXPECT_EQ(fs.CreateResult(), kFileErrorNoThread);
    EXPECT_EQ(fs.Get(), nullptr);
}

TEST(FileSystemCreate, TheCoreServicesMakeTheirFileSystemThroughTheHooks) {
    InstallFileSystemHooks();
    struct Uninstall {
        ~Uninstall() { SetFileSystemHooks(nullptr); }  // other tests make services without them
    } uninstall;
    {
        std::vector<uint8_t> block(std::size_t{4} << 20);
        SFileSystemSettings settings;
        settings.flags = kFileSystemHdd;
        settings.mountCount = 1;
        CCoreServices* services = CCoreServices::CreateInBlock(block.data(), block.size(), &settings);
        ASSERT_NE(services, nullptr);
        CFileSystem* owned = services->GetFileSystem();
        ASSERT_NE(owned, nullptr);
        EXPECT_TRUE(owned->IsInitialized());
        // A second file system is refused while the services own one.
        std::vector<uint8_t> other(CFileSystem::GetWorkMemorySize(settings));
        CFileSystem* second = nullptr;
        EXPECT_EQ(CFileSystem::Create(&second, &settings, other.data(), other.size()), kFileErrorServicesOwnOne);
        EXPECT_EQ(services->Release(), 0);
    }
}

class FileSystem : public ::testing::Test {
protected:
    FileSystem() : m_fs(kHddWithOsPaths) {}
    void SetUp() override {
        ASSERT_EQ(m_fs.CreateResult(), 0);
        ASSERT_EQ(m_fs->Mount(u"C:\\game", u"DATA:"), 0);
    }
    uint64_t Open(const char16_t* path, uint32_t flags = kFileOpenRead) {
        uint64_t handle = 0;
        EXPECT_EQ(m_fs->OpenFile(path, flags, kFilePriorityDefault, &handle, 0, false), 0);
        return handle;
    }

    test::FileSystemInBlock m_fs;
};

TEST_F(FileSystem, PathsResolveAgainstMountsAndTheirCurrentDirectories) {
    ASSERT_EQ(m_fs->Mount(u"C:\\other", u"SAVE:"), 0);
    struct Case {
        std::u16string path;
        int32_t result;
        const char16_t* mount;
        std::u16string relative;
    };
    const Case cases[] = {
        {u"DATA:x/../y", 0, u"DATA:", u"/y"},
        {u"data:/a\\b/", 0, u"DATA:", u"/a/b/"},
        {u"SAVE:slot0.dat", 0, u"SAVE:", u"/slot0.dat"},
        {u"x.bin", 0, u"DATA:", u"/x.bin"},  // the first mount is current
        {u"DATA:..", kFileErrorBadPath, nullptr, u""},
        {u"DATA:a//b", kFileErrorBadPath, nullptr, u""},
        {u"DATA://a", kFileErrorBadPath, nullptr, u""},
        {u"NOPE:x", kFileErrorBadPath, nullptr, u""},
        {u"\\\\server\\share\\x", kFileErrorBadPath, nullptr, u""},
        {u"DATA:a\x01", kFileErrorBadPath, nullptr, u""},
    };
    for (const Case& c : cases) {
        CFileMount* mount = nullptr;
        char16_t relative[kFilePathCapacity];
        EXPECT_EQ(m_fs->ResolvePath(c.path.c_str(), u'/', &mount, relative), c.result)
            << std::string(c.path.begin(), c.path.end());
        if (c.result != 0) continue;
        ASSERT_NE(mount, nullptr);
        EXPECT_EQ(std::u16string(mount->name), c.mount);
        EXPECT_EQ(std::u16string(relative), c.relative);
    }
    std::u16string deep = u"DATA:";
    for (int i = 0; i < 600; ++i) deep += u"ab/";
    CFileMount* mount = nullptr;
    char16_t relative[kFilePathCapacity];
    EXPECT_EQ(m_fs->ResolvePath(deep.c_str(), u'/', &mount, relative), kFileErrorText);

    ASSERT_EQ(m_fs->SetCurrentDirectory(u"SAVE:/user/"), 0);
    EXPECT_EQ(std::u16string(m_fs->GetCurrentMount()->name), u"SAVE:");
    ASSERT_EQ(m_fs->ResolvePath(u"a/../b", u'\\', &mount, relative), 0);
    EXPECT_EQ(std::u16string(mount->name), u"SAVE:");
    EXPECT_EQ(std::u16string(relative), u"\\user\\b");
    ASSERT_EQ(m_fs->ResolvePath(u"\\b", u'/', &mount, relative), 0);
    EXPECT_EQ(std::u16string(relative), u"/b");
}

TEST_F(FileSystem, MountRefusals) {
    EXPECT_EQ(m_fs->Mount(u"C:\\x", u"data:"), kFileErrorMountExists);
    EXPECT_EQ(m_fs->Mount(u"C:\\x", u"DA TA:"), kFileErrorInvalidArgument);
    EXPECT_EQ(m_fs->Mount(u"C:\\x", u"D:X"), kFileErrorInvalidArgument);
    EXPECT_EQ(m_fs->Mount(u"C:\\x", u"X"), kFileErrorInvalidArgument);
    EXPECT_EQ(m_fs->Mount(u"game", u"GAME:"), kFileErrorBadPath);
    EXPECT_EQ(m_fs->Mount(u"Q:\\x", u"GAME:"), kFileErrorBadPath);  // a drive the host does not map
    EXPECT_EQ(m_fs->Mount(nullptr, u"GAME:"), kFileErrorInvalidArgument);
    EXPECT_EQ(m_fs->Mount(u"C:\\x", u"GAME:"), 0);
    EXPECT_EQ(m_fs->Mount(u"C:\\x", u"MORE:"), kFileErrorNoMount);
}

TEST_F(FileSystem, ReadsAreClampedToTheEndAndSeeksToTheSize) {
    m_fs.WriteHostFile("game/x.bin", Bytes(100));
    const uint64_t handle = Open(u"DATA:x.bin");
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(m_fs->GetFileSize(handle), 100u);
    char buffer[200] = {};
    uint64_t got = 99;
    uint64_t position = 0;
    ASSERT_EQ(m_fs->SeekFile(handle, -10, 2, &position, false), 0);
    EXPECT_EQ(position, 90u);
    ASSERT_EQ(m_fs->ReadFile(handle, buffer, 100, &got, false), 0);
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(std::string(buffer, 10), Bytes(100).substr(90));
    EXPECT_EQ(m_fs->GetFilePosition(handle), 100u);
    ASSERT_EQ(m_fs->ReadFile(handle, buffer, 100, &got, false), 0);  // at the end: 0 bytes
    EXPECT_EQ(got, 0u);
    ASSERT_EQ(m_fs->ReadFileAt(handle, 26, buffer, 3, &got, false), 0);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(m_fs->GetFilePosition(handle), 29u);

    EXPECT_EQ(m_fs->SeekFile(handle, -5, 0, &position, false), 0);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(m_fs->SeekFile(handle, 500, 0, &position, false), 0);
    EXPECT_EQ(position, 100u);
    EXPECT_EQ(m_fs->SeekFile(handle, 500, 1, &position, true), 0);
    EXPECT_EQ(position, 600u);
    EXPECT_EQ(m_fs->SeekFile(handle, 0, 3, &position, false), kFileErrorInvalidArgument);
    EXPECT_EQ(m_fs->WriteFile(handle, "x", 1, &got, false), kFileErrorNotWritable);
    uint64_t copy = handle;
    EXPECT_EQ(m_fs->CloseFile(&copy, false), 0);
}

TEST_F(FileSystem, ClosingTwiceAndStaleIdsAreRefused) {
    m_fs.WriteHostFile("game/a.bin", "a");
    uint64_t handle = Open(u"DATA:a.bin");
    const uint64_t old = handle;
    ASSERT_EQ(m_fs->CloseFile(&handle, false), 0);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(m_fs->CloseFile(&handle, false), kFileErrorBadHandle);
    // The slot is bound again with a new serial: the old id stays dead.
    uint64_t again = Open(u"DATA:a.bin");
    EXPECT_NE(again, old);
    EXPECT_EQ((again >> 6), (old >> 6));
    char byte = 0;
    EXPECT_EQ(m_fs->ReadFile(old, &byte, 1, nullptr, false), kFileErrorBadHandle);
    EXPECT_EQ(m_fs->ReadFile(63, &byte, 1, nullptr, false), kFileErrorBadHandle);
    EXPECT_EQ(m_fs->GetFileSize(old), 0u);
    EXPECT_EQ(m_fs->GetFilePriority(old), kFilePriorityDefault);
    EXPECT_EQ(m_fs->CloseFile(&again, false), 0);
}

TEST_F(FileSystem, ARangeHandleOutlivesItsParentAndClosesTheFileLast) {
    m_fs.WriteHostFile("game/r.bin", Bytes(100));
    uint64_t parent = Open(u"DATA:r.bin");
    uint64_t range = 0;
    ASSERT_EQ(m_fs->OpenFileRange(parent, 10, 20, kFileOpenRead, 3, &range), 0);
    uint64_t inner = 0;
    ASSERT_EQ(m_fs->OpenFileRange(range, 5, 10, kFileOpenRead, 3, &inner), 0);
    uint64_t refused = 0;
    EXPECT_EQ(m_fs->OpenFileRange(range, 15, 10, kFileOpenRead, 3, &refused), kFileErrorInvalidArgument);
    EXPECT_EQ(m_fs->OpenFileRange(parent, 90, 11, kFileOpenRead, 3, &refused), kFileErrorInvalidArgument);
    EXPECT_EQ(m_fs->OpenFileRange(parent, 0, 1, kFileOpenRead | kFileOpenWrite, 3, &refused), kFileErrorNotWritable);
    ASSERT_EQ(m_fs->CloseFile(&parent, false), 0);
    ASSERT_EQ(m_fs->CloseFile(&inner, false), 0);

    char buffer[64] = {};
    uint64_t got = 0;
    EXPECT_EQ(m_fs->GetFileSize(range), 20u);
    ASSERT_EQ(m_fs->ReadFile(range, buffer, sizeof buffer, &got, false), 0);
    EXPECT_EQ(got, 20u);
    EXPECT_EQ(std::string(buffer, 20), Bytes(100).substr(10, 20));
    SFileInfo info;
    ASSERT_EQ(m_fs->GetFileInfo(range, &info), 0);
    EXPECT_EQ(info.size, 20u);
    EXPECT_STREQ(info.path, "");
    EXPECT_EQ(info.media, kFileMediaFixed);

    // All 8 slots: the range holds one entry; 7 more opens fit, the 8th does not.
    std::vector<uint64_t> handles;
    for (int i = 0; i < 7; ++i) handles.push_back(Open(u"DATA:r.bin"));
    uint64_t extra = 0;
    EXPECT_EQ(m_fs->OpenFile(u"DATA:r.bin", kFileOpenRead, 2, &extra, 0, false), kFileErrorNoSlot);
    ASSERT_EQ(m_fs->CloseFile(&range, false), 0);
    EXPECT_EQ(m_fs->OpenFile(u"DATA:r.bin", kFileOpenRead, 2, &extra, 0, false), 0);
    handles.push_back(extra);
    for (uint64_t& h : handles) EXPECT_EQ(m_fs->CloseFile(&h, false), 0);
}

TEST_F(FileSystem, RangesMayEndAtTheEndOfTheFileButNotStartThere) {
    m_fs.WriteHostFile("game/e.bin", Bytes(100));
    uint64_t parent = Open(u"DATA:e.bin");
    uint64_t tail = 0;
    ASSERT_EQ(m_fs->OpenFileRange(parent, 90, 10, kFileOpenRead, 2, &tail), 0);
    struct Case {
        bool inTail;  // offset relative to the range [90, 100) instead of the file
        uint64_t offset;
        uint64_t size;
        int32_t result;
    };
    const Case cases[] = {
        {false, 0, 100, 0},  {false, 99, 1, 0},  {false, 100, 0, kFileErrorInvalidArgument},
        {false, 101, 0, kFileErrorInvalidArgument}, {false, 90, 11, kFileErrorInvalidArgument},
        {true, 0, 10, 0},    {true, 9, 1, 0},    {true, 10, 0, kFileErrorInvalidArgument},
    };
    for (const Case& c : cases) {
        uint64_t range = 0;
        EXPECT_EQ(m_fs->OpenFileRange(c.inTail ? tail : parent, c.offset, c.size, kFileOpenRead, 2, &range), c.result)
            << (c.inTail ? "tail " : "file ") << c.offset << "+" << c.size;
        if (c.result != 0) continue;
        char last = 0;
        uint64_t got = 0;
        ASSERT_EQ(m_fs->ReadFileAt(range, c.size - 1, &last, 1, &got, false), 0);
        EXPECT_EQ(got, 1u);
        EXPECT_EQ(last, Bytes(100)[(c.inTail ? 90 : 0) + c.offset + c.size - 1]);
        EXPECT_EQ(m_fs->CloseFile(&range, false), 0);
    }
    EXPECT_EQ(m_fs->CloseFile(&tail, false), 0);
    EXPECT_EQ(m_fs->CloseFile(&parent, false), 0);
}

TEST_F(FileSystem, RangesNeedAReadOnlyFile) {
    uint64_t writer = Open(u"DATA:w.bin", kFileOpenRead | kFileOpenWrite | kFileOpenCreate);
    ASSERT_EQ(m_fs->WriteFile(writer, "0123456789", 10, nullptr, false), 0);
    uint64_t range = 0;
    EXPECT_EQ(m_fs->OpenFileRange(writer, 0, 5, kFileOpenRead, 2, &range), kFileErrorNotReadable);
    EXPECT_EQ(m_fs->CloseFile(&writer, false), 0);
}

TEST_F(FileSystem, WritesGoThroughSeveralChunksAndReadBack) {
    const std::string data = Bytes(3 * 524288 + 3);
    uint64_t writer = Open(u"DATA:sub/../big.bin", kFileOpenWrite | kFileOpenCreate);
    uint64_t wrote = 0;
    ASSERT_EQ(m_fs->WriteFile(writer, data.data(), data.size(), &wrote, false), 0);
    EXPECT_EQ(wrote, data.size());
    EXPECT_EQ(m_fs->GetFileSize(writer), data.size());
    ASSERT_EQ(m_fs->CloseFile(&writer, false), 0);
    EXPECT_EQ(m_fs.ReadHostFile("game/big.bin"), data);

    uint64_t reader = Open(u"DATA:BIG.BIN");  // found without regard to case
    std::string back(data.size(), '\0');
    uint64_t got = 0;
    ASSERT_EQ(m_fs->ReadFile(reader, back.data(), back.size(), &got, true), 0);  // asynchronous
    EXPECT_EQ(m_fs->WaitFile(reader), 0);
    EXPECT_EQ(got, data.size());
    EXPECT_EQ(back, data);
    EXPECT_FALSE(m_fs->IsFileBusy(reader));
    ASSERT_EQ(m_fs->CloseFile(&reader, true), 0);
    const int32_t waited = m_fs->WaitFile(reader);  // -16 when the close already freed the slot
    EXPECT_TRUE(waited == 0 || waited == kFileErrorBadHandle) << waited;
    EXPECT_EQ(m_fs->CloseFile(&reader, false), kFileErrorBadHandle);
}

TEST_F(FileSystem, AShortReadClosesTheFileForEveryHandle) {
    m_fs.WriteHostFile("game/s.bin", Bytes(100));
    uint64_t handle = Open(u"DATA:s.bin");
    uint64_t range = 0;
    ASSERT_EQ(m_fs->OpenFileRange(handle, 0, 50, kFileOpenRead, 2, &range), 0);
    std::filesystem::resize_file(m_fs.Root() / "game" / "s.bin", 60);  // the file shrinks under us
    char buffer[100];
    EXPECT_EQ(m_fs->ReadFile(handle, buffer, 100, nullptr, false), kFileErrorShortTransfer);
    EXPECT_EQ(m_fs->ReadFile(handle, buffer, 1, nullptr, false), kFileErrorShortTransfer);  // stays failed
    EXPECT_EQ(m_fs->SeekFile(handle, 0, 0, nullptr, false), kFileErrorShortTransfer);
    EXPECT_EQ(m_fs->ReadFile(range, buffer, 10, nullptr, false), kFileErrorOs);  // the file is closed
    EXPECT_EQ(m_fs->CloseFile(&handle, false), 0);
    EXPECT_EQ(m_fs->CloseFile(&range, false), 0);

    uint64_t again = Open(u"DATA:s.bin");
    platform::fs::InjectReadFailures(1, platform::fs::ERROR_READ_FAULT);
    EXPECT_EQ(m_fs->ReadFile(again, buffer, 10, nullptr, false), kFileErrorOs);
    EXPECT_EQ(m_fs->CloseFile(&again, false), 0);
}

TEST_F(FileSystem, OpenFailuresReleaseTheirSlots) {
    uint64_t handle = 0;
    for (int i = 0; i < 10; ++i) {  // more than the 8 slots: each failure gives its slot back
        EXPECT_EQ(m_fs->OpenFile(u"DATA:missing.bin", kFileOpenRead, 2, &handle, 0, false), kFileErrorNotFound);
    }
    EXPECT_EQ(m_fs->OpenFile(u"DATA:x", 0, 2, &handle, 0, false), kFileErrorInvalidArgument);
    EXPECT_EQ(m_fs->OpenFile(u"DATA:x", kFileOpenRead, 8, &handle, 0, false), kFileErrorInvalidArgument);
    EXPECT_EQ(m_fs->OpenFile(u"NOPE:x", kFileOpenRead | kFileOpenNoOsFallback, 2, &handle, 0, false),
              kFileErrorBadPath);
    platform::fs::SetBeforeOpenHook([](const std::string& host) { std::filesystem::remove(host); });
    m_fs.WriteHostFile("game/gone.bin", "x");
    EXPECT_EQ(m_fs->OpenFile(u"DATA:gone.bin", kFileOpenRead, 2, &handle, 0, false), kFileErrorNotFound);
    platform::fs::SetBeforeOpenHook(nullptr);
    EXPECT_EQ(handle, 0u);
}

TEST_F(FileSystem, SystemPathsNeedPermissionAndPickTheirDevice) {
    m_fs.WriteHostFile("game/LINKDATA0.IDX", "idx");
    uint64_t handle = Open(u"C:\\game\\LINKDATA0.IDX");  // allowed by the settings
    ASSERT_NE(handle, 0u);
    SFileInfo info;
    ASSERT_EQ(m_fs->GetFileInfo(handle, &info), 0);
    EXPECT_STREQ(info.path, "C:/game/LINKDATA0.IDX");  // the anonymous mount's empty name
    EXPECT_EQ(info.size, 3u);
    EXPECT_EQ(m_fs->CloseFile(&handle, false), 0);
    // Not an engine mount, but a drive the platform maps: served as a system path.
    ASSERT_TRUE(platform::fs::MapDrive(u"MOVIE:", m_fs.Root() / "game"));
    handle = Open(u"MOVIE:linkdata0.idx");
    EXPECT_EQ(m_fs->GetFileSize(handle), 3u);
    EXPECT_EQ(m_fs->CloseFile(&handle, false), 0);
    EXPECT_EQ(m_fs->OpenFile(u"MOVIE:x", kFileOpenRead | kFileOpenNoOsFallback, 2, &handle, 0, false),
              kFileErrorBadPath);
    EXPECT_EQ(m_fs->OpenFile(u"\\\\server\\share\\x", kFileOpenRead, 2, &handle, 0, false), kFileErrorBadPath);
    EXPECT_EQ(m_fs->OpenFile(u"Q:\\x", kFileOpenRead, 2, &handle, 0, false), kFileErrorBadPath);
}

TEST(FileSystemStartup, TheCurrentDriveIsMountedAndItsDirectoryMadeCurrent) {
    test::FileSystemInBlock fs(kFileSystemHdd | kFileSystemMountCurrentDrive, 4, 0, u"C:\\game");
    ASSERT_EQ(fs.CreateResult(), 0);
    fs.WriteHostFile("game/LINKDATA0.IDX", "index");
    CFileMount* current = fs->GetCurrentMount();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(std::u16string(current->name), u"C:");
    EXPECT_EQ(std::u16string(current->currentDirectory), u"/game");
    uint64_t handle = 0;
    ASSERT_EQ(fs->OpenFile(u"LINKDATA0.IDX", kFileOpenRead, 2, &handle, 0, false), 0);
    EXPECT_EQ(fs->GetFileSize(handle), 5u);
    EXPECT_EQ(fs->CloseFile(&handle, false), 0);
    // No mount left for the application's own "DATA:": the drive stays current.
    EXPECT_EQ(fs->Mount(u"C:\\game", u"DATA:"), kFileErrorNoMount);
    EXPECT_EQ(fs->GetCurrentMount(), current);
    // Operating-system paths are not allowed by these settings.
    EXPECT_EQ(fs->OpenFile(u"Q:\\x", kFileOpenRead, 2, &handle, 0, false), kFileErrorBadPath);
}

TEST(FileSystemStartup, SlashStyleNamesTheDriveWithASlash) {
    test::FileSystemInBlock fs(kFileSystemHdd | kFileSystemMountCurrentDrive | kFileSystemSlashStyle, 4, 1,
                               u"C:\\game");
    ASSERT_EQ(fs.CreateResult(), 0);
    ASSERT_EQ(fs->Mount(u"C:\\game", u"/data/main"), 0);
    EXPECT_EQ(fs->Mount(u"C:\\game", u"/data//x"), kFileErrorInvalidArgument);
    CFileMount* mount = nullptr;
    char16_t relative[kFilePathCapacity];
    ASSERT_EQ(fs->ResolvePath(u"x.bin", u'/', &mount, relative), 0);
    EXPECT_EQ(std::u16string(mount->name), u"/C");
    EXPECT_EQ(std::u16string(relative), u"/game/x.bin");
    ASSERT_EQ(fs->ResolvePath(u"/data/main/a/../b", u'/', &mount, relative), 0);
    EXPECT_EQ(std::u16string(mount->name), u"/data/main");
    EXPECT_EQ(std::u16string(relative), u"/b");
    ASSERT_EQ(fs->ResolvePath(u"/", u'/', &mount, relative), 0);
    EXPECT_EQ(mount, nullptr);  // the root of the name space
    EXPECT_EQ(fs->ResolvePath(u"/data/mainx", u'/', &mount, relative), kFileErrorBadPath);
}

TEST_F(FileSystem, PathInformationAndDeletion) {
    m_fs.WriteHostFile("game/sub/info.bin", Bytes(42));
    SFileInfo info;
    ASSERT_EQ(m_fs->GetPathInfo(u"DATA:sub\\info.bin", &info), 0);
    EXPECT_EQ(info.kind, 1);
    EXPECT_EQ(info.size, 42u);
    EXPECT_EQ(info.media, kFileMediaFixed);
    EXPECT_STREQ(info.path, "DATA:/sub/info.bin");
    EXPECT_GE(info.written.year, 2020);
    ASSERT_EQ(m_fs->GetPathInfo("DATA:sub", &info), 0);  // narrow text
    EXPECT_EQ(info.kind, 2);
    EXPECT_EQ(m_fs->GetPathInfo(u"DATA:sub", nullptr), kFileErrorInvalidArgument);
    EXPECT_EQ(m_fs->GetPathInfo(u"DATA:nothing.bin", &info), kFileErrorNotFound);
    EXPECT_EQ(m_fs->GetPathInfo(u"NOPE:x", &info), kFileErrorBadPath);
    EXPECT_EQ(m_fs->DeleteFile(u"DATA:sub/info.bin"), 0);
    EXPECT_EQ(m_fs->DeleteFile(u"DATA:sub/info.bin"), kFileErrorNotFound);
    EXPECT_EQ(m_fs->GetPathInfo(u"DATA:sub/info.bin", &info), kFileErrorNotFound);
}

TEST(FileSystemText, NarrowPathsConvertWithTheChosenCodePage) {
    test::FileSystemInBlock utf8(kHddWithOsPaths | kFileSystemUtf8);
    ASSERT_EQ(utf8.CreateResult(), 0);
    ASSERT_EQ(utf8->Mount("C:\\game", "DATA:"), 0);
    utf8.WriteHostFile("game/caf\xC3\xA9.bin", "x");
    uint64_t handle = 0;
    ASSERT_EQ(utf8->OpenFile("DATA:caf\xC3\xA9.bin", kFileOpenRead, 2, &handle, 0, false), 0);
    SFileInfo info;
    ASSERT_EQ(utf8->GetFileInfo(handle, &info), 0);
    EXPECT_STREQ(info.path, "DATA:/caf\xC3\xA9.bin");
    EXPECT_EQ(utf8->CloseFile(&handle, false), 0);
    EXPECT_EQ(utf8->OpenFile("DATA:\xC3(", kFileOpenRead, 2, &handle, 0, false), kFileErrorText);
    EXPECT_EQ(utf8->OpenFile(static_cast<const char*>(nullptr), kFileOpenRead, 2, &handle, 0, false),
              kFileErrorInvalidArgument);

    char narrow[8];
    EXPECT_TRUE(utf8->WideToNarrow(u"\u00e9", narrow, sizeof narrow));
    EXPECT_FALSE(utf8->WideToNarrow(u"\xD800", narrow, sizeof narrow));  // an unpaired surrogate
    EXPECT_FALSE(utf8->WideToNarrow(u"12345678", narrow, sizeof narrow));  // too long
}

TEST(FileSystemText, WithoutUtf8NarrowTextIsLatin1) {
    test::FileSystemInBlock latin(kHddWithOsPaths);
    ASSERT_EQ(latin.CreateResult(), 0);
    char16_t wide[4];
    ASSERT_TRUE(latin->NarrowToWide("\xE9", wide, 4));
    EXPECT_EQ(wide[0], u'\u00e9');
    char narrow[4];
    EXPECT_FALSE(latin->WideToNarrow(u"\u0100", narrow, sizeof narrow));
}

TEST(FileSystemState, EveryOperationAnswersNotInitializedAfterFinalize) {
    test::FileSystemInBlock fs(kHddWithOsPaths);
    ASSERT_EQ(fs.CreateResult(), 0);
    ASSERT_EQ(fs->Mount(u"C:\\game", u"DATA:"), 0);
    fs.WriteHostFile("game/open.bin", "left open");
    uint64_t handle = 0;
    ASSERT_EQ(fs->OpenFile(u"DATA:open.bin", kFileOpenRead, 2, &handle, 0, false), 0);
    ASSERT_EQ(fs->Finalize(), 0);  // closes the file left open
    EXPECT_EQ(fs->Finalize(), kFileErrorNotInitialized);
    EXPECT_EQ(fs->OpenFile(u"DATA:open.bin", kFileOpenRead, 2, &handle, 0, false), kFileErrorNotInitialized);
    EXPECT_EQ(fs->CloseFile(&handle, false), kFileErrorNotInitialized);
    EXPECT_EQ(fs->GetFileSize(handle), 0u);
    EXPECT_EQ(fs->GetFilePriority(handle), kFilePriorityDefault);
    EXPECT_EQ(fs->Mount(u"C:\\game", u"X:"), kFileErrorNotInitialized);
}

} // namespace

namespace {

TEST(FileSystemCache, ReadsThroughTheCacheAreServedFromMemoryUntilTheFileIsDeleted) {
    test::FileSystemInBlock fs(kHddWithOsPaths | kFileSystemBlockCache, 4, 1, u"C:\\", 8 * 32768);
    ASSERT_EQ(fs.CreateResult(), 0);
    ASSERT_NE(fs->GetBlockCache(), nullptr);
    ASSERT_EQ(fs->Mount(u"C:\\game", u"DATA:"), 0);
    const std::string first = Bytes(70000);
    fs.WriteHostFile("game/c.bin", first);
    auto readAll = [&](uint32_t flags) {
        uint64_t handle = 0;
        EXPECT_EQ(fs->OpenFile(u"DATA:c.bin", kFileOpenRead | flags, 2, &handle, 0, false), 0);
        std::string text(fs->GetFileSize(handle), '\0');
        EXPECT_EQ(fs->ReadFile(handle, text.data(), text.size(), nullptr, false), 0);
        EXPECT_EQ(fs->CloseFile(&handle, false), 0);
        return text;
    };
    EXPECT_EQ(readAll(kFileOpenBlockCache), first);
    const std::string second(70000, 'Z');
    fs.WriteHostFile("game/c.bin", second);  // changed behind the cache's back
    EXPECT_EQ(readAll(kFileOpenBlockCache), first);
    EXPECT_EQ(readAll(0), second);  // a handle without the flag reads the drive
    ASSERT_EQ(fs->DeleteFile(u"DATA:c.bin"), 0);
    fs.WriteHostFile("game/c.bin", second);
    EXPECT_EQ(readAll(kFileOpenBlockCache), second);
}

TEST(FileSystemCache, SettingsGiveTheCacheItsMemory) {
    SFileSystemSettings small;
    small.flags = kFileSystemHdd | kFileSystemBlockCache;
    small.mountCount = 1;
    small.blockCacheBytes = 1 << 20;
    SFileSystemSettings none = small;
    none.flags = kFileSystemHdd;
    EXPECT_GE(CFileSystem::GetWorkMemorySize(small), CFileSystem::GetWorkMemorySize(none) + (1u << 20));
}

} // namespace

}  // namespace file_system_test
