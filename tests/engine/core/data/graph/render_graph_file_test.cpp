// Render-graph files: builder round trips, the format checks and every refusal of a size,
// count, offset or link that does not fit the file.

#include "engine/core/data/graph/render_graph_file.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/io/resource_record.h"
#include "engine/file/stream/input_stream_memory.h"
#include "tests/engine/core/core_services_fixture.h"
#include "tools/base/object_database_writer.h"
#include "tools/base/render_graph_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace render_graph_file_test {

namespace {

using quon::CRenderGraphFile;

class RenderGraphFileTest : public ::testing::Test {
protected:
    CRenderGraphFile* Load(const std::vector<std::uint8_t>& bytes, std::uint32_t configFlags = 0) {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
        CRenderGraphFile* file = CRenderGraphFile::Load(stream, &services.Allocator(), configFlags);
        if (file != nullptr) loaded.push_back(file);
        return file;
    }
    void TearDown() override {
        for (CRenderGraphFile* file : loaded) CRenderGraphFile::Release(file, &services.Allocator());
    }

    // Root -> shade -> post, root -> post; shade carries two properties.
    static tools::RenderGraphSpec Sample() {
        tools::RenderGraphSpec spec;
        spec.nameDatabaseHash = 0xABCD1234u;
        spec.endEntryIndex = 2;
        spec.entries.push_back(tools::RenderGraphEntry(0x100, 0, {1, 2}));
        tools::PropertySpec bytes{1, 3, 0x77, {9, 8, 7}};
        spec.entries.push_back(tools::RenderGraphEntry(0x200, 0xC0FFEE, {2}, {tools::U32Property(0x55, {5, 6}), bytes}));
        spec.entries.back().bias = -3;
        spec.entries.push_back(tools::RenderGraphEntry(0x300, 0xBEEF, {}));
        return spec;
    }

    test::ServicesInBlock services{std::size_t{8} << 20};
    std::vector<CRenderGraphFile*> loaded;
};

void Poke(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, 4);
}

TEST_F(RenderGraphFileTest, BuilderOutputReadsBackEntryByEntry) {
    for (std::uint32_t padding : {0u, 16u}) {
        tools::RenderGraphSpec spec = Sample();
        spec.headerPadding = padding;
        CRenderGraphFile* file = Load(tools::BuildRenderGraphFile(spec));
        ASSERT_NE(file, nullptr) << padding;
        EXPECT_EQ(file->GetEntryCount(), 3u);
        EXPECT_EQ(file->GetNameDatabaseHash(), 0xABCD1234u);
        EXPECT_EQ(file->GetEndEntryIndex(), 2u);
        EXPECT_EQ(file->GetHeaderWord(2), 32 + padding);
        for (std::uint32_t i = 0; i < spec.entries.size(); ++i) {
            const tools::RenderGraphEntrySpec& want = spec.entries[i];
            quon::SRenderGraphEntryView view;
            ASSERT_TRUE(file->GetEntryView(i, view));
            EXPECT_EQ(view.nameHash, want.nameHash);
            EXPECT_EQ(view.typeHash, want.typeHash);
            EXPECT_EQ(view.bias, want.bias);
            EXPECT_EQ(std::vector<std::uint32_t>(view.links, view.links + view.linkCount), want.links);
            ASSERT_EQ(view.propertyCount, want.properties.size());
            std::vector<std::uint8_t> buffer(quon::PropertyListBufferSize(view.propertyCount));
            const quon::PropertyValueList* values =
                quon::DecodeObjectProperties(view.bytes, view.size, nullptr, buffer.data(), buffer.size(), nullptr);
            ASSERT_NE(values, nullptr);
            for (std::uint32_t k = 0; k < values->count; ++k) {
                const tools::PropertySpec& p = want.properties[k];
                EXPECT_EQ(values->values[k].typeCode, quon::MakeTypeCode(p.elementType, p.count));
                EXPECT_EQ(values->values[k].nameHash, p.nameHash);
                EXPECT_EQ(std::memcmp(values->values[k].data, p.bytes.data(), p.bytes.size()), 0);
            }
        }
        EXPECT_FALSE(file->GetEntryView(3, *std::make_unique<quon::SRenderGraphEntryView>()));
        EXPECT_EQ(file->GetEntry(3), nullptr);
    }
}

TEST_F(RenderGraphFileTest, EmptyFileLoads) {
    CRenderGraphFile* file = Load(tools::BuildRenderGraphFile({}));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetEntryCount(), 0u);
}

TEST_F(RenderGraphFileTest, ForeignMagicVersionOrKindIsRefusedUnlessChecksAreOff) {
    const std::vector<std::function<void(tools::RenderGraphSpec&)>> changes = {
        [](tools::RenderGraphSpec& s) { s.magic = "_TGJ"; },  // a task-graph file
        [](tools::RenderGraphSpec& s) { s.version = "0001"; },
        [](tools::RenderGraphSpec& s) { s.kind = 9; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        tools::RenderGraphSpec spec = Sample();
        changes[i](spec);
        const std::vector<std::uint8_t> bytes = tools::BuildRenderGraphFile(spec);
        EXPECT_EQ(Load(bytes), nullptr) << i;
        EXPECT_NE(Load(bytes, quon::kConfigAcceptForeignRecords), nullptr) << i;
    }
    // Task-graph files share the layout: their reader names their magic.
    tools::RenderGraphSpec task = Sample();
    task.magic = "_TGJ";
    jxgl::CMemoryInputStream stream;
    const std::vector<std::uint8_t> bytes = tools::BuildRenderGraphFile(task);
    jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
    CRenderGraphFile* file = CRenderGraphFile::Load(stream, &services.Allocator(), 0, quon::kTaskGraphFileMagic);
    ASSERT_NE(file, nullptr);
    loaded.push_back(file);
}

TEST_F(RenderGraphFileTest, EverySizeCountOffsetAndLinkIsCheckedAgainstTheFile) {
    // Offsets: the header is 32 bytes; entry 0 (the root, two links) starts at 32 and is 40
    // bytes long; entry 1 starts at 72 (links at 104, its property table at 108).
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    const std::vector<Case> cases = {
        {"short header", [](auto& b) { b.resize(20); }},
        {"header size below 32", [](auto& b) { Poke(b, 8, 28); }},
        {"header size past the file", [](auto& b) { Poke(b, 8, 0x10000); }},
        {"end offset below the header", [](auto& b) { Poke(b, 28, 16); }},
        {"end offset at 2^31", [](auto& b) { Poke(b, 28, 0x80000000u); }},
        {"end offset past the bytes", [](auto& b) { Poke(b, 28, std::uint32_t(b.size() + 4)); }},
        {"entry count the data cannot hold", [](auto& b) { Poke(b, 16, 0x7FFFFFFFu); }},
        {"one entry more than the data holds", [](auto& b) { Poke(b, 16, 4); }},
        {"entry size 0", [](auto& b) { Poke(b, 32 + 8, 0); }},
        {"entry size below its fixed words", [](auto& b) { Poke(b, 32 + 8, 28); }},
        {"entry size past the data", [](auto& b) { Poke(b, 72 + 8, 0x1000); }},
        {"link count past the entry", [](auto& b) { Poke(b, 32 + 28, 0x40000000u); }},
        {"link to an entry beyond the count", [](auto& b) { Poke(b, 32 + 36, 3); }},
        {"property count past the entry", [](auto& b) { Poke(b, 72 + 24, 0x10000000u); }},
        {"unknown element type", [](auto& b) { Poke(b, 108, 14); }},
        {"element count above 2^24", [](auto& b) { Poke(b, 112, 0x1000000u); }},
        {"property value past the entry", [](auto& b) { Poke(b, 112, 1000); }},
    };
    const std::vector<std::uint8_t> good = tools::BuildRenderGraphFile(Sample());
    ASSERT_NE(Load(good), nullptr);
    const std::uint64_t used = services.Allocator().GetUsedSize();
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        c.damage(bytes);
        EXPECT_EQ(Load(bytes), nullptr) << c.what;
        EXPECT_EQ(Load(bytes, quon::kConfigAcceptForeignRecords), nullptr) << c.what;
        EXPECT_EQ(services.Allocator().GetUsedSize(), used) << c.what << ": a refusal keeps nothing";
    }
}

TEST_F(RenderGraphFileTest, ResourceTypeLoadsWithTheAttachedSystemsMemory) {
    quon::SQuonSystemSetup setup;
    setup.mainAllocator = &services.Allocator();
    setup.secondAllocator = &services.Allocator();
    quon::CQuonSystem system(setup);
    quon::CRenderGraphFileTypeInfo type;
    ASSERT_TRUE(type.Attach(&system));
    const char* name = nullptr;
    EXPECT_STREQ(*type.GetName(&name), "RenderGraphFile");
    EXPECT_EQ(type.GetParentHash(0), quon::kResourceSystemTypeHash);

    const std::vector<std::uint8_t> bytes = tools::BuildRenderGraphFile(Sample());
    jxgl::CMemoryInputStream stream;
    jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
    void* data = type.Load(nullptr, &stream);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(static_cast<CRenderGraphFile*>(data)->GetEntryCount(), 3u);
    type.Release(nullptr, data);
    system.Shutdown();
}

} // namespace

}  // namespace render_graph_file_test
