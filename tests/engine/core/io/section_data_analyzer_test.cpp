#include "engine/core/io/section_data_analyzer.h"

#include "engine/core/io/resource_record.h"
#include "tests/engine/core/memory_object_files.h"
#include "tools/base/split_data_file_writer.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

namespace section_data_analyzer_test {

namespace {

using namespace quon;
using Analyzer = CTolvanPackageResourceInformationSectionDataAnalyzer;
using testing_support::CMemoryObjectFiles;

TEST(SectionDataAnalyzer, LocationTextsParse) {
    struct Case {
        std::string text;
        uint64_t offset, size;
        uint16_t split;
        uint8_t sub;
    };
    const Case cases[] = {
        {"1a0@40", 0x1A0, 0x40, 0xFFF, 15},
        {"1A0@4F", 0x100, 0x40, 0xFFF, 15},  // upper-case digits count as 0
        {"10@20#3&2", 0x10, 0x20, 3, 2},
        {"10@20&1", 0x10, 0x20, 0xFFF, 1},
        {"10@20#c", 0x10, 0x20, 12, 15},
        {"10@20#12345", 0x10, 0x20, 0x345, 15},  // 12 bits kept
        {"ffffffffffffffff@1", ~0ull, 1, 0xFFF, 15},
        {"", 0, 0, 0xFFF, 15},
        {std::string(256, '0') + "1@2", 0, 0, 0xFFF, 15},  // only 256 characters are read
    };
    for (const Case& c : cases) {
        const SResourceLocation l = ParseLocationText(c.text.c_str(), c.text.size());
        EXPECT_EQ(l.offset, c.offset) << c.text;
        EXPECT_EQ(l.size, c.size) << c.text;
        EXPECT_EQ(l.split, c.split) << c.text;
        EXPECT_EQ(l.sub, c.sub) << c.text;
    }
    EXPECT_EQ(tools::LocationText(0x1A0, 0x40, tools::kNoSplit, tools::kNoSub), "1a0@40");
    EXPECT_EQ(tools::LocationText(1, 2, 3, 4), "1@2#3&4");
}

class CountingCallback final : public IFileErrorCallback {
public:
    std::vector<std::string> paths;
    bool OnFileError(const SFileErrorRecord* record) override {
        paths.push_back(record->path);
        return true;
    }
};

// A package "pkg.rdb" with its data files in memory and an analyzer over them.
struct Fixture {
    CMemoryObjectFiles files;
    CountingCallback errors;
    std::unique_ptr<Analyzer> analyzer;
    uint64_t packageHandle = 0;

    explicit Fixture(uint32_t cacheSize, uint32_t slots) {
        files.files["pkg.rdb"] = {0};
        files.files["pkg.rdb.bin"] = {};
        files.OpenFile("pkg.rdb", 1, 2, &packageHandle);
        analyzer = std::make_unique<Analyzer>(&files, 1, cacheSize, 1, 2);
        analyzer->SetPackageFile(0, packageHandle);
        analyzer->SetErrorCallback(&errors);
        analyzer->SetResourceCapacity(slots);
        analyzer->AllocateTables();
    }
    void AddFiles(tools::SplitDataFileWriter& writer, const std::vector<std::pair<uint32_t, uint32_t>>& keys) {
        for (auto [split, sub] : keys)
            files.files[tools::SplitDataFileName("pkg.rdb.bin", split, sub)] = writer.FileBytes(split, sub);
    }
};

std::vector<uint8_t> ReadAll(jxgl::IInputStream& s) {
    std::vector<uint8_t> out;
    uint8_t buffer[4096];
    for (;;) {
        const uint64_t got = s.ReadBytes(buffer, 0, sizeof(buffer));
        out.insert(out.end(), buffer, buffer + got);
        if (got < sizeof(buffer)) return out;
    }
}

TEST(SectionDataAnalyzer, ResourcesInMainAndSplitFilesRoundTrip) {
    Fixture f(32, 4);
    tools::SplitDataFileWriter writer("pkg.rdb.bin");
    std::vector<tools::ResourceSpec> resources(4);
    const std::pair<uint32_t, uint32_t> keys[] = {{tools::kNoSplit, tools::kNoSub}, {3, 2}, {tools::kNoSplit, 1}, {12, tools::kNoSub}};
    for (size_t i = 0; i < resources.size(); ++i) {
        resources[i].nameHash = 0x100 + uint32_t(i);
        resources[i].typeHash = 0x77;
        resources[i].data.assign(1000 + i * 300000, uint8_t(i + 1));  // the last ones exceed the window
        resources[i].compression = i == 1 ? tools::Compression::ZlibChunks : tools::Compression::None;
        writer.AddBytes(std::vector<uint8_t>(16, 0xEE), keys[i].first, keys[i].second);  // something before it
        writer.Add(resources[i], keys[i].first, keys[i].second);
    }
    f.AddFiles(writer, {keys[0], keys[1], keys[2], keys[3]});
    for (uint32_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(f.analyzer->AddResource(0, i, resources[i].nameHash, resources[i].location.c_str(),
                                            resources[i].location.size()));
    }
    EXPECT_TRUE(f.files.IsOpen("pkg.rdb.bin"));
    for (uint32_t i = 0; i < 4; ++i) {
        void* block = reinterpret_cast<void*>(1);
        uint64_t offset = 99;
        jxgl::IInputStream* s = f.analyzer->OpenResource(i, nullptr, 0, &block, &offset);
        ASSERT_NE(s, nullptr) << i;
        const std::vector<uint8_t> record = tools::BuildStandaloneRecord(resources[i]);
        // A resource the window holds whole is handed over as memory too; a larger one is not.
        if (record.size() <= CCachedVirtualFileInputStream::kWindowSize) {
            ASSERT_NE(block, nullptr) << i;
            EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(block) + offset,
                                           static_cast<uint8_t*>(block) + offset + record.size()),
                      record)
                << i;
        } else {
            EXPECT_EQ(block, nullptr) << i;
            EXPECT_EQ(offset, 0u) << i;
        }
        const std::vector<uint8_t> bytes = ReadAll(*s);
        EXPECT_EQ(bytes, record) << i;
        f.analyzer->CloseResource(s);
    }
    for (const char* name : {"pkg.rdb.bin3_2", "pkg.rdb.bin_1", "pkg.rdb.bin12"}) EXPECT_TRUE(f.files.IsOpen(name)) << name;
    EXPECT_TRUE(f.errors.paths.empty());
    for (uint32_t s = 0; s < 32; ++s) EXPECT_EQ(f.analyzer->GetCacheUsers(s), 0u);
}

TEST(SectionDataAnalyzer, ResourcesInTheCurrentWindowAreServedWithoutAnotherRead) {
    Fixture f(4, 3);
    tools::SplitDataFileWriter writer("pkg.rdb.bin");
    std::vector<tools::ResourceSpec> resources(3);
    for (size_t i = 0; i < 3; ++i) {
        resources[i].nameHash = uint32_t(i + 1);
        resources[i].data.assign(500, uint8_t(0x10 + i));
        writer.Add(resources[i], 5, tools::kNoSub);
    }
    f.AddFiles(writer, {{5, tools::kNoSub}});
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(f.analyzer->AddResource(0, i, i + 1, resources[i].location.c_str(), resources[i].location.size()));
    const int readsBefore = f.files.reads;
    for (uint32_t i : {0u, 2u, 1u}) {
        void* block = nullptr;
        uint64_t offset = 0;
        jxgl::IInputStream* s = f.analyzer->OpenResource(i, nullptr, 0, &block, &offset);
        ASSERT_NE(s, nullptr);
        const std::vector<uint8_t> record = tools::BuildStandaloneRecord(resources[i]);
        ASSERT_NE(block, nullptr) << i;
        EXPECT_EQ(0, std::memcmp(static_cast<uint8_t*>(block) + offset, record.data(), record.size())) << i;
        EXPECT_EQ(ReadAll(*s), record) << i;
        f.analyzer->CloseResource(s);
    }
    EXPECT_EQ(f.files.reads - readsBefore, 1);
    EXPECT_EQ(f.files.OpenHandleCount(), 3u);  // package, main data file, one split file; no range left open
}

TEST(SectionDataAnalyzer, MissingDataFilesAreReportedAndRefused) {
    Fixture f(4, 2);
    f.files.files.erase("pkg.rdb.bin");
    EXPECT_FALSE(f.analyzer->AddResource(0, 0, 1, "0@10", 4));
    ASSERT_EQ(f.errors.paths.size(), 1u);
    EXPECT_EQ(f.errors.paths[0], "pkg.rdb.bin");

    Fixture g(4, 2);
    ASSERT_TRUE(g.analyzer->AddResource(0, 0, 1, "0@10#9", 6));
    uint16_t slot = 0;
    EXPECT_EQ(g.analyzer->AcquireDataFile(0, 0xFFFF, 0xF009, &slot), 0u);  // "pkg.rdb.bin9" does not exist
    EXPECT_EQ(slot, Analyzer::kNoCacheSlot);
    ASSERT_EQ(g.errors.paths.size(), 1u);
    EXPECT_EQ(g.errors.paths[0], "pkg.rdb.bin9");
    EXPECT_EQ(g.analyzer->GetCacheHandle(0), 0u);  // the chosen slot stays free
    EXPECT_EQ(g.analyzer->OpenResource(0, nullptr, 0, nullptr, nullptr), nullptr);

    // Slots, packages and ranges read from a package are checked.
    EXPECT_FALSE(g.analyzer->AddResource(0, 2, 1, "0@10", 4));
    EXPECT_FALSE(g.analyzer->AddResource(1, 1, 1, "0@10", 4));
    EXPECT_FALSE(g.analyzer->AddResource(0, 1, 1, "ffffffffffffffff@2", 18));
    EXPECT_EQ(g.analyzer->OpenResource(7, nullptr, 0, nullptr, nullptr), nullptr);
    EXPECT_FALSE(g.analyzer->SetResourceCapacity(5));  // tables exist
}

TEST(SplitDataFileCache, RequestsForTheSameFileShareOneOpen) {
    Fixture f(32, 1);
    ASSERT_TRUE(f.analyzer->AddResource(0, 0, 1, "0@1", 3));
    f.files.files["pkg.rdb.bin3_2"] = {1};
    const uint64_t main = f.analyzer->GetMainDataFile(0);
    uint16_t slot = 0x1234;
    EXPECT_EQ(f.analyzer->AcquireDataFile(0, 0xFFFF, 0xFFFF, &slot), main);
    EXPECT_EQ(slot, Analyzer::kNoCacheSlot);
    EXPECT_EQ(f.analyzer->GetCacheHandle(0), 0u);  // the cache is untouched

    const int opens = f.files.opens;
    const uint64_t a = f.analyzer->AcquireDataFile(0, 0xFFFF, 0x2003, &slot);
    const uint64_t b = f.analyzer->AcquireDataFile(0, 0xFFFF, 0x2003, &slot);
    EXPECT_NE(a, 0u);
    EXPECT_EQ(a, b);
    EXPECT_EQ(f.files.opens - opens, 1);
    EXPECT_EQ(f.analyzer->GetCacheUsers(slot), 2u);

    // k = 0xFFFF with another selector goes through the cache: the main file opened a second time.
    uint16_t mainSlot = 0;
    const uint64_t again = f.analyzer->AcquireDataFile(0, 0, 0xFFFF, &mainSlot);
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, main);
    EXPECT_NE(mainSlot, Analyzer::kNoCacheSlot);
    EXPECT_EQ(f.files.openedPaths.back(), "pkg.rdb.bin");

    // With no cache slots only the main data file is served.
    Fixture none(0, 1);
    ASSERT_TRUE(none.analyzer->AddResource(0, 0, 1, "0@1", 3));
    none.files.files["pkg.rdb.bin3_2"] = {1};
    EXPECT_EQ(none.analyzer->AcquireDataFile(0, 0xFFFF, 0x2003, &slot), 0u);
    EXPECT_NE(none.analyzer->AcquireDataFile(0, 0xFFFF, 0xFFFF, &slot), 0u);
}

TEST(SplitDataFileCache, AFullCacheEvictsTheLeastRecentlyUsedIdleFileAndNeverWaits) {
    Fixture f(32, 1);
    ASSERT_TRUE(f.analyzer->AddResource(0, 0, 1, "0@1", 3));
    for (uint32_t split = 0; split < 34; ++split) f.files.files[tools::SplitDataFileName("pkg.rdb.bin", split, tools::kNoSub)] = {1};
    auto key = [](uint32_t split) { return static_cast<uint16_t>(0xF000 | split); };
    uint16_t slots[34];
    for (uint32_t split = 0; split < 32; ++split) ASSERT_NE(f.analyzer->AcquireDataFile(0, 0xFFFF, key(split), &slots[split]), 0u);
    // Every file is in use: a 33rd is refused at once, nothing is closed.
    uint16_t slot = 0;
    EXPECT_EQ(f.analyzer->AcquireDataFile(0, 0xFFFF, key(32), &slot), 0u);
    EXPECT_EQ(slot, Analyzer::kNoCacheSlot);
    EXPECT_TRUE(f.files.IsOpen("pkg.rdb.bin0"));

    for (uint32_t split = 0; split < 32; ++split) f.analyzer->ReleaseDataFile(slots[split]);
    // File 0 is used again, so file 1 is now the least recently used.
    uint16_t again = 0;
    ASSERT_NE(f.analyzer->AcquireDataFile(0, 0xFFFF, key(0), &again), 0u);
    EXPECT_EQ(again, slots[0]);
    f.analyzer->ReleaseDataFile(again);
    ASSERT_NE(f.analyzer->AcquireDataFile(0, 0xFFFF, key(32), &slot), 0u);
    EXPECT_EQ(slot, slots[1]);
    EXPECT_FALSE(f.files.IsOpen("pkg.rdb.bin1"));
    EXPECT_TRUE(f.files.IsOpen("pkg.rdb.bin0"));
    EXPECT_TRUE(f.files.IsOpen("pkg.rdb.bin32"));

    // A least recently used file that a stream still reads is passed over, not waited for.
    uint16_t held = 0;
    ASSERT_NE(f.analyzer->AcquireDataFile(0, 0xFFFF, key(2), &held), 0u);  // 2 becomes newest
    f.analyzer->ReleaseDataFile(held);
    uint16_t busy = 0;
    ASSERT_NE(f.analyzer->AcquireDataFile(0, 0xFFFF, key(3), &busy), 0u);  // 3 newest and in use
    uint16_t s4 = 0;
    ASSERT_NE(f.analyzer->AcquireDataFile(0, 0xFFFF, key(4), &s4), 0u);
    f.analyzer->ReleaseDataFile(s4);
    // LRU order now starts 5, 6, ...; make 5 busy and check that 6 is evicted instead.
    uint16_t s5 = 0;
    ASSERT_NE(f.analyzer->AcquireDataFile(0, 0xFFFF, key(5), &s5), 0u);
    ASSERT_NE(f.analyzer->AcquireDataFile(0, 0xFFFF, key(33), &slot), 0u);
    EXPECT_TRUE(f.files.IsOpen("pkg.rdb.bin5"));
    EXPECT_FALSE(f.files.IsOpen("pkg.rdb.bin6"));
    EXPECT_TRUE(f.files.IsOpen("pkg.rdb.bin3"));
    // Extra releases never wrap a user count.
    f.analyzer->ReleaseDataFile(s4);
    f.analyzer->ReleaseDataFile(s4);
    EXPECT_EQ(f.analyzer->GetCacheUsers(s4), 0u);
}

TEST(SplitDataFileCache, SplitFileNamesFollowTheSplitAndSubNumbers) {
    struct Case {
        uint32_t split, sub;
        const char* name;
    };
    const Case cases[] = {{3, 2, "P3_2"}, {0xFFF, 1, "P_1"}, {7, 15, "P7"}, {12, 15, "P12"}, {0xFFF, 15, "P"}};
    for (const Case& c : cases) EXPECT_EQ(tools::SplitDataFileName("P", c.split, c.sub), c.name);
    Fixture f(4, 1);
    ASSERT_TRUE(f.analyzer->AddResource(0, 0, 1, "0@1", 3));
    for (const Case& c : cases) {
        uint16_t slot = 0;
        f.analyzer->AcquireDataFile(0, 0xFFFF, static_cast<uint16_t>(c.sub << 12 | c.split), &slot);
    }
    // Every name was tried through the engine's naming rule (only the main file exists).
    ASSERT_EQ(f.errors.paths.size(), 4u);
    EXPECT_EQ(f.errors.paths[0], "pkg.rdb.bin3_2");
    EXPECT_EQ(f.errors.paths[1], "pkg.rdb.bin_1");
    EXPECT_EQ(f.errors.paths[2], "pkg.rdb.bin7");
    EXPECT_EQ(f.errors.paths[3], "pkg.rdb.bin12");
    EXPECT_EQ(f.files.openedPaths.back(), "pkg.rdb.bin");  // split value 0xFFFF through the cache
}

} // namespace

}  // namespace section_data_analyzer_test
