// The graph-file resource types: a builder-made file loaded and read back, header padding,
// the refusals (foreign magic, version, kind, short data, typed cycles) with and without
// configuration bit 27, and release giving every byte back.

#include "engine/core/data/graph/graph_file_type_info.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/data/graph/render_graph_file.h"
#include "engine/core/resource/resource_load_request.h"
#include "engine/file/stream/input_stream_memory.h"
#include "tests/engine/core/quon_system_fixture.h"
#include "tools/base/object_database_writer.h"
#include "tools/base/render_graph_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace graph_file_type_info_test {

namespace {

using quon::CRenderGraphFile;

constexpr std::uint32_t kNodeType = 0x7001u;
constexpr std::uint32_t kValueHash = 0x5150u;

// begin (untyped) -> two typed nodes -> end (untyped) -> begin: a cycle through untyped entries only.
tools::RenderGraphSpec FrameGraph(const char* magic) {
    tools::RenderGraphSpec spec;
    spec.magic = magic;
    spec.entries = {
        tools::RenderGraphEntry(0xA0u, 0, {1}),
        tools::RenderGraphEntry(0xA1u, kNodeType, {2}, {tools::U32Property(kValueHash, {7, 8, 9})}),
        tools::RenderGraphEntry(0xA2u, kNodeType, {3}),
        tools::RenderGraphEntry(0xA3u, 0, {0}),
    };
    spec.endEntryIndex = 3;
    spec.nameDatabaseHash = 0x4E4Du;
    return spec;
}

class GraphFileTypeInfo : public testing::Test {
protected:
    explicit GraphFileTypeInfo(std::uint32_t flags = 0) : fixture(flags) {}

    // Loads through `type` and answers the file (null: refused).
    CRenderGraphFile* Load(quon::IResourceTypeInfo* type, const std::vector<std::uint8_t>& bytes) {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
        request.system = fixture.system.get();
        return static_cast<CRenderGraphFile*>(type->Load(&request, &stream));
    }
    std::uint64_t Used() { return fixture.services.Allocator().GetUsedSize(); }

    test::QuonSystemFixture fixture;
    quon::SResourceLoadRequest request;
    quon::IResourceTypeInfo* taskType = quon::GetTaskGraphFileTypeInfo();
    quon::IResourceTypeInfo* renderType = quon::GetRenderGraphFileResourceTypeInfo();
};

TEST_F(GraphFileTypeInfo, BothTypesAnswerTheirNamesAndParent) {
    struct Case {
        quon::IResourceTypeInfo* type;
        const char* name;
        const char* path;
    };
    const Case cases[] = {{taskType, "TaskGraphFile", "TypeInfo::Resource::System::TaskGraphFile"},
                          {renderType, "RenderGraphFile", "TypeInfo::Resource::System::RenderGraphFile"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* text = nullptr;
        EXPECT_STREQ(*c.type->GetName(&text), c.name);
        EXPECT_STREQ(*c.type->GetDescription(&text), "");
        EXPECT_EQ(c.type->GetHash(), quon::TypePathHash(c.path));
        EXPECT_EQ(c.type->GetParentCount(), 1u);
        EXPECT_EQ(c.type->GetParentHash(0), quon::TypePathHash("TypeInfo::Resource::System"));
        EXPECT_EQ(c.type->GetParentHash(1), 0u);
        EXPECT_FALSE(c.type->IsNullType());
        EXPECT_FALSE(c.type->ResourceQuery());
        quon::PropertyDescriptor descriptor;
        EXPECT_EQ(c.type->GetDescriptors(&descriptor, 4, 0), 0u);
    }
}

TEST_F(GraphFileTypeInfo, ABuilderMadeFileLoadsAsWrittenAndReleasesEveryByte) {
    for (std::uint32_t padding : {0u, 16u}) {
        SCOPED_TRACE(padding);
        tools::RenderGraphSpec spec = FrameGraph("_TGJ");
        spec.headerPadding = padding;  // header size 48: 16 bytes skipped
        const std::uint64_t before = Used();
        CRenderGraphFile* file = Load(taskType, tools::BuildRenderGraphFile(spec));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->GetHeaderWord(2), 32u + padding);
        EXPECT_EQ(file->GetEntryCount(), 4u);
        EXPECT_EQ(file->GetEndEntryIndex(), 3u);
        EXPECT_EQ(file->GetNameDatabaseHash(), 0x4E4Du);
        for (std::uint32_t i = 0; i < 4; ++i) {
            quon::SRenderGraphEntryView view;
            ASSERT_TRUE(file->GetEntryView(i, view));
            EXPECT_EQ(view.nameHash, spec.entries[i].nameHash);
            EXPECT_EQ(view.typeHash, spec.entries[i].typeHash);
            ASSERT_EQ(view.linkCount, 1u);
            EXPECT_EQ(view.links[0], spec.entries[i].links[0]);
            EXPECT_EQ(view.propertyCount, i == 1 ? 1u : 0u);
        }
        taskType->Release(&request, file);
        EXPECT_EQ(Used(), before);
    }
    taskType->Release(&request, nullptr);  // nothing to free
}

std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> bytes) {
    bytes.resize(bytes.size() - 8);
    return bytes;
}

TEST_F(GraphFileTypeInfo, ForeignBrokenOrCyclicFilesAreRefusedWithoutLeaking) {
    struct Case {
        const char* what;
        bool render;  // presented to the render-graph type
        std::vector<std::uint8_t> bytes;
    };
    tools::RenderGraphSpec version = FrameGraph("_TGJ");
    version.version = "0001";
    tools::RenderGraphSpec kind = FrameGraph("_TGJ");
    kind.kind = 11;
    tools::RenderGraphSpec cycle = FrameGraph("_TGJ");
    cycle.entries[2].links.push_back(1);  // typed 1 -> typed 2 -> typed 1
    tools::RenderGraphSpec longCycle = FrameGraph("_RGJ");
    longCycle.entries.push_back(tools::RenderGraphEntry(0xA4u, kNodeType, {1}));
    longCycle.entries[2].links.push_back(4);  // 1 -> 2 -> 4 -> 1
    const Case cases[] = {
        {"a task-graph file presented as a render graph", true, tools::BuildRenderGraphFile(FrameGraph("_TGJ"))},
        {"a render-graph file presented as a task graph", false, tools::BuildRenderGraphFile(FrameGraph("_RGJ"))},
        {"version 0001", false, tools::BuildRenderGraphFile(version)},
        {"kind 11", false, tools::BuildRenderGraphFile(kind)},
        {"fewer record bytes than the end offset says", false, Truncated(tools::BuildRenderGraphFile(FrameGraph("_TGJ")))},
        {"a header cut short", false, std::vector<std::uint8_t>(20, 0)},
        {"a cycle of two typed entries", false, tools::BuildRenderGraphFile(cycle)},
        {"a cycle of three typed entries", true, tools::BuildRenderGraphFile(longCycle)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t before = Used();
        EXPECT_EQ(Load(c.render ? renderType : taskType, c.bytes), nullptr);
        EXPECT_EQ(Used(), before);
    }
    CRenderGraphFile* file = Load(renderType, tools::BuildRenderGraphFile(FrameGraph("_RGJ")));
    EXPECT_NE(file, nullptr) << "its own magic passes";
    renderType->Release(&request, file);
}

class GraphFileTypeInfoForeign : public GraphFileTypeInfo {
protected:
    GraphFileTypeInfoForeign() : GraphFileTypeInfo(quon::kConfigAcceptForeignRecords) {}
};

TEST_F(GraphFileTypeInfoForeign, BitTwentySevenLetsForeignHeadersPassButNotBrokenGraphs) {
    tools::RenderGraphSpec version = FrameGraph("_TGJ");
    version.version = "0001";
    version.kind = 11;
    for (const auto& bytes : {tools::BuildRenderGraphFile(FrameGraph("_TGJ")), tools::BuildRenderGraphFile(version)}) {
        CRenderGraphFile* file = Load(renderType, bytes);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->GetEntryCount(), 4u);
        renderType->Release(&request, file);
    }
    tools::RenderGraphSpec cycle = FrameGraph("_RGJ");
    cycle.entries[2].links.push_back(1);
    EXPECT_EQ(Load(renderType, tools::BuildRenderGraphFile(cycle)), nullptr);
    EXPECT_EQ(Load(renderType, Truncated(tools::BuildRenderGraphFile(FrameGraph("_RGJ")))), nullptr);
}

} // namespace

}  // namespace graph_file_type_info_test
