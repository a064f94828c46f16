#pragma once
// CVoiceMessageText: the pair of "XL" binary tables that hold the spoken battle messages of
// the current scenario: the primary table (up to 9720 rows, an 18432-byte buffer) and the
// secondary table (up to 1620 rows, a 6144-byte buffer). The global systems start-up makes
// the buffers; the texts of a scenario are loaded from its archive file when a battle is set
// up, and stay loaded while later loads ask for the same scenario.
//
//   InitVoiceMessageText();                   // buffers from application heap 5
//   LoadScenarioVoiceText(scenario);
//   const CXLSBinary& primary = VoiceMessageText()->views[0];
//   FreeVoiceMessageText();
//
// Scenario text file: an archive entry holding a u32 sub-entry count and one {u32 offset,
// u32 size} pair per sub-entry (little-endian); sub-entry 0 is the primary table and 1 the
// secondary, each a compressed (chunked) entry. Main thread only.

#include "game/data/table/xls_binary.h"

#include <cstdint>

/// The voice-message texts (see the file comment).
struct CVoiceMessageText {
    /// Bytes of the primary and secondary buffers.
    static constexpr uint32_t kBufferSizes[2] = {0x4800, 0x1800};

    uint8_t* buffers[2] = {};
    CXLSBinary views[2];
    uint8_t loaded[2] = {};
    int32_t loadedScenario = -1;  ///< the scenario whose texts are loaded, -1 none
};

/// Answers whether downloadable-content pack `pack` (0..415) is present.
using ContentPackQuery = bool (*)(int32_t pack);
/// The query the loads use for content scenarios (null: no pack is present).
void SetVoiceTextPackQuery(ContentPackQuery query);

/// Makes the object when absent and allocates its missing buffers from application heap 5;
/// clears both loaded flags. False when a buffer cannot be had.
bool InitVoiceMessageText();
/// Unbinds the views, frees the buffers; the object is absent afterwards.
void FreeVoiceMessageText();
/// The object, or null.
CVoiceMessageText* VoiceMessageText();

/// The archive file of `scenario`'s texts: 1407 + s below 200; 2205 + (s - 200) for a content
/// scenario 200..263 whose pack 160 + (s - 200) is present, else 1407; then the text scenario
/// of the scenario's control row when it is another scenario below 200; 1536 for 70..127.
/// -1 for anything that is not a scenario (0..299).
int32_t ScenarioVoiceTextFile(int32_t scenario);
/// Unloads the tables of another scenario (every table when `scenario` is not 0..299), then
/// loads each table that is not loaded from the scenario's file: a sub-entry is taken only
/// when it lies inside the file and decodes to fewer bytes than its buffer.
void LoadScenarioVoiceText(int32_t scenario);
