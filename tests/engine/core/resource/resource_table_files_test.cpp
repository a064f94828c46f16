// The resource table over the engine file system: packages, loose files and split data files
// written to a temporary folder by the data builder, read back through CEngineObjectFiles.

#include "engine/core/io/object_input_stream_files.h"
#include "engine/core/resource/resource_entry.h"
#include "engine/core/resource/resource_manager.h"
#include "engine/core/resource/resource_table.h"
#include "engine/core/io/section_data_analyzer.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tests/engine/file/file_system_fixture.h"
#include "tools/base/resource_package_writer.h"
#include "tools/base/split_data_file_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace resource_table_files_test {

namespace {

using namespace quon;

TEST(ResourceTableFiles, PackagesLooseAndSplitFilesRoundTripThroughTheEngineFileSystem) {
    test::FileSystemInBlock fs(jxgl::kFileSystemHdd | jxgl::kFileSystemOsPaths, 16);
    ASSERT_EQ(fs.CreateResult(), 0);
    const std::filesystem::path folder = fs.Root() / "game";

    tools::PackageSpec spec;
    spec.folderText = "loose/";
    tools::SplitDataFileWriter data((folder / "main.rdb.bin").string());
    for (uint32_t i = 0; i < 5; ++i) {
        tools::ResourceSpec& r = spec.resources.emplace_back();
        r.nameHash = 0x70 + i;
        r.typeHash = 0x1;
        r.compression = i % 2 == 0 ? tools::Compression::ZlibChunks : tools::Compression::None;
        r.data.assign(5000 + i * 20000, static_cast<uint8_t>(0x30 + i));
        r.storage = i == 1 ? tools::Storage::Loose : tools::Storage::Inline;
        if (i == 2) data.Add(r);
        if (i == 3) data.Add(r, 2, 1);
    }
    tools::WritePackage(folder / "main.rdb", spec);
    data.WriteFiles();

    CEngineObjectFiles files(fs.Get());
    uint64_t package = 0;
    ASSERT_EQ(files.OpenFile("C:\\game\\main.rdb", jxgl::kFileOpenRead, 2, &package), 0);
    test::QuonSystemFixture system;
    CTolvanPackageResourceInformationSectionDataAnalyzer analyzer(&files, 1, 4, 1, 2);
    CResourceTable table;
    const SResourcePackage packages[] = {{package, "C:\\game\\main.rdb"}};
    ASSERT_TRUE(table.Build(system.system->GetResourceManager(), system.system.get(), &files, packages, 1, &analyzer, true));

    CResourceManager& manager = system.system->GetResourceManager();
    for (const tools::ResourceSpec& r : spec.resources) {
        CResourceHeader* entry = manager.GetEntry(manager.FindIndexByHash(r.nameHash));
        ASSERT_NE(entry, nullptr);
        CResourceStreamState state;
        SResourceRecordHeader header;
        uint64_t rest = 0;
        jxgl::IInputStream* s = table.OpenResourceStream(*entry, r.nameHash, state, &header, &rest);
        ASSERT_NE(s, nullptr) << std::hex << r.nameHash;
        std::vector<uint8_t> body(rest);
        EXPECT_EQ(s->ReadBytes(body.data(), 0, rest), rest);
        table.CloseResourceStream(*entry, state);
        const std::vector<uint8_t> expected = tools::BuildStandaloneRecord(r);
        EXPECT_TRUE(std::equal(body.begin(), body.end(), expected.begin() + 56)) << std::hex << r.nameHash;
    }
    uint64_t closing = package;
    files.CloseFile(&closing);
}

} // namespace

}  // namespace resource_table_files_test
