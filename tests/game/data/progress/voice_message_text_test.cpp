// The voice-message text tables: which archive file a scenario's texts come from, loading both
// tables once per scenario, and the sub-entries that are refused (too large for their buffer,
// outside the file).

#include "game/data/progress/voice_message_text.h"

#include "tests/game/data/progress/progress_fixture.h"
#include "tools/base/link_data_writer.h"
#include "tools/base/packed_data_file_writer.h"
#include "tools/data/xls_binary_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace voice_message_text_test {

// An "XL" table of `rows` one-byte rows (a text of its own the tests can find).
std::vector<uint8_t> Table(uint32_t rows, uint8_t mark) {
    return tools::XlsBinaryTable({3}, 4, std::vector<std::vector<uint8_t>>(rows, std::vector<uint8_t>{mark}));
}
// A scenario text file of two compressed tables.
std::vector<uint8_t> TextFile(const std::vector<uint8_t>& primary, const std::vector<uint8_t>& secondary) {
    return tools::PackedDataFile({tools::ChunkedEntry(primary, 4096), tools::ChunkedEntry(secondary, 4096)});
}

class VoiceMessageTextTest : public ::testing::Test {
protected:
    VoiceMessageTextTest() {
        EXPECT_TRUE(GetAppHeap(5).Initialize(m_heap5.Data(), std::size_t{1} << 20, 5));
        // Scenario-control rows: every scenario names itself as its text scenario, but 10 names 3.
        for (uint32_t s = 0; s < 300; ++s) m_progress.Table(167).Set(m_progress.Row(167, s), 40, uint16_t(s == 10 ? 3 : s));
    }
    ~VoiceMessageTextTest() override {
        FreeVoiceMessageText();
        SetVoiceTextPackQuery(nullptr);
        GetAppHeap(5).Teardown();
    }
    void Start() {
        ASSERT_TRUE(m_progress.Start(false));
        ASSERT_TRUE(InitVoiceMessageText());
        text = VoiceMessageText();
        ASSERT_NE(text, nullptr);
    }
    tools::LinkDataPair& Files() { return m_progress.Data().Language(); }

    test::AlignedBlock m_heap5{std::size_t{1} << 20};
    test::ProgressFixture m_progress;
    CVoiceMessageText* text = nullptr;
};

TEST_F(VoiceMessageTextTest, TheFileOfAScenario) {
    Start();
    struct Case {
        int32_t scenario;
        bool packPresent;
        int32_t file;
    };
    for (const Case c : {Case{5, false, 1412}, Case{0, false, 1407}, Case{10, false, 1410}, Case{75, false, 1536},
                         Case{127, false, 1536}, Case{128, false, 1535}, Case{205, false, 1407},
                         Case{205, true, 2210}, Case{263, true, 2268}, Case{264, true, 1407}, Case{300, true, -1},
                         Case{-1, true, -1}}) {
        SetVoiceTextPackQuery(c.packPresent ? +[](int32_t pack) { return pack >= 160; } : nullptr);
        EXPECT_EQ(ScenarioVoiceTextFile(c.scenario), c.file) << c.scenario << (c.packPresent ? " with its pack" : "");
    }
}

TEST_F(VoiceMessageTextTest, BothTablesLoadOncePerScenarioAndGoWithAnotherOne) {
    Files().AddStored(1412, TextFile(Table(3, 'a'), Table(2, 'b')));
    Start();
    LoadScenarioVoiceText(5);
    ASSERT_EQ(text->loaded[0], 1);
    ASSERT_EQ(text->loaded[1], 1);
    EXPECT_EQ(text->loadedScenario, 5);
    EXPECT_EQ(text->views[0].GetRowCount(), 3);
    ASSERT_NE(text->views[1].GetFieldAddress(1, 0), nullptr);
    EXPECT_EQ(*text->views[1].GetFieldAddress(1, 0), 'b');

    text->buffers[0][text->views[0].GetFieldAddress(0, 0) - text->buffers[0]] = 'z';
    LoadScenarioVoiceText(5);
    EXPECT_EQ(*text->views[0].GetFieldAddress(0, 0), 'z') << "the same scenario loads nothing again";

    LoadScenarioVoiceText(6);  // no file: the tables of scenario 5 go
    EXPECT_EQ(text->loaded[0], 0);
    EXPECT_EQ(text->loaded[1], 0);
    EXPECT_FALSE(text->views[0].IsBound());
    EXPECT_EQ(text->loadedScenario, -1);
}

TEST_F(VoiceMessageTextTest, SubEntriesThatDoNotFitAreNotLoaded) {
    // The primary decodes to 18432 bytes or more: refused; the secondary still loads.
    const std::vector<uint8_t> large = Table(18432 / 4, 'a');
    ASSERT_GE(large.size(), 18432u);
    Files().AddStored(1412, TextFile(large, Table(2, 'b')));
    // A file whose second sub-entry claims to run past its end (its data alone would decode),
    // and one that is shorter than its pairs.
    std::vector<uint8_t> outside = TextFile(Table(1, 'a'), Table(1, 'b'));
    uint32_t secondSize = 0;
    std::memcpy(&secondSize, outside.data() + 16, 4);
    secondSize += 1000;
    std::memcpy(outside.data() + 16, &secondSize, 4);
    Files().AddStored(1413, outside);
    Files().AddStored(1414, std::vector<uint8_t>{2, 0, 0, 0, 16, 0});
    Start();

    LoadScenarioVoiceText(5);
    EXPECT_EQ(text->loaded[0], 0);
    EXPECT_EQ(text->loaded[1], 1);
    LoadScenarioVoiceText(6);
    EXPECT_EQ(text->loaded[0], 1);
    EXPECT_EQ(text->loaded[1], 0) << "a sub-entry outside its file";
    LoadScenarioVoiceText(7);
    EXPECT_EQ(text->loaded[0], 0);
    EXPECT_EQ(text->loaded[1], 0);
}

} // namespace voice_message_text_test
