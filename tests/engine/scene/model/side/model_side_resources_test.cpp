// The small model-side files: TOD2 tables, PAC0 captures and RBF data, read from builder
// files, with their refusals (offsets outside the data, too many driver ids, truncation).

#include "engine/file/stream/input_stream_memory.h"
#include "engine/scene/model/side/pac0_capture.h"
#include "engine/scene/model/side/rbf_data.h"
#include "engine/scene/model/side/tod2_table.h"
#include "engine/file/stream/bounded_block_read.h"
#include "tests/engine/core/core_services_fixture.h"
#include "tests/support/system_heap.h"
#include "tools/model/model_side_writers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace model_side_resources_test {

class SideResources : public testing::Test {
protected:
    template <class Loader>
    auto Load(const std::vector<std::uint8_t>& bytes, Loader loader) {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
        return loader(&stream, &services.Allocator());
    }
    test::ServicesInBlock services;
};

TEST_F(SideResources, Tod2EntriesPointIntoTheData) {
    const std::uint64_t used = services.Allocator().GetUsedSize();
    const auto bytes = tools::WriteTod2({{1, 2}, {3}}, 4);
    jxgl::CTod2Table* table = Load(bytes, jxgl::LoadTod2Table);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetEntryCount(), 2u);
    EXPECT_EQ(table->GetDataBytes(), 48u);
    EXPECT_EQ(table->Entry(0)[0], 1);
    EXPECT_EQ(table->Entry(0)[16], 2);
    EXPECT_EQ(table->Entry(1)[15], 3);
    EXPECT_EQ(table->Entry(2), nullptr);
    EXPECT_EQ(table->Release(), 0);
    EXPECT_EQ(services.Allocator().GetUsedSize(), used);

    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"an offset below base", 32, 3}, {"an offset at end", 36, 7}, {"end below base", 8, 3}, {"version", 4, 0x33353031},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bad = bytes;
        std::memcpy(bad.data() + c.at, &c.value, 4);
        EXPECT_EQ(Load(bad, jxgl::LoadTod2Table), nullptr) << c.what;
    }
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        EXPECT_EQ(Load(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(size)), jxgl::LoadTod2Table),
                  nullptr);
    }
    EXPECT_EQ(services.Allocator().GetUsedSize(), used);
}

// Forged counts size nothing by themselves: the entry count and the data length each cost no
// more than about twice the bytes the stream holds.
TEST(Tod2TableMemory, ThePeakIsBoundedByTheBytesTheStreamHolds) {
    test::SystemHeap heap;
    heap.refuseAbove = std::uint64_t{64} << 20;
    const auto bytes = tools::WriteTod2({{1, 2}, {3}}, 4);
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"end far past the data (4 GiB)", 8, 0xFFFFFFFFu},
        {"a billion entries", 28, 0x3FFFFFFFu},
        {"every entry there could be", 28, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bad = bytes;
        std::memcpy(bad.data() + c.at, &c.value, 4);
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bad.data(), 0, bad.size());
        heap.ResetPeakUsedSize();
        heap.largestRequest = 0;
        EXPECT_EQ(jxgl::LoadTod2Table(&stream, &heap), nullptr) << c.what;
        EXPECT_LE(heap.largestRequest, 2 * bad.size() + jxgl::kGrowingReadFirstStep + 256) << c.what;
        EXPECT_LE(heap.GetPeakUsedSize(), 2 * bad.size() + jxgl::kGrowingReadFirstStep + 256) << c.what;
        EXPECT_EQ(heap.liveBlocks, 0) << c.what;
    }
}

TEST_F(SideResources, Pac0GroupsAndRate) {
    jxgl::CPac0Capture* capture = Load(tools::WritePac0({2, 0, 1}, 60), jxgl::LoadPac0Capture);
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->PlaybackRate(), 60.0f);
    EXPECT_EQ(capture->GroupCount(0), 2u);
    EXPECT_EQ(capture->GroupData(0)[2], 0);   // cleared
    EXPECT_EQ(capture->GroupData(0)[5], 0xEE);  // the second record keeps its byte
    EXPECT_EQ(capture->GroupData(2)[0], 2);
    EXPECT_EQ(capture->GroupData(2)[2], 0);
    capture->Release();
    capture = Load(tools::WritePac0({0, 0, 0}, 30), jxgl::LoadPac0Capture);
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->PlaybackRate(), 30.0f);
    capture->Release();
    auto cut = tools::WritePac0({1, 1, 1}, 60);
    cut.pop_back();
    EXPECT_EQ(Load(cut, jxgl::LoadPac0Capture), nullptr);
}

TEST_F(SideResources, RbfListsDistinctDriverIds) {
    const std::uint64_t used = services.Allocator().GetUsedSize();
    using R = tools::RbfRecord;
    jxgl::CRbfData* rbf = Load(tools::WriteRbf("0001", {{{10, 3}, {2, 9}, {10, 3}}, {{10, 7}}}), jxgl::LoadRbfData);
    ASSERT_NE(rbf, nullptr);
    EXPECT_EQ(rbf->version, 1u);
    ASSERT_EQ(rbf->groupCount, 2u);
    EXPECT_EQ(rbf->groups[0].recordCount, 3u);
    ASSERT_EQ(rbf->driverIdCount, 2u);
    EXPECT_EQ(rbf->driverIds[0], 3);
    EXPECT_EQ(rbf->driverRecordCounts[0], 2u);
    EXPECT_EQ(rbf->driverIds[1], 7);
    rbf->Release();
    rbf = Load(tools::WriteRbf("0003", {}), jxgl::LoadRbfData);
    ASSERT_NE(rbf, nullptr);
    EXPECT_EQ(rbf->version, 3u);
    rbf->Release();

    std::vector<R> many;
    for (std::uint32_t id = 0; id < 256; ++id) many.push_back({10, id});
    rbf = Load(tools::WriteRbf("0002", {many}), jxgl::LoadRbfData);
    ASSERT_NE(rbf, nullptr);
    EXPECT_EQ(rbf->driverIdCount, 256u);
    rbf->Release();
    many.push_back({10, 256});  // an id past the byte list
    EXPECT_EQ(Load(tools::WriteRbf("0002", {many}), jxgl::LoadRbfData), nullptr);
    EXPECT_EQ(Load(tools::WriteRbf("0002", {{{10, 1}}}, 4), jxgl::LoadRbfData), nullptr);  // records below 8 bytes
    const auto bytes = tools::WriteRbf("0002", {{{10, 1}, {1, 1}}, {{10, 2}}});
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        EXPECT_EQ(Load(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(size)), jxgl::LoadRbfData),
                  nullptr);
    }
    EXPECT_EQ(services.Allocator().GetUsedSize(), used);
}

} // namespace model_side_resources_test
