#pragma once
// What the start-up, logo, title and movie states use of the systems around them, in the form
// those systems have in this program today:
// - SFlowProgress: the progress values the title reads and writes (the unlock flag words, the
//   suspended-battle snapshot header, the selected scenario and difficulty, pending tutorials);
// - the option record of the save container (the start-up's option bytes, the setup-done
//   mark and the saved volumes) through FlowOptions();
// - CFlowSaveManager: save requests by kind over a storage backend; every request is done at
//   once and its outcome recorded by the next Update, as the save manager reports it;
// - SFlowHooks: the store's stats request, the installed-content bits, the game systems'
//   second start-up, the sound volumes, the language and the frame rate, each optional;
// - RunBackgroundPhase: a state's background part on the background-read thread when the
//   queue exists, else at once on the calling thread.
//
// Main thread only, except what a background part does on the background-read thread.

#include <cstdint>

/// One save slot's summary as the header read reports it.
struct SFlowSlotSummary {
    uint8_t exists = 0;
    uint8_t damaged = 0;
    uint64_t stamp = 0;      ///< newest-first order of the slots
    uint32_t version = 39;   ///< save format version
    int32_t loadMode = 1;    ///< 0..2; 1 loads at start-up
};

/// The progress values of the game flow.
struct SFlowProgress {
    uint8_t live = 0;                   ///< a save was loaded or made
    uint32_t unlockWords[64] = {};      ///< bit 0 unlocked, bit 3 new
    int32_t pendingTutorials[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t selectedScenario = 0;
    int32_t selectedDifficulty = 1;
    int32_t scenarioMode = 0;
    uint8_t modeUnlockMarks[4] = {1, 0, 0, 0};
    /// The suspended battle (snapshot slot 1): valid, header values.
    struct SSnapshot {
        uint8_t valid = 0;
        int32_t mode = 0;
        int32_t scenarioId = 0;
        int32_t setupValues[2] = {0, 0};
        int32_t difficulty = 0;
        uint64_t framesPlayed = 0;
        /// Main officer and partner (-1 none), and their costume rows (-1 none), from the
        /// snapshot image's header.
        int32_t officers[2] = {-1, -1};
        int32_t costumes[2] = {-1, -1};
    } snapshot;
    uint8_t discardSnapshotOnMenu = 0;
};
SFlowProgress& FlowProgress();
/// Takes the officers and costume rows of a battle snapshot image's header (i32 at bytes 12,
/// 16, 20 and 24) into the progress' snapshot; -1 each when `image` is null.
void ReadSnapshotHeaderOfficers(const uint8_t* image, SFlowProgress::SSnapshot& snapshot);

/// Options of the save container's option record that the start-up writes or reads.
inline constexpr uint32_t kOptionBgmVolume = 4;       ///< 0..15
inline constexpr uint32_t kOptionSeVolume = 5;        ///< 0..15
inline constexpr uint32_t kOptionVoiceVolume = 6;     ///< 0..15
inline constexpr uint32_t kOptionNoticeDisplay = 8;   ///< the first-start question: 0 Yes, 1 No
inline constexpr uint32_t kOptionStartupMark = 12;    ///< 1 at every start-up save
inline constexpr uint32_t kOptionSetupDone = 13;      ///< the first-start options were shown
/// The 14 option bytes of the save container's live option record; null while there is no
/// container (nothing is then written and the volumes read as full).
uint8_t* FlowOptions();
/// Volume option `option` (4, 5 or 6) as 0..1: the byte capped at 15 over 15; 1 without a record.
float FlowOptionVolume(uint32_t option);
/// What the start-up does before each of its saves: stamps the header, clears the new-game
/// words of the progress' option and common records when `newGame`, sets the start-up mark,
/// commits category 4 and copies both battle snapshot images into their save buffers.
void PrepareStartupSave(bool newGame);

/// The storage behind the save manager; each function is optional (absent: no file).
struct SFlowSaveBackend {
    /// Reads the header of slot 0..4, or of the carry-over save.
    bool (*readHeader)(int32_t slot, bool carryOver, SFlowSlotSummary* out) = nullptr;
    /// Loads slot 0..4, or the carry-over save.
    bool (*load)(int32_t slot, bool carryOver) = nullptr;
    /// Saves the progress into slot 0..4.
    bool (*save)(int32_t slot) = nullptr;
    /// Loads the key bindings.
    bool (*loadKeyBindings)() = nullptr;
};

/// The save manager as the game flow drives it.
class CFlowSaveManager {
public:
    static constexpr int32_t kSave = 0, kSaveCurrent = 2, kLoad = 1, kLoadCurrent = 3, kReadHeader = 7,
                             kReadCarryOverHeader = 8, kLoadCarryOver = 9, kLoadKeyBindings = 10;
    /// Starts request `kind` 0..10 for `slot`; refused (false) while busy or for a bad kind.
    bool StartRequest(int32_t kind, int32_t slot);
    /// Records the outcome of the finished request and clears busy.
    void Update();
    bool IsBusy() const { return busy != 0; }

    SFlowSaveBackend backend;
    uint8_t busy = 0;
    uint8_t succeeded = 0;
    int32_t currentSlot = 0;
    SFlowSlotSummary summaries[5];
    uint32_t requests = 0;

private:
    int32_t m_kind = -1;
    int32_t m_slot = 0;
    bool m_result = false;
    SFlowSlotSummary m_header;
};
CFlowSaveManager& FlowSaveManager();

/// The optional services the states call.
struct SFlowHooks {
    /// Starts the store's user-stats request; true once the stats arrived.
    void (*requestUserStats)() = nullptr;
    bool (*userStatsReceived)() = nullptr;
    /// The installed-content bit `index` 0..415; absent: nothing installed.
    bool (*contentInstalled)(uint32_t index) = nullptr;
    /// The second start-up of the game systems (background phase 5).
    void (*startGameSystems2)() = nullptr;
    /// The saved volumes applied (0..1 each).
    void (*applyVolumes)(float se, float bgm, float voice) = nullptr;
    /// The object system's load state word (negative while loading); absent: 0.
    int32_t (*objectSystemLoadState)() = nullptr;
    int32_t language = 1;     ///< 0 JP .. 8 SC
    float frameRate = 60.0f;
    /// The content-pack flags derived at start-up.
    uint8_t contentPacks[32] = {};
};
SFlowHooks& FlowHooks();

/// Content-pack flags from the installed-content bits and data table 48 (36-byte rows,
/// byte 24 the pack base, byte 25 adds 16): a base of 0 or above 31, or a pack above 31,
/// marks nothing.
void DeriveContentPacks(uint8_t packs[32]);

class IBackReadBase;
struct SBackReadHandle;
/// Runs `object`'s background part: on the background-read queue when it exists (the handle
/// then names the request), else at once. True when the part has already finished.
bool StartFlowBackgroundPart(SBackReadHandle* handle, IBackReadBase* object);
/// Whether `handle` names a request (one of its two pointers is set).
bool IsFlowBackgroundPartRegistered(const SBackReadHandle& handle);
/// Whether the part named by `handle` has finished; a finished request is cancelled (the
/// handle cleared). A handle without request counts as finished.
bool PollFlowBackgroundPart(SBackReadHandle* handle);

/// Withdraws the request named by `handle`; a request whose loader runs is first waited for,
/// so the loader object may be destroyed afterwards. The handle is cleared.
void DropFlowBackgroundPart(SBackReadHandle* handle);

class CUIBase;
/// The screen of UI manager screen slot `slot` (CUIManager::kScreen...): the slot's screen,
/// made through the object cache when the slot is empty; without a cache made directly by its
/// id (and then not kept in the slot). Null when it cannot be made.
CUIBase* CreateFlowScreen(uint32_t slot);
/// Gives a screen of CreateFlowScreen back: its slot is emptied when the manager keeps it.
void ReleaseFlowScreen(CUIBase* screen);

/// The text of row `row` of text table `table` (93, 94, 95 or 96); "" for a missing row.
const char* FlowText(int32_t table, int32_t row);

/// The network application state's start-up byte: set when the start-up state leaves (the
/// battle clears and sets it around storing the game in its battle phases).
uint8_t& StartupExited();
