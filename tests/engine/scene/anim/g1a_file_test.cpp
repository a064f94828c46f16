// The G1A reader over builder-made files: accepted and refused headers, truncation at every
// part, the size-field guard and the block it keeps.

#include "engine/scene/anim/g1a_file.h"

#include "engine/file/stream/input_stream_memory.h"
#include "engine/file/stream/bounded_block_read.h"
#include "tests/engine/core/core_services_fixture.h"
#include "tests/support/system_heap.h"
#include "tools/anim/g1a_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace g1a_file_test {

std::vector<std::uint8_t> OneChannelFile(float duration = 1.0f) {
    tools::G1AChannel channel{3, 2, {}};
    for (int k = 0; k < 4; ++k) channel.curves.push_back(tools::G1ACurveKeys{{0.5f, 1.0f}, {0.0f, k == 3 ? 1.0f : 0.0f}});
    return tools::WriteG1A({channel}, duration, 0x0A004000u);
}

class G1AFile : public testing::Test {
protected:
    jxgl::CG1AResource* Load(const std::vector<std::uint8_t>& bytes) {
        jxgl::CMemoryInputStream stream;
        if (!jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size())) return nullptr;  // no bytes
        return jxgl::LoadG1A(&stream, &services.Allocator());
    }
    void Patch32(std::vector<std::uint8_t>* bytes, std::size_t at, std::uint32_t value) {
        std::memcpy(bytes->data() + at, &value, 4);
    }
    test::ServicesInBlock services;
};

TEST_F(G1AFile, LoadsTheWholeFileAndClearsTheRunTimeSlot) {
    std::vector<std::uint8_t> bytes = OneChannelFile();
    Patch32(&bytes, 24, 0xDEADBEEFu);
    const std::uint64_t used = services.Allocator().GetUsedSize();
    jxgl::CG1AResource* g1a = Load(bytes);
    ASSERT_NE(g1a, nullptr);
    EXPECT_EQ(g1a->PeekRefCount(), 1);
    EXPECT_EQ(g1a->GetSize(), bytes.size());
    EXPECT_FLOAT_EQ(g1a->GetDuration(), 1.0f - 1.1920929e-5f);
    const auto* data = static_cast<const std::uint8_t*>(g1a->GetData());
    std::uint32_t slot = 1;
    std::memcpy(&slot, data + 24, 4);
    EXPECT_EQ(slot, 0u);
    EXPECT_EQ(std::memcmp(data + 48, bytes.data() + 48, bytes.size() - 48), 0);
    EXPECT_EQ(data[15], 0x0A);
    EXPECT_EQ(g1a->Release(), 0);
    EXPECT_EQ(services.Allocator().GetUsedSize(), used);
}

TEST_F(G1AFile, HeaderChecksAcceptAndRefuse) {
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        bool loads;
    };
    float tiny = 1.1920929e-5f, below = 1.1e-5f;
    std::uint32_t tinyBits = 0, belowBits = 0;
    std::memcpy(&tinyBits, &tiny, 4);
    std::memcpy(&belowBits, &below, 4);
    const Case cases[] = {
        {"version 1000", 4, 0x30303031u, false}, {"version 2000", 4, 0x30303032u, true},
        {"version 5000", 4, 0x30303035u, true},  {"version 6000", 4, 0x30303036u, false},
        {"magic", 0, 0x4732415Fu, false},        {"duration at the floor", 16, tinyBits, true},
        {"duration below", 16, belowBits, false}, {"duration NaN", 16, 0x7FC00000u, false},
        {"size 2 (below the header)", 8, 2, false}, {"size 0", 8, 0, false},
        {"size past the stream", 8, 0x00FFFFFFu, false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = OneChannelFile();
        Patch32(&bytes, c.at, c.value);
        const std::uint64_t used = services.Allocator().GetUsedSize();
        jxgl::CG1AResource* g1a = Load(bytes);
        EXPECT_EQ(g1a != nullptr, c.loads) << c.what;
        if (g1a != nullptr) g1a->Release();
        EXPECT_EQ(services.Allocator().GetUsedSize(), used) << c.what;
    }
}

TEST_F(G1AFile, AHeaderOnlyFileLoadsAndEveryTruncationIsRefused) {
    const std::vector<std::uint8_t> file = OneChannelFile();
    std::vector<std::uint8_t> header(file.begin(), file.begin() + 48);
    Patch32(&header, 8, 3);
    jxgl::CG1AResource* g1a = Load(header);
    ASSERT_NE(g1a, nullptr);
    EXPECT_EQ(g1a->GetSize(), 48u);
    g1a->Release();

    const std::vector<std::uint8_t> full = OneChannelFile();
    for (std::size_t cut : {std::size_t{0}, std::size_t{20}, std::size_t{47}, std::size_t{48}, full.size() / 2,
                            full.size() - 1}) {
        const std::vector<std::uint8_t> bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        const std::uint64_t used = services.Allocator().GetUsedSize();
        EXPECT_EQ(Load(bytes), nullptr) << cut;
        EXPECT_EQ(services.Allocator().GetUsedSize(), used) << cut;
    }
}

// The size field sizes nothing by itself: a forged one costs no more than about twice the
// bytes the stream holds, and a real file larger than the first step still arrives whole.
TEST(G1AFileMemory, ThePeakIsBoundedByTheBytesTheStreamHolds) {
    test::SystemHeap heap;
    heap.refuseAbove = std::uint64_t{64} << 20;
    const auto load = [&heap](const std::vector<std::uint8_t>& bytes) {
        jxgl::CMemoryInputStream stream;
        jxgl::OpenMemoryInputStream(stream, bytes.data(), 0, bytes.size());
        return jxgl::LoadG1A(&stream, &heap);
    };
    const std::uint64_t slack = jxgl::kGrowingReadFirstStep + 256;
    for (std::uint32_t units : {0xFFFFFFFFu, 0x10000000u, 0x00100000u}) {  // 64 GiB, 4 GiB, 16 MiB declared
        std::vector<std::uint8_t> bytes = OneChannelFile();
        std::memcpy(bytes.data() + 8, &units, 4);
        heap.ResetPeakUsedSize();
        heap.largestRequest = 0;
        EXPECT_EQ(load(bytes), nullptr) << units;
        EXPECT_LE(heap.largestRequest, 2 * bytes.size() + slack) << units;
        EXPECT_LE(heap.GetPeakUsedSize(), 2 * bytes.size() + slack) << units;
        EXPECT_EQ(heap.liveBlocks, 0) << units;
    }

    std::vector<std::uint8_t> big = OneChannelFile();
    for (std::size_t i = big.size(); i < 300000; ++i) big.push_back(static_cast<std::uint8_t>(i * 7));
    big.resize(big.size() / 16 * 16);
    const std::uint32_t units = static_cast<std::uint32_t>(big.size() / 16);
    std::memcpy(big.data() + 8, &units, 4);
    heap.ResetPeakUsedSize();
    jxgl::CG1AResource* g1a = load(big);
    ASSERT_NE(g1a, nullptr);
    EXPECT_EQ(g1a->GetSize(), big.size());
    EXPECT_EQ(std::memcmp(static_cast<const std::uint8_t*>(g1a->GetData()) + 48, big.data() + 48, big.size() - 48), 0);
    EXPECT_LE(heap.GetPeakUsedSize(), 2 * big.size() + slack);
    g1a->Release();
    big.pop_back();  // one byte short of the declared size, after several growth steps
    EXPECT_EQ(load(big), nullptr);
    EXPECT_EQ(heap.liveBlocks, 0);
}

} // namespace g1a_file_test
