// The section container over builder-made files and a small test format: one section, known
// and unknown sections in order, truncated files, refused versions, and every refusal made
// before the block is allocated (nothing allocated is left behind).

#include "engine/ai/section/section_container.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/stream/input_stream_memory.h"
#include "tests/engine/core/core_services_fixture.h"
#include "tests/engine/ai/section/test_section_format.h"
#include "tools/ai/section_container_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace section_container_test {

using namespace jxgl;

class SectionContainerTest : public ::testing::Test {
protected:
    SectionContainerTest() : m_block(1 << 20) {
        EXPECT_TRUE(m_heap.Initialize(m_block.Data(), m_block.Size(), 4, 4, 8));
    }
    ~SectionContainerTest() override { m_heap.Detach(); }

    bool Read(const std::vector<uint8_t>& file, SSectionContainerResult* result, uint64_t limit = 65536) {
        CMemoryInputStream stream;
        OpenMemoryInputStream(stream, file.data(), 0, file.size());
        const uint32_t before = m_heap.GetUsedBlockCount();
        const bool ok = ReadSectionContainer(stream, m_format, &m_heap, limit, SAllocTag{47, 0, nullptr}, result);
        if (!ok) {
            EXPECT_EQ(m_heap.GetUsedBlockCount(), before) << "a failed read keeps nothing";
        }
        return ok;
    }
    static tools::SectionContainerWriter File(uint32_t records, uint32_t bytes) {
        tools::SectionContainerWriter file("TSET", "0001");
        file.SizeInfo("0000", {records, bytes}, 8);  // 8 bytes the format does not read
        return file;
    }
    static std::vector<uint8_t> Payload(size_t n, uint8_t first) {
        std::vector<uint8_t> p(n);
        for (size_t i = 0; i < n; ++i) p[i] = uint8_t(first + i);
        return p;
    }

    test::AlignedBlock m_block;
    CMemoryAllocator m_heap;
    test::CTestSectionFormat m_format;
};

TEST_F(SectionContainerTest, AFileOfOnlyTheSizeInformationIsAnEmptyBlock) {
    SSectionContainerResult result;
    ASSERT_TRUE(Read(File(2, 5).Bytes(), &result));
    EXPECT_EQ(result.size, 37u);
    EXPECT_EQ(result.header.sectionCount, 1u);
    const auto* bytes = static_cast<const uint8_t*>(result.block);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 37), std::vector<uint8_t>(37, 0));
    m_heap.Free(result.block);
}

TEST_F(SectionContainerTest, SectionsReadInOrderAndUnknownOnesAreSkipped) {
    tools::SectionContainerWriter file = File(0, 12);
    file.Section("DATA", "0000", Payload(4, 10));
    file.Section("ZZZZ", "0000", Payload(9, 99));  // unknown: skipped by its size
    file.Section("HALF", "0000", Payload(8, 20));  // reads 4, the rest is skipped
    file.Section("DATA", "0000", Payload(4, 30));
    file.SetHeaderSize(40);                         // 8 bytes after the header are skipped
    SSectionContainerResult result;
    ASSERT_TRUE(Read(file.Bytes(), &result));
    const auto* bytes = static_cast<const uint8_t*>(result.block);
    const std::vector<uint8_t> expected = {10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33};
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 12), expected);
    EXPECT_EQ(m_format.order.size(), 4u);
    EXPECT_EQ(m_format.order[1], tools::FourCCWord("ZZZZ"));
    m_heap.Free(result.block);
}

TEST_F(SectionContainerTest, DamagedFilesAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        uint64_t limit = 65536;
    };
    std::vector<Case> cases;
    {
        tools::SectionContainerWriter f = File(0, 8);
        f.Section("DATA", "0000", Payload(4, 1));
        f.SetSectionCount(3);
        cases.push_back({"ends before the last announced section", f.Bytes()});
        std::vector<uint8_t> cut = File(0, 8).Bytes();
        cut.resize(cut.size() - 1);
        cases.push_back({"size information cut short", cut});
    }
    {
        tools::SectionContainerWriter f("TSET", "000/");  // the last character is the high byte
        f.SizeInfo("0000", {0, 8});
        cases.push_back({"file version below 0000", f.Bytes()});
        tools::SectionContainerWriter g("TSET", "0001");
        g.SizeInfo("999/", {0, 8});
        cases.push_back({"size-information version below 0000", g.Bytes()});
        tools::SectionContainerWriter h("TSEX", "0001");
        h.SizeInfo("0000", {0, 8});
        cases.push_back({"wrong magic", h.Bytes()});
    }
    {
        tools::SectionContainerWriter f = File(0, 8);
        f.SetHeaderSize(31);
        cases.push_back({"header size below 32", f.Bytes()});
        tools::SectionContainerWriter g("TSET", "0001");
        g.SizeInfo("0000", {0});  // 20 bytes: smaller than the 24-byte head
        g.Section("DATA", "0000", Payload(8, 1));
        cases.push_back({"size information smaller than its head", g.Bytes()});
        cases.push_back({"block size over the limit", File(0, 65537).Bytes()});
        cases.push_back({"a block the heap cannot give", File(0xFFFFFFFF, 0xFFFFFFFF).Bytes(), UINT64_MAX});
    }
    {
        tools::SectionContainerWriter f = File(0, 8);
        f.Section("DATA", "0000", Payload(4, 1), 12);
        cases.push_back({"section smaller than its head", f.Bytes()});
        tools::SectionContainerWriter g = File(0, 8);
        g.Section("DATA", "0000", Payload(12, 1));
        cases.push_back({"payload past the block's end", g.Bytes()});
        tools::SectionContainerWriter h = File(0, 64);
        h.Section("GRAB", "0000", Payload(4, 1));
        h.Section("DATA", "0000", Payload(4, 1));
        cases.push_back({"a reader reaching into the next section", h.Bytes()});
        tools::SectionContainerWriter k = File(0, 8);
        k.Section("BAD!", "0000", Payload(4, 1));
        cases.push_back({"a section its reader refuses", k.Bytes()});
    }
    for (const Case& c : cases) {
        SSectionContainerResult result;
        EXPECT_FALSE(Read(c.file, &result, c.limit)) << c.what;
        EXPECT_EQ(result.block, nullptr) << c.what;
    }
}

TEST_F(SectionContainerTest, BlockSizesOverflowInsteadOfWrapping) {
    uint64_t size = 0;
    const SSectionBlockPart fits[2] = {{3, 10, 16}, {1, 1, 16}};
    ASSERT_TRUE(SectionBlockSize(fits, 2, &size));
    EXPECT_EQ(size, 33u) << "30 bytes, then one at the next 16";
    const SSectionBlockPart product[1] = {{uint64_t(1) << 40, uint64_t(1) << 30, 1}};
    EXPECT_FALSE(SectionBlockSize(product, 1, &size));
    const SSectionBlockPart sum[2] = {{1, UINT64_MAX - 4, 1}, {1, 8, 1}};
    EXPECT_FALSE(SectionBlockSize(sum, 2, &size));
    const SSectionBlockPart align[2] = {{1, UINT64_MAX - 4, 1}, {0, 0, 16}};
    EXPECT_FALSE(SectionBlockSize(align, 2, &size));
}

} // namespace section_container_test
