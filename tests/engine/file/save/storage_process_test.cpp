// The save storage: round trips through the data builder and back, the size and key checks
// of loading, check-only loads, read-only and interrupted writes, and the key-binding files.

#include "engine/file/save/storage_process.h"

#include "engine/file/save/input_mapping.h"
#include "engine/file/save/save_cipher.h"
#include "platform/fs/file_errors.h"
#include "platform/fs/file_faults.h"
#include "tests/engine/core/core_services_fixture.h"
#include "tools/base/link_data_writer.h"
#include "tools/save/save_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace storage_process_test {

namespace {

using namespace ConnectedStorageManager;

constexpr uint64_t kUser = 0x0110000100A1B2C3ull;

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + seed + (i >> 9));
    return bytes;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class StorageTest : public ::testing::Test {
protected:
    StorageTest() : m_services(std::size_t{64} << 20) {}
    void SetUp() override {
        std::filesystem::remove_all(SaveDataFolder());  // a fresh folder also when tests share a process
        m_game.userId = [] { return kUser; };
        m_game.inputMapBuffers[0] = m_map0;
        m_game.inputMapBuffers[1] = m_map1;
        InstallGameServices(&m_game);
        SetDefaultInputMapping(m_map0, 0);
        SetDefaultInputMapping(m_map1, 1);
        m_image = Pattern(10000, 1);
        m_snapA = Pattern(kBattleSnapshotSize, 2);
        m_snapB = Pattern(kBattleSnapshotSize, 3);
        Point(m_image, m_snapA, m_snapB);
        std::u16string name = u"SAVEDATA02.BIN";
        std::copy(name.begin(), name.end() + 1, m_request.fileName);
        m_request.slot = 2;
    }
    void TearDown() override {
        InstallGameServices(nullptr);
        platform::fs::ResetFileFaults();
    }
    void Point(std::vector<uint8_t>& image, std::vector<uint8_t>& a, std::vector<uint8_t>& b) {
        m_request.saveImage = {image.data(), image.size()};
        m_request.battleSnapshotA = {a.data(), a.size()};
        m_request.battleSnapshotB = {b.data(), b.size()};
    }
    template <typename Process>
    int32_t Run(Process& process) {
        process.Begin();
        EXPECT_TRUE(process.ProceedMain());
        EXPECT_TRUE(process.IsFinished());
        const int32_t result = process.GetResult();
        process.End();
        return result;
    }
    int32_t Save() {
        CStorageProcessSave save(&m_request);
        return Run(save);
    }
    // Loads into fresh buffers; answers the result and leaves the buffers in m_loaded*.
    int32_t Load(int32_t kind = 0) {
        m_loadedImage.assign(m_image.size(), 0);
        m_loadedA.assign(kBattleSnapshotSize, 0);
        m_loadedB.assign(kBattleSnapshotSize, 0);
        SStorageRequest request = m_request;
        request.kind = kind;
        request.saveImage = {m_loadedImage.data(), m_loadedImage.size()};
        request.battleSnapshotA = {m_loadedA.data(), m_loadedA.size()};
        request.battleSnapshotB = {m_loadedB.data(), m_loadedB.size()};
        CStorageProcessLoad load(&request);
        return Run(load);
    }
    std::filesystem::path SavePath() const { return SaveDataFolder() / "SAVEDATA02.BIN"; }
    tools::SaveFileSpec Spec() const {
        tools::SaveFileSpec spec;
        spec.image = m_image;
        spec.snapshotA = m_snapA;
        spec.snapshotB = m_snapB;
        spec.slot = 2;
        spec.userId = kUser;
        return spec;
    }

    test::ServicesInBlock m_services;
    SGameServices m_game;
    uint8_t m_map0[kInputMapBufferSize] = {};
    uint8_t m_map1[kInputMapBufferSize] = {};
    std::vector<uint8_t> m_image, m_snapA, m_snapB;
    std::vector<uint8_t> m_loadedImage, m_loadedA, m_loadedB;
    SStorageRequest m_request;
};

TEST_F(StorageTest, SavesAndLoadsRoundTripWithTheBuildersFormat) {
    EXPECT_EQ(SavePlaintextSize(10000), 2877216u);
    ASSERT_EQ(Save(), kStorageResultSuccess);
    const std::vector<uint8_t> file = ReadBytes(SavePath());
    ASSERT_EQ(file.size(), 2877220u);
    // The builder, given the IV seed stored in the file, writes the very same bytes.
    tools::SaveFileSpec spec = Spec();
    spec.ivSeed = uint32_t(file[2877216]) | uint32_t(file[2877217]) << 8 | uint32_t(file[2877218]) << 16 |
                  uint32_t(file[2877219]) << 24;
    EXPECT_LT(spec.ivSeed, 65536u);
    EXPECT_TRUE(tools::SaveFile(spec) == file);

    ASSERT_EQ(Load(), kStorageResultSuccess);
    EXPECT_EQ(m_loadedImage, m_image);
    EXPECT_EQ(m_loadedA, m_snapA);
    EXPECT_EQ(m_loadedB, m_snapB);
    EXPECT_EQ(ReadBytes(SaveDataFolder() / "inputmap0.dat"), std::vector<uint8_t>(m_map0, m_map0 + 162));
    EXPECT_EQ(ReadBytes(SaveDataFolder() / "inputmap1.dat"), std::vector<uint8_t>(m_map1, m_map1 + 162));
}

TEST_F(StorageTest, LoadsSavesTheBuilderWroteUnderEitherKey) {
    struct Case {
        const char* name;
        bool fallback;
        uint64_t user;
        int32_t expected;
    } cases[] = {
        {"the slot and user key", false, kUser, kStorageResultSuccess},
        {"the fallback key", true, 0, kStorageResultSuccess},
        {"another user's key: neither key", false, kUser ^ 1, kStorageResultLoadInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tools::SaveFileSpec spec = Spec();
        spec.fallbackKey = c.fallback;
        spec.userId = c.user;
        tools::WriteBytesFile(SavePath(), tools::SaveFile(spec));
        ASSERT_EQ(Load(), c.expected);
        if (c.expected == kStorageResultSuccess) {
            EXPECT_EQ(m_loadedImage, m_image);
        }
    }
}

TEST_F(StorageTest, SizeChecksMissingFilesAndCheckOnlyLoads) {
    EXPECT_EQ(Load(), kStorageResultNoSave) << "missing";
    std::vector<uint8_t> file = tools::SaveFile(Spec());
    file.pop_back();
    tools::WriteBytesFile(SavePath(), file);
    EXPECT_EQ(Load(), kStorageResultLoadInvalid) << "one byte short";
    EXPECT_EQ(Load(kStorageKindCheckOnly), kStorageResultLoadInvalid);
    file = tools::SaveFile(Spec());
    file.push_back(0);
    tools::WriteBytesFile(SavePath(), file);
    EXPECT_EQ(Load(), kStorageResultLoadInvalid) << "one byte too long";
    EXPECT_EQ(Load(kStorageKindCheckOnly), kStorageResultLoadInvalid) << "one byte too long";
    // A check-only load of the right size answers success without decrypting anything.
    tools::WriteBytesFile(SavePath(), std::vector<uint8_t>(SaveFileSize(m_image.size()), 0x77));
    EXPECT_EQ(Load(kStorageKindCheckOnly), kStorageResultSuccess);
    EXPECT_EQ(Load(), kStorageResultLoadInvalid) << "garbage decrypts to no marker";
}

TEST_F(StorageTest, AReadOnlySaveIsMadeWritableAndOverwritten) {
    tools::WriteBytesFile(SavePath(), std::vector<uint8_t>(10, 1));
    std::filesystem::permissions(SavePath(), std::filesystem::perms::owner_read, std::filesystem::perm_options::replace);
    ASSERT_EQ(Save(), kStorageResultSuccess);
    EXPECT_EQ(ReadBytes(SavePath()).size(), 2877220u);
    EXPECT_NE(std::filesystem::status(SavePath()).permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
}

TEST_F(StorageTest, AnInterruptedWriteLeavesThePreviousSaveIntact) {
    ASSERT_EQ(Save(), kStorageResultSuccess);
    const std::vector<uint8_t> before = ReadBytes(SavePath());
    std::vector<uint8_t> otherImage = Pattern(10000, 9);
    Point(otherImage, m_snapA, m_snapB);
    platform::fs::InjectWriteFailures(1, platform::fs::ERROR_DISK_FULL);
    EXPECT_EQ(Save(), kStorageResultSaveFailed);
    EXPECT_EQ(ReadBytes(SavePath()), before);
    for (const auto& entry : std::filesystem::directory_iterator(SaveDataFolder())) {
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << "no temporary file left";
    }
    Point(m_image, m_snapA, m_snapB);
    ASSERT_EQ(Load(), kStorageResultSuccess);
    EXPECT_EQ(m_loadedImage, m_image);
}

TEST_F(StorageTest, SavesFailWithoutAKeyBindingBufferOrWithABadFileName) {
    m_game.inputMapBuffers[1] = nullptr;
    EXPECT_EQ(Save(), kStorageResultSaveFailed);
    m_game.inputMapBuffers[1] = m_map1;
    const std::u16string name = u"../escape.bin";
    std::copy(name.begin(), name.end() + 1, m_request.fileName);
    EXPECT_EQ(Save(), kStorageResultSaveFailed);
    EXPECT_FALSE(std::filesystem::exists(SaveDataFolder().parent_path() / "escape.bin"));
}

TEST_F(StorageTest, KeyBindingFilesOfTheWrongSizeGiveTheDefaults) {
    std::vector<std::vector<uint8_t>> groups(6, std::vector<uint8_t>(27, 7));
    std::vector<uint8_t> custom = tools::KeyBindingFile(groups);
    tools::WriteBytesFile(SaveDataFolder() / "inputmap0.dat", custom);
    tools::WriteBytesFile(SaveDataFolder() / "inputmap1.dat", std::vector<uint8_t>(custom.begin(), custom.end() - 1));
    std::memset(m_map0, 0, sizeof m_map0);
    std::memset(m_map1, 0, sizeof m_map1);
    CStorageProcessLoadInputMapping load(&m_request);
    ASSERT_EQ(Run(load), kStorageResultSuccess);
    EXPECT_EQ(std::vector<uint8_t>(m_map0, m_map0 + 162), custom);
    uint8_t defaults[kInputMapBufferSize];
    SetDefaultInputMapping(defaults, 1);
    EXPECT_EQ(0, std::memcmp(m_map1, defaults, 162)) << "a 161-byte file is ignored";

    m_game.inputMapBuffers[1] = nullptr;
    EXPECT_EQ(Run(load), kStorageResultLoadInvalid);
}

TEST(InputMapping, DefaultsFollowTheTable) {
    uint8_t p0[kInputMapBufferSize], p1[kInputMapBufferSize];
    SetDefaultInputMapping(p0, 0);
    SetDefaultInputMapping(p1, 1);
    EXPECT_EQ(p0[0], 0);
    EXPECT_EQ(p0[23], 23);
    EXPECT_EQ(p0[24], 255);
    EXPECT_EQ(p0[27], 128) << "group 2";
    EXPECT_EQ(p0[54 + 10], 28) << "group 3: Enter";
    EXPECT_EQ(p0[81 + 4], 59) << "group 4, player 0";
    EXPECT_EQ(p1[81 + 4], 255) << "group 4, player 1 is unbound";
    EXPECT_EQ(p0[108 + 7], 2);
    EXPECT_EQ(p0[108 + 10], 0);
    EXPECT_EQ(p0[135 + 15], 8);
    EXPECT_EQ(p0[135 + 16], 255);
    EXPECT_EQ(0, std::memcmp(p0, p1, 81)) << "groups 1 to 3 are shared";
}

} // namespace

}  // namespace storage_process_test
