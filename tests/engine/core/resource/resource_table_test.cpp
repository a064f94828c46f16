// The resource table build over builder-made packages, and payload streams by storage mode.

#include "engine/core/resource/resource_table.h"

#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_manager.h"
#include "engine/core/resource/resource_record_chunk_stream.h"
#include "engine/core/io/section_data_analyzer.h"
#include "tests/engine/core/memory_object_files.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tools/base/resource_package_writer.h"
#include "tools/base/split_data_file_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace resource_table_test {

namespace {

using namespace quon;
using testing_support::CMemoryObjectFiles;

class MissingFiles final : public IFileErrorCallback {
public:
    std::vector<std::string> paths;
    bool OnFileError(const SFileErrorRecord* record) override {
        paths.push_back(record->path);
        return true;
    }
};

std::vector<uint8_t> Data(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 31 + (i >> 9));
    return v;
}

class ResourceTableTest : public ::testing::Test {
protected:
    test::QuonSystemFixture fixture;
    CMemoryObjectFiles files;
    MissingFiles missing;
    CResourceTable table;
    std::unique_ptr<CTolvanPackageResourceInformationSectionDataAnalyzer> analyzer;
    std::vector<SResourcePackage> packages;
    std::vector<std::string> paths;

    CResourceManager& Manager() { return fixture.system->GetResourceManager(); }

    void AddPackage(const std::string& path, const std::vector<uint8_t>& bytes) {
        files.files[path] = bytes;
        paths.push_back(path);
        uint64_t handle = 0;
        ASSERT_EQ(files.OpenFile(path.c_str(), 1, 2, &handle), 0);
        packages.push_back({handle, nullptr});
        for (size_t i = 0; i < packages.size(); ++i) packages[i].path = paths[i].c_str();
    }
    bool Build(uint32_t count = 0xFFFFFFFFu) {
        analyzer = std::make_unique<CTolvanPackageResourceInformationSectionDataAnalyzer>(&files, 16, 8, 1, 2);
        table.SetMissingFileCallback(&missing);
        return table.Build(Manager(), fixture.system.get(), &files, packages.data(),
                           count == 0xFFFFFFFFu ? uint32_t(packages.size()) : count, analyzer.get(), true);
    }
    // Opens, reads and decodes a resource's payload the way a loader sees it.
    bool Load(uint32_t nameHash, std::vector<uint8_t>& data, std::vector<uint32_t>* propertyHashes = nullptr) {
        const uint32_t position = Manager().FindIndexByHash(nameHash);
        CResourceHeader* entry = Manager().GetEntry(position);
        if (entry == nullptr) return false;
        CResourceStreamState state;
        SResourceRecordHeader header;
        uint64_t rest = 0;
        jxgl::IInputStream* s = table.OpenResourceStream(*entry, nameHash, state, &header, &rest);
        if (s == nullptr) return false;
        std::vector<uint8_t> body(rest);
        const bool complete = s->ReadBytes(body.data(), 0, rest) == rest;
        table.CloseResourceStream(*entry, state);
        if (!complete) return false;
        header.extension = body.data();
        if (propertyHashes != nullptr) {
            std::vector<uint8_t> list(PropertyListBufferSize(header.propertyCount));
            const PropertyValueList* values = DecodeResourceProperties(header, nullptr, list.data(), list.size(), nullptr);
            if (values == nullptr) return false;
            for (uint32_t i = 0; i < values->count; ++i) propertyHashes->push_back(values->values[i].nameHash);
        }
        const uint8_t* payload = body.data() + header.ExtensionSize();
        data.assign(header.unpackedSize, 0);
        switch (RecordCompressionKind(header.flags)) {
        case kCompressionZlibChunks: {
            CZlibChunkMemoryStream z;
            z.Open(payload, header.payloadSize, nullptr);
            return z.ReadBytes(data.data(), 0, data.size()) == data.size();
        }
        case kCompressionStoredChunks: {
            CStoredChunkMemoryStream z;
            z.Open(payload, header.payloadSize);
            return z.ReadBytes(data.data(), 0, data.size()) == data.size();
        }
        default:
            data.assign(payload, payload + header.payloadSize);
            return true;
        }
    }
};

TEST_F(ResourceTableTest, EveryStorageModeAndEncodingLoadsTheBytesItWasBuiltWith) {
    tools::PackageSpec package;
    package.folderText = "loose/";
    tools::SplitDataFileWriter data("data/main.rdb.bin");
    struct Made {
        uint32_t hash;
        tools::Storage storage;
        tools::Compression compression;
        size_t size;
    };
    const Made made[] = {
        {0x10, tools::Storage::Inline, tools::Compression::None, 100},
        {0x11, tools::Storage::Inline, tools::Compression::ZlibChunks, 50000},
        {0x12, tools::Storage::Inline, tools::Compression::StoredChunks, 40000},
        {0x13, tools::Storage::Loose, tools::Compression::ZlibChunks, 20000},
        {0x14, tools::Storage::Loose, tools::Compression::None, 0},
        {0x15, tools::Storage::Package, tools::Compression::None, 3000},
        {0x16, tools::Storage::Package, tools::Compression::ZlibChunks, 70000},
    };
    for (const Made& m : made) {
        tools::ResourceSpec& r = package.resources.emplace_back();
        r.nameHash = m.hash;
        r.typeHash = 0xABC;
        r.storage = m.storage;
        r.compression = m.compression;
        r.data = Data(m.size, static_cast<uint8_t>(m.hash));
        r.properties.push_back({4, 1, m.hash * 3, {1, 2, 3, 4}});
        if (m.storage == tools::Storage::Package) data.Add(r, m.hash == 0x16 ? 4 : tools::kNoSplit, tools::kNoSub);
    }
    AddPackage("data/main.rdb", tools::BuildPackage(package));
    for (const tools::ResourceSpec& r : package.resources) {
        if (r.storage == tools::Storage::Loose)
            files.files["data/loose/" + tools::LooseFileName(r.nameHash)] = tools::BuildStandaloneRecord(r);
    }
    files.files["data/main.rdb.bin"] = data.FileBytes();
    files.files["data/main.rdb.bin4"] = data.FileBytes(4);
    ASSERT_TRUE(Build());

    EXPECT_EQ(Manager().GetEntryCount(), 7u);
    EXPECT_EQ(table.GetInfoBlock(0), "data/loose/");
    EXPECT_TRUE(table.NeedsDecompressor());
    for (const tools::ResourceSpec& r : package.resources) {
        const CResourceHeader* entry = Manager().GetEntry(Manager().FindIndexByHash(r.nameHash));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetStorageMode(), uint32_t(r.storage));
        EXPECT_EQ(entry->typeHash, 0xABCu);
        EXPECT_EQ(entry->GetPackageIndex(), 0u);
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> properties;
        ASSERT_TRUE(Load(r.nameHash, bytes, &properties)) << std::hex << r.nameHash;
        EXPECT_EQ(bytes, r.data) << std::hex << r.nameHash;
        EXPECT_EQ(properties, std::vector<uint32_t>{r.nameHash * 3});
    }
    // Only inline records have an offset.
    EXPECT_NE(table.GetOffset(Manager().FindIndexByHash(0x10)), 0u);
    EXPECT_EQ(table.GetOffset(Manager().FindIndexByHash(0x13)), 0u);
    EXPECT_EQ(table.GetOffset(Manager().FindIndexByHash(0x15)), 0u);
}

TEST_F(ResourceTableTest, AMissingLooseFileFailsAtOnceAndIsReported) {
    tools::PackageSpec package;
    tools::ResourceSpec& r = package.resources.emplace_back();
    r.nameHash = 0x1F;
    r.storage = tools::Storage::Loose;
    AddPackage("pkg/a.rdb", tools::BuildPackage(package));
    ASSERT_TRUE(Build());
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(Load(0x1F, bytes));
    ASSERT_EQ(missing.paths.size(), 1u);
    EXPECT_EQ(missing.paths[0], "pkg/0x0000001f.file");

    // A loose file that holds another resource's record is refused too.
    tools::ResourceSpec other = r;
    other.nameHash = 0x20;
    files.files["pkg/0x0000001f.file"] = tools::BuildStandaloneRecord(other);
    EXPECT_FALSE(Load(0x1F, bytes));
    files.files["pkg/0x0000001f.file"] = tools::BuildStandaloneRecord(r);
    EXPECT_TRUE(Load(0x1F, bytes));
}

TEST_F(ResourceTableTest, PackagesAndRecordsFromSeveralFilesShareOneTable) {
    for (uint32_t p = 0; p < 3; ++p) {
        tools::PackageSpec package;
        package.alternateRecordMagic = p == 1;  // the other spelling is accepted
        for (uint32_t i = 0; i < 2 && p < 2; ++i) {
            tools::ResourceSpec& r = package.resources.emplace_back();
            r.nameHash = 0x100 * (p + 1) + i;
            r.data = Data(10, uint8_t(p));
        }
        AddPackage("p" + std::to_string(p) + ".rdb", tools::BuildPackage(package));  // the third has 0 records
    }
    ASSERT_TRUE(Build());
    EXPECT_EQ(table.GetPackageCount(), 3u);
    EXPECT_EQ(Manager().GetEntryCount(), 4u);
    EXPECT_EQ(Manager().GetEntry(Manager().FindIndexByHash(0x201))->GetPackageIndex(), 1u);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Load(0x201, bytes));
    EXPECT_EQ(bytes, Data(10, 1));
}

TEST_F(ResourceTableTest, AListThatEndsEarlyLoadsThePackagesBeforeTheGap) {
    tools::PackageSpec package;
    package.resources.emplace_back().nameHash = 0x5;
    AddPackage("a.rdb", tools::BuildPackage(package));
    packages.push_back({0, nullptr});  // a slot without a file ends the list
    paths.push_back("gap.rdb");
    package.resources[0].nameHash = 0x6;
    AddPackage("b.rdb", tools::BuildPackage(package));
    ASSERT_TRUE(Build());
    EXPECT_EQ(table.GetPackageCount(), 1u);
    EXPECT_EQ(Manager().FindIndexByHash(0x6), kHashIndexAbsent);
}

// Damages applied to the bytes of a valid package; each must fail the build.
struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&, uint32_t headerSize)> apply;
};

void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU64(std::vector<uint8_t>& b, size_t at, uint64_t v) {
    PutU32(b, at, uint32_t(v));
    PutU32(b, at + 4, uint32_t(v >> 32));
}

TEST_F(ResourceTableTest, DamagedPackagesAreRefused) {
    tools::PackageSpec spec;
    spec.folderText = "x/";
    for (uint32_t i = 0; i < 2; ++i) {
        tools::ResourceSpec& r = spec.resources.emplace_back();
        r.nameHash = 0x40 + i;
        r.data = Data(30, 1);
        r.properties.push_back({0, 2, 9, {1, 2}});
    }
    const std::vector<uint8_t> good = tools::BuildPackage(spec);
    const Damage damages[] = {
        {"header magic", [](auto& b, uint32_t) { b[0] = 'X'; }},
        {"header size below 24", [](auto& b, uint32_t) { PutU32(b, 8, 12); }},
        {"header size past the end", [](auto& b, uint32_t) { PutU32(b, 8, 0x7FFFFFFF); }},
        {"end offset below the header", [](auto& b, uint32_t) { b.resize(20); }},
        {"record size 0", [](auto& b, uint32_t h) { PutU64(b, h + 8, 0); }},
        {"record size past the end", [](auto& b, uint32_t h) { PutU64(b, h + 8, 1ull << 40); }},
        {"record magic", [](auto& b, uint32_t h) { b[h] = 'Z'; }},
        {"storage mode 3", [](auto& b, uint32_t h) { PutU32(b, h + 44, 3u << 16); }},
        {"property table past its record", [](auto& b, uint32_t h) { PutU32(b, h + 52, 0x10000); }},
        {"more records than counted", [](auto& b, uint32_t) { PutU32(b, 16, 1); }},
        {"fewer records than counted", [](auto& b, uint32_t) { PutU32(b, 16, 1000000); }},
        {"truncated last record", [](auto& b, uint32_t) { b.resize(b.size() - 9); }},
        {"folder outside the data folder", [](auto& b, uint32_t) { b[24] = '.'; b[25] = '.'; }},
        {"duplicate name hash", [](auto& b, uint32_t h) {
             const uint64_t size = b[h + 8] | b[h + 9] << 8;
             PutU32(b, h + ((size + 3) & ~3ull) + 36, 0x40);
         }},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> bytes = good;
        d.apply(bytes, 28);  // header size: 24 + "x/" + terminator, rounded to 4
        packages.clear();
        paths.clear();
        AddPackage("bad.rdb", bytes);
        EXPECT_FALSE(Build()) << d.what;
        EXPECT_EQ(Manager().GetEntryCount(), 0u) << d.what;
    }
    packages.clear();
    paths.clear();
    AddPackage("good.rdb", good);
    EXPECT_TRUE(Build());
}

TEST_F(ResourceTableTest, RecordsReadAgainAreComparedWithTheRegisteredOnes) {
    tools::ResourceSpec r;
    r.nameHash = 1;
    r.typeHash = 2;
    r.compression = tools::Compression::ZlibChunks;
    r.properties.push_back({4, 1, 7, {0, 0, 0, 0}});
    auto parse = [](const std::vector<uint8_t>& bytes) {
        SResourceRecordHeader h;
        ParseResourceRecordHeader(bytes.data(), h);
        h.extension = bytes.data() + kResourceRecordHeaderSize;
        return h;
    };
    const std::vector<uint8_t> registeredBytes = tools::BuildResourceRecord(r, tools::Storage::Loose, {});
    const SResourceRecordHeader registered = parse(registeredBytes);
    EXPECT_TRUE(CheckResourceRecord(registered, parse(tools::BuildStandaloneRecord(r))));
    tools::ResourceSpec changed = r;
    changed.properties[0].nameHash = 8;
    EXPECT_FALSE(CheckResourceRecord(registered, parse(tools::BuildStandaloneRecord(changed))));
    changed = r;
    changed.compression = tools::Compression::None;
    EXPECT_FALSE(CheckResourceRecord(registered, parse(tools::BuildStandaloneRecord(changed))));
    EXPECT_FALSE(CheckResourceRecord(registered, registered));  // storage bits must be clear when read again
}

TEST(ResourceTableSource, OpeningAPackageChecksItsHeader) {
    CMemoryObjectFiles files;
    MissingFiles missing;
    tools::PackageSpec spec;
    spec.resources.emplace_back().nameHash = 1;
    files.files["ok.rdb"] = tools::BuildPackage(spec);
    files.files["bad.rdb"] = files.files["ok.rdb"];
    files.files["bad.rdb"][12] = 11;  // format 11
    files.files["short.rdb"] = {'_', 'D', 'R', 'K'};
    SSourceHeader header;
    EXPECT_NE(OpenSourcePackage(&files, "ok.rdb", 0, 2, nullptr, true, &missing, &header), 0u);
    EXPECT_EQ(header.recordCount, 1u);
    EXPECT_EQ(OpenSourcePackage(&files, "bad.rdb", 0, 2, nullptr, true, &missing, &header), 0u);
    EXPECT_NE(OpenSourcePackage(&files, "bad.rdb", 0, 2, nullptr, false, &missing, &header), 0u);  // checks off
    EXPECT_EQ(OpenSourcePackage(&files, "short.rdb", 0, 2, nullptr, false, &missing, &header), 0u);
    EXPECT_TRUE(missing.paths.empty());
    EXPECT_EQ(OpenSourcePackage(&files, "none.rdb", 0, 2, nullptr, true, &missing, &header), 0u);
    EXPECT_EQ(missing.paths, std::vector<std::string>{"none.rdb"});
    EXPECT_EQ(files.OpenHandleCount(), 2u);  // the refused ones were closed again
}

TEST(ResourceOffsetTable, OffsetsPackIntoRunsAndSignificantBytes) {
    std::vector<uint64_t> words(128, 0);
    words[2] = 0x1234;
    std::vector<uint8_t> memory(sizeof(SPackedWordTable) + PackedWordTableSize(1, words.data()));
    SPackedWordTable* table = PackWordTable(1, words.data(), memory.data());
    EXPECT_EQ(table->stream[0], 0x01);
    EXPECT_EQ(table->stream[1], 0x86);
    EXPECT_EQ(table->stream[2], 0x12);
    EXPECT_EQ(table->stream[3], 0x34);
    EXPECT_EQ(PackedWordAt(*table, 1), 0u);
    EXPECT_EQ(PackedWordAt(*table, 2), 0x1234u);
    EXPECT_EQ(PackedWordAt(*table, 127), 0u);
}

} // namespace

namespace {

TEST_F(ResourceTableTest, PackageStoredRecordsComeAsMemoryAndMustFitTheirRange) {
    tools::PackageSpec package;
    tools::SplitDataFileWriter data("data/main.rdb.bin");
    for (uint32_t hash : {0x41u, 0x42u}) {
        tools::ResourceSpec& r = package.resources.emplace_back();
        r.nameHash = hash;
        r.typeHash = 0xABC;
        r.storage = tools::Storage::Package;
        r.data = Data(2000, static_cast<uint8_t>(hash));
        data.Add(r);
    }
    // The second one's location text claims 8 bytes less than its record holds.
    tools::ResourceSpec& cut = package.resources[1];
    const SResourceLocation where = ParseLocationText(cut.location.c_str(), cut.location.size());
    cut.location = tools::LocationText(where.offset, where.size - 8, tools::kNoSplit, tools::kNoSub);
    AddPackage("data/main.rdb", tools::BuildPackage(package));
    files.files["data/main.rdb.bin"] = data.FileBytes();
    ASSERT_TRUE(Build());

    CResourceHeader* entry = Manager().GetEntry(Manager().FindIndexByHash(0x41));
    ASSERT_NE(entry, nullptr);
    CResourceStreamState state;
    SResourceRecordHeader header;
    uint64_t rest = 0;
    const void* block = nullptr;
    uint64_t offset = 0;
    ASSERT_NE(table.OpenResourceStream(*entry, 0x41, state, &header, &rest, &block, &offset), nullptr);
    ASSERT_NE(block, nullptr);
    const std::vector<uint8_t> record = tools::BuildStandaloneRecord(package.resources[0]);
    // The block holds the bytes after the 56-byte header from `offset` on.
    EXPECT_EQ(std::vector<uint8_t>(static_cast<const uint8_t*>(block) + offset,
                                   static_cast<const uint8_t*>(block) + offset + rest),
              std::vector<uint8_t>(record.begin() + kResourceRecordHeaderSize, record.end()));
    table.CloseResourceStream(*entry, state);

    std::vector<uint8_t> bytes;
    EXPECT_TRUE(Load(0x41, bytes));
    EXPECT_EQ(bytes, Data(2000, 0x41));
    // A record past its range is refused when it is opened, before anything reads the block.
    CResourceHeader* cutEntry = Manager().GetEntry(Manager().FindIndexByHash(0x42));
    ASSERT_NE(cutEntry, nullptr);
    EXPECT_EQ(table.OpenResourceStream(*cutEntry, 0x42, state, &header, &rest, &block, &offset), nullptr);
    EXPECT_EQ(block, nullptr);
    EXPECT_TRUE(Load(0x41, bytes));  // the analyzer's stream was given back
}

} // namespace

}  // namespace resource_table_test
