#include "engine/core/io/resource_record.h"

#include "engine/file/stream/input_stream_memory.h"
#include "tools/base/resource_package_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace resource_record_test {

namespace {

using namespace quon;

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> b) { return b; }

tools::PackageSpec SamplePackage() {
    tools::PackageSpec package;
    package.folderText = "loose/";
    package.nameDatabaseHash = 0xBF6B52C7;
    tools::ResourceSpec& a = package.resources.emplace_back();
    a.nameHash = 0x1111;
    a.typeHash = 0xAAAA;
    a.checkWord = 7;
    a.data = {1, 2, 3, 4, 5};
    a.properties.push_back({4, 2, 0x50, Bytes({1, 0, 0, 0, 2, 0, 0, 0})});
    a.properties.push_back({0, 3, 0x51, Bytes({9, 8, 7})});
    a.properties.push_back({8, 1, 0x52, Bytes({0, 0, 0x80, 0x3F})});
    tools::ResourceSpec& b = package.resources.emplace_back();
    b.nameHash = 0x2222;
    b.typeHash = 0xBBBB;
    b.storage = tools::Storage::Loose;
    b.compression = tools::Compression::ZlibChunks;
    b.syncClass = 1;
    b.data.assign(40000, 0x5A);
    tools::ResourceSpec& c = package.resources.emplace_back();
    c.nameHash = 0x3333;
    c.typeHash = 0xCCCC;
    c.storage = tools::Storage::Package;
    c.location = "1a0@40";
    return package;
}

// Walks a built package the way the table build does: header, then records at rounded offsets.
struct WalkedRecord {
    SResourceRecordHeader header;
    std::vector<uint8_t> extension;
    std::vector<uint8_t> payload;
};

std::vector<WalkedRecord> Walk(const std::vector<uint8_t>& file, SSourceHeader& source, std::string& why) {
    std::vector<WalkedRecord> out;
    ParseSourceHeader(file.data(), source);
    if (const char* reason = CheckSourceHeader(source, true, file.size())) {
        why = reason;
        return out;
    }
    uint64_t offset = source.headerSize;
    while (offset < file.size()) {
        if (file.size() - offset < kResourceRecordHeaderSize) {
            why = "truncated header";
            return out;
        }
        WalkedRecord r;
        ParseResourceRecordHeader(file.data() + offset, r.header);
        if (const char* reason = CheckResourceRecordHeader(r.header, true, file.size() - offset)) {
            why = reason;
            return out;
        }
        const uint8_t* ext = file.data() + offset + kResourceRecordHeaderSize;
        r.extension.assign(ext, ext + r.header.ExtensionSize());
        r.payload.assign(ext + r.header.ExtensionSize(), ext + r.header.ExtensionSize() + r.header.payloadSize);
        out.push_back(std::move(r));
        offset = NextRecordOffset(offset, out.back().header.recordSize);
    }
    return out;
}

TEST(ResourceRecord, PackageRoundTripsThroughTheReader) {
    const tools::PackageSpec spec = SamplePackage();
    std::vector<uint64_t> offsets;
    const std::vector<uint8_t> file = tools::BuildPackage(spec, &offsets);
    SSourceHeader source;
    std::string why;
    const std::vector<WalkedRecord> records = Walk(file, source, why);
    ASSERT_EQ(why, "");
    EXPECT_EQ(source.magic, kSourceMagic);
    EXPECT_EQ(source.recordCount, 3u);
    EXPECT_EQ(source.nameDatabaseHash, 0xBF6B52C7u);
    ASSERT_EQ(records.size(), spec.resources.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const SResourceRecordHeader& h = records[i].header;
        const tools::ResourceSpec& r = spec.resources[i];
        EXPECT_EQ(offsets[i] % 4, 0u);
        EXPECT_EQ(h.magic, kRecordMagic);
        EXPECT_EQ(h.nameHash, r.nameHash);
        EXPECT_EQ(h.typeHash, r.typeHash);
        EXPECT_EQ(RecordStorageKind(h.flags), uint32_t(r.storage));
        EXPECT_EQ(RecordCompressionKind(h.flags), uint32_t(r.compression));
        EXPECT_EQ(RecordSyncClass(h.flags), r.syncClass);
        EXPECT_EQ(h.unpackedSize, r.data.size());
        EXPECT_EQ(h.propertyCount, r.properties.size());
    }
    EXPECT_EQ(records[0].payload, spec.resources[0].data);
    EXPECT_TRUE(records[1].payload.empty());  // a loose resource keeps its payload in its own file
    EXPECT_EQ(std::string(records[2].payload.begin(), records[2].payload.end()), "1a0@40");

    // Properties decode to typed values pointing into the extension.
    std::vector<uint8_t> buffer(PropertyListBufferSize(3));
    const PropertyValueList* list = DecodeProperties(records[0].extension.data(), records[0].extension.size(), 3,
                                                     nullptr, buffer.data(), buffer.size(), nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 3u);
    EXPECT_EQ(list->values[0].typeCode, MakeTypeCode(4, 2));
    EXPECT_EQ(list->values[0].nameHash, 0x50u);
    EXPECT_EQ(std::memcmp(list->values[0].data, spec.resources[0].properties[0].bytes.data(), 8), 0);
    EXPECT_EQ(std::memcmp(list->values[1].data, spec.resources[0].properties[1].bytes.data(), 3), 0);
    float f = 0;
    std::memcpy(&f, list->values[2].data, 4);
    EXPECT_EQ(f, 1.0f);
}

TEST(ResourceRecord, ReadersAcceptBothRecordMagicsAndChecksCanBeTurnedOff) {
    tools::PackageSpec spec = SamplePackage();
    spec.alternateRecordMagic = true;
    std::vector<uint8_t> file = tools::BuildPackage(spec);
    SSourceHeader source;
    std::string why;
    EXPECT_EQ(Walk(file, source, why).size(), 3u);
    EXPECT_EQ(why, "");

    SResourceRecordHeader h;
    ParseResourceRecordHeader(file.data() + source.headerSize, h);
    h.magic = MakeFourCC('X', 'X', 'X', 'X');
    EXPECT_NE(CheckResourceRecordHeader(h, true, file.size()), nullptr);
    EXPECT_EQ(CheckResourceRecordHeader(h, false, file.size()), nullptr);
}

TEST(ResourceRecord, SourceHeaderSizeAbove24IsSkippedAndTheRecordsStartThere) {
    tools::PackageSpec spec = SamplePackage();
    spec.headerPadding = 40;
    const std::vector<uint8_t> file = tools::BuildPackage(spec);
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, file.data(), 0, file.size());
    SSourceHeader source;
    ASSERT_TRUE(ReadSourceHeader(source, stream));
    EXPECT_GT(source.headerSize, 24u + 40u);
    EXPECT_EQ(stream.GetPosition(), source.headerSize);
    SResourceRecordHeader h;
    uint64_t got = 0;
    ASSERT_TRUE(ReadResourceRecordHeader(h, stream, &got));
    EXPECT_EQ(got, 56u);
    EXPECT_EQ(h.nameHash, 0x1111u);
}

TEST(ResourceRecord, BadHeadersAndRecordsAreRefused) {
    const std::vector<uint8_t> file = tools::BuildPackage(SamplePackage());
    SSourceHeader good;
    ParseSourceHeader(file.data(), good);
    struct HeaderCase {
        const char* what;
        void (*damage)(SSourceHeader&);
        bool checks;
    };
    const HeaderCase headerCases[] = {
        {"magic", [](SSourceHeader& h) { h.magic = kRecordMagic; }, true},
        {"version", [](SSourceHeader& h) { h.version = 1; }, true},
        {"format", [](SSourceHeader& h) { h.format = 11; }, true},
        {"header size below 24, checks off", [](SSourceHeader& h) { h.headerSize = 8; }, false},
        {"header size past the file", [](SSourceHeader& h) { h.headerSize = 1000; }, false},
        {"header size huge", [](SSourceHeader& h) { h.headerSize = 0xFFFFFFF0u; }, false},
    };
    for (const HeaderCase& c : headerCases) {
        SSourceHeader h = good;
        c.damage(h);
        EXPECT_NE(CheckSourceHeader(h, c.checks, file.size()), nullptr) << c.what;
    }

    SResourceRecordHeader record;
    ParseResourceRecordHeader(file.data() + good.headerSize, record);
    const uint64_t left = file.size() - good.headerSize;
    ASSERT_EQ(CheckResourceRecordHeader(record, true, left), nullptr);
    struct RecordCase {
        const char* what;
        void (*damage)(SResourceRecordHeader&);
    };
    const RecordCase recordCases[] = {
        {"record size 0", [](SResourceRecordHeader& h) { h.recordSize = 0; }},
        {"record size 55", [](SResourceRecordHeader& h) { h.recordSize = 55; }},
        {"record size past the end", [](SResourceRecordHeader& h) { h.recordSize = 1u << 20; }},
        {"record size 2^64-1", [](SResourceRecordHeader& h) { h.recordSize = ~0ull; }},
        {"payload larger than the record", [](SResourceRecordHeader& h) { h.payloadSize = h.recordSize; }},
        {"property table past its record", [](SResourceRecordHeader& h) { h.propertyCount = 1000; }},
        {"property count 2^32-1", [](SResourceRecordHeader& h) { h.propertyCount = 0xFFFFFFFFu; }},
        {"version", [](SResourceRecordHeader& h) { h.version = 0; }},
    };
    for (const RecordCase& c : recordCases) {
        SResourceRecordHeader h = record;
        c.damage(h);
        EXPECT_NE(CheckResourceRecordHeader(h, true, left), nullptr) << c.what;
    }
    EXPECT_EQ(NextRecordOffset(8, ~0ull - 2), 0u);
    EXPECT_EQ(NextRecordOffset(8, 57), 68u);
}

TEST(ResourceRecord, PropertyTablesAreDecodedOnlyWithinTheirExtension) {
    // An empty table yields an empty list.
    uint8_t buffer[256];
    const PropertyValueList* empty = DecodeProperties(nullptr, 0, 0, nullptr, buffer, sizeof(buffer), nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count, 0u);

    struct Case {
        const char* what;
        std::vector<tools::PropertySpec> properties;
        uint32_t count;
        bool ok;
    };
    const Case cases[] = {
        {"fits", {{5, 2, 1, std::vector<uint8_t>(8)}}, 1, true},
        {"value one byte short", {{5, 2, 1, std::vector<uint8_t>(7)}}, 1, false},
        {"element type 14", {{14, 1, 1, std::vector<uint8_t>(16)}}, 1, false},
        {"count past the table", {{0, 1, 1, {0}}}, 2, false},
        {"matrix value", {{11, 1, 1, std::vector<uint8_t>(64)}}, 1, true},
        {"huge count", {{11, 0xFFFFFF, 1, std::vector<uint8_t>(64)}}, 1, false},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> ext = tools::EncodeProperties(c.properties);
        const PropertyValueList* list =
            DecodeProperties(ext.data(), ext.size(), c.count, nullptr, buffer, sizeof(buffer), nullptr);
        EXPECT_EQ(list != nullptr, c.ok) << c.what;
    }
    // A buffer too small for the list is refused, not overrun.
    const std::vector<uint8_t> ext = tools::EncodeProperties({{0, 1, 1, {0}}, {0, 1, 2, {0}}});
    EXPECT_EQ(DecodeProperties(ext.data(), ext.size(), 2, nullptr, buffer, PropertyListBufferSize(1), nullptr), nullptr);
}

TEST(ResourceRecord, PropertyNamesAndTypeDefaultsAreFilled) {
    class CType final : public ITypeInfo {
    public:
        bool FindDescriptor(std::uint32_t nameHash, PropertyDescriptor* out) override {
            if (nameHash == 0x10) *out = {MakeTypeCode(4, 1), 0x10, "a", 0x1234};
            else if (nameHash == 0x11) *out = {MakeTypeCode(4, 1) | kTypeCodeCopied, 0x11, "b", 0x5678};
            else return false;
            return true;
        }
        std::uint32_t GetDescriptors(PropertyDescriptor*, std::uint32_t, std::uint32_t) override { return 0; }
        const char** GetName(const char** out) override { return out; }
        std::uint32_t GetHash() override { return 1; }
        std::uint32_t GetParentCount() override { return 0; }
        std::uint32_t GetParentHash(std::uint32_t) override { return 0; }
    } type;
    const std::vector<uint8_t> ext =
        tools::EncodeProperties({{4, 1, 0x10, std::vector<uint8_t>(4)}, {4, 1, 0x11, std::vector<uint8_t>(4)},
                                 {4, 1, 0x12, std::vector<uint8_t>(4)}});
    const char* const names[] = {"file", "kind", "first", "second"};
    const SPropertyNames nameRecord{names, 4};
    uint8_t buffer[256];
    const PropertyValueList* list = DecodeProperties(ext.data(), ext.size(), 3, &type, buffer, sizeof(buffer), &nameRecord);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->values[0].annotation, 0x1234u);
    EXPECT_EQ(list->values[1].annotation, 0u);  // bit 31 set in the descriptor
    EXPECT_EQ(list->values[2].annotation, 0u);  // unknown to the type
    EXPECT_STREQ(list->values[0].name, "first");
    EXPECT_STREQ(list->values[1].name, "second");
    EXPECT_EQ(list->values[2].name, nullptr);   // no string k + 2
}

TEST(ResourceRecord, ObjectEntriesSkipTheirLinksBeforeTheTable) {
    tools::BinaryWriter w;
    for (uint32_t v : {0u, 0u, 0u, 0x77u, 0x88u, 0u, 1u, 2u}) w.U32(v);
    w.U32(5);  // link indices
    w.U32(6);
    const std::vector<uint8_t> ext = tools::EncodeProperties({{2, 1, 0x99, {0x34, 0x12}}});
    w.Bytes(ext);
    uint8_t buffer[128];
    const PropertyValueList* list =
        DecodeObjectProperties(w.Data().data(), w.Size(), nullptr, buffer, sizeof(buffer), nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 1u);
    EXPECT_EQ(list->values[0].nameHash, 0x99u);
    EXPECT_EQ(*static_cast<const uint16_t*>(list->values[0].data), 0x1234);
    // A link count that reaches past the entry is refused.
    std::vector<uint8_t> bad = w.Data();
    bad[28] = 0xFF;
    bad[29] = 0xFF;
    EXPECT_EQ(DecodeObjectProperties(bad.data(), bad.size(), nullptr, buffer, sizeof(buffer), nullptr), nullptr);
}

TEST(ResourceRecord, InfoBlocksAndLooseFileNames) {
    std::string block;
    ASSERT_TRUE(BuildSourceInfoBlock("data/pkg/main.rdb", "", 0, block));
    EXPECT_EQ(block, "data/pkg/");  // an empty header text: the package's own folder
    ASSERT_TRUE(BuildSourceInfoBlock("data\\main.rdb", "loose/\0junk", 11, block));
    EXPECT_EQ(block, "data\\loose/");
    EXPECT_EQ(GetFileFolderLength("main.rdb"), 0u);

    // Folder names from a package never reach outside the data folder.
    for (const char* bad : {"/etc/", "\\root", "../x/", "a/../../b", "..", "C:/x", "a\x01"}) {
        EXPECT_FALSE(BuildSourceInfoBlock("data/main.rdb", bad, std::strlen(bad), block)) << bad;
        EXPECT_TRUE(block.empty());
    }
    for (const char* good : {"a/b/", "..a/", "a..b", "x"}) EXPECT_TRUE(IsSafeFolderText(good, std::strlen(good))) << good;

    char path[64];
    ASSERT_TRUE(FormatLooseFilePath("data/", 0x1F, path, sizeof(path)));
    EXPECT_STREQ(path, "data/0x0000001f.file");
    EXPECT_EQ(tools::LooseFileName(0x1F), "0x0000001f.file");
    std::string longFolder(1010, 'a');
    char big[2048];
    EXPECT_FALSE(FormatLooseFilePath(longFolder.c_str(), 1, big, sizeof(big)));  // 1025 characters
    EXPECT_FALSE(FormatLooseFilePath("data/", 1, path, 10));

    SSourceHeader h;
    h.headerSize = 30;
    EXPECT_EQ(GetSourceInfoBlockSize(h, 5), 8u + 6u);
}

TEST(ResourceRecord, ChunkedHeader32SkipsItsExtraBytes) {
    tools::BinaryWriter w;
    for (uint32_t v : {1u, 2u, 40u, 4u, 5u, 6u, 7u, 8u, 0u, 0u, 0xABu}) w.U32(v);
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, w.Data().data(), 0, w.Size());
    uint32_t header[8];
    ASSERT_TRUE(ReadChunkedHeader32(header, stream));
    EXPECT_EQ(header[7], 8u);
    uint8_t b = 0;
    ASSERT_TRUE(stream.ReadByte(b));
    EXPECT_EQ(b, 0xAB);
    std::vector<uint8_t> shortHeader(w.Data().begin(), w.Data().begin() + 20);
    jxgl::OpenMemoryInputStream(stream, shortHeader.data(), 0, shortHeader.size());
    EXPECT_FALSE(ReadChunkedHeader32(header, stream));
}

} // namespace

}  // namespace resource_record_test
