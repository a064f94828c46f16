// Script debug information: loading, refusal of truncated images, and the two indexes.

#include "engine/script/vm/debug_info.h"

#include "engine/script/vm/byte_reader.h"
#include "tests/engine/script/script_fixture.h"
#include "tools/script/script_assembler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace debug_info_test {

namespace {

zor::CDebugInfo* Load(jxgl::IMemoryAllocator* heap, const std::vector<uint8_t>& image) {
    zor::CMemoryByteReader* reader = zor::CMemoryByteReader::Create({heap, image.data(), image.size()});
    zor::CDebugInfo* info = zor::CDebugInfo::Create(heap, reader);
    reader->Destroy();
    return info;
}

TEST(DebugInfo, EmptyImageLoadsWithEmptyIndexes) {
    test::ScriptHeap heap;
    zor::CDebugInfo* info = Load(heap.Get(), tools::BuildScriptDebugInfo({}, {}, {}));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetSourceNameCount(), 0u);
    EXPECT_EQ(info->GetCodeRangeCount(), 0u);
    EXPECT_EQ(info->GetSymbolCount(), 0u);
    EXPECT_EQ(info->FindRange(0), nullptr);
    EXPECT_EQ(info->FindSymbol("x", 1, 0), nullptr);
    info->Destroy();
    EXPECT_EQ(heap.Used(), 0u);
}

TEST(DebugInfo, TruncatedImagesFailWhole) {
    test::ScriptHeap heap;
    const std::vector<uint8_t> image =
        tools::BuildScriptDebugInfo({{"main.src", 1}}, {{16, 1, 2}, {8, 3, 4}}, {{"sym", 5}});
    for (size_t n = 0; n < image.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Load(heap.Get(), std::vector<uint8_t>(image.begin(), image.begin() + n)), nullptr);
    }
    // A range count far past the bytes is refused before anything is allocated for it.
    std::vector<uint8_t> huge = tools::BuildScriptDebugInfo({}, {}, {});
    const uint32_t count = 0x40000000;
    std::memcpy(&huge[2], &count, 4);
    EXPECT_EQ(Load(heap.Get(), huge), nullptr);
    EXPECT_EQ(heap.Used(), 0u);
}

TEST(DebugInfo, IndexesOrderBucketsAndFindEntries) {
    test::ScriptHeap heap;
    const std::vector<uint8_t> image = tools::BuildScriptDebugInfo(
        {{"a.src", 0}, {"b.src", 0}},
        {{12, 1, 1}, {4, 2, 2}, {0x80000000u, 3, 3}, {20, 4, 4}, {8, 5, 5}},
        {{"ab", 2}, {"abc", 2}, {"z", 1}});
    zor::CDebugInfo* info = Load(heap.Get(), image);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->GetSourceName(1), "b.src");
    EXPECT_EQ(info->GetSourceName(2), nullptr);

    // Five ranges: mask 7; bucket (offset >> 2) & 7, offsets ascending as signed values.
    EXPECT_EQ(info->GetRangeBucketMask(), 7u);
    const uint32_t* order = info->GetRangeOrder();
    const zor::CodeRange* r = info->GetCodeRanges();
    for (uint32_t i = 1; i < info->GetCodeRangeCount(); ++i) {
        const uint32_t prev = (r[order[i - 1]].codeOffset >> 2) & 7;
        const uint32_t cur = (r[order[i]].codeOffset >> 2) & 7;
        EXPECT_LE(prev, cur);
        if (prev == cur) {
            EXPECT_LT(static_cast<int32_t>(r[order[i - 1]].codeOffset), static_cast<int32_t>(r[order[i]].codeOffset));
        }
    }
    // 0x80000000 and 8? Offsets 0x80000000 (bucket 0) sorts first as the most negative.
    EXPECT_EQ(r[order[0]].codeOffset, 0x80000000u);
    ASSERT_NE(info->FindRange(20), nullptr);
    EXPECT_EQ(info->FindRange(20)->first, 4u);
    EXPECT_EQ(info->FindRange(24), nullptr);

    // Symbols in one bucket: descending names, so the longer of two with a common prefix first.
    const zor::DebugSymbol* s = info->GetSymbols();
    const uint32_t* so = info->GetSymbolOrder();
    EXPECT_STREQ(s[so[info->GetSymbolBuckets()[2]]].text, "abc");
    ASSERT_NE(info->FindSymbol("ab", 2, 2), nullptr);
    EXPECT_EQ(info->FindSymbol("ab", 2, 2)->length, 2u);
    EXPECT_EQ(info->FindSymbol("ab", 2, 1), nullptr);
    info->Destroy();
    EXPECT_EQ(heap.Used(), 0u);
}

}  // namespace

}  // namespace debug_info_test
