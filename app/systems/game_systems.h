#pragma once
// The game's process-wide systems and the four stages that start and stop them, the per-frame
// game flow step, the time stamp and the game's random state. Every start step skips a
// system that already exists, so a second start duplicates nothing; every stop step checks
// its pointer, releases the system and clears the pointer, in the exact reverse of the start.
//
//   StartGameSystems(g_gameSystems);     // after the engine system exists
//   StartGameSystemsLate(g_gameSystems); // after the start-up databases are loaded
//   ... every frame: StepGameFlow(g_gameSystems);
//   StopGameSystemsEarly(g_gameSystems);
//   StopGameSystems(g_gameSystems);
//
// Worker threads of the shell (each a worker slot, see job_queue.h): "jxBackRead" (the
// background-read queue), "ResourceAsyncProcessor", "KickJobQueue", the six
// "jxWORKTHREADMGR::%d" and "jxCheckBundle" (the content bundle check). All start and stop run on the main thread; StepGameFlow on the thread
// of the application's frame begin.

#include "engine/core/thread/worker_slot.h"

#include <cstdint>

namespace jxgl {
class CLockObject;
}
class CBackReadQueue;
struct SJobQueueKicker;
struct SCameraTuning;
struct SBundleState;
struct SGraphicsSettings;

/// The resource processing worker: a request list of 32 entries and its slot.
struct SAsyncProcessor {
    void* requests[32] = {};
    uint32_t count = 0;
    uint32_t capacity = 32;
    SWorkerSlot slot;
};

/// The text pool: 8 buffers of 1024 characters handed out in turn.
struct STextPool {
    char buffers[8][1024] = {};
    uint32_t index = 0;
    jxgl::CLockObject* lock = nullptr;
};

/// The shell's own systems.
struct SGameSystems {
    SAsyncProcessor* asyncProcessor = nullptr;
    CBackReadQueue* backRead = nullptr;
    void* stageManager = nullptr;
    SJobQueueKicker* jobKicker = nullptr;
    SBundleState* bundleChecker = nullptr;  ///< the "jxCheckBundle" worker and its state
    jxgl::CLockObject* lock = nullptr;
    uint64_t startSeconds = 0;
    uint64_t lastSeconds = 0;
    uint8_t battleSystemsUp = 0;
    uint64_t deviceValueA = 0;
    uint64_t deviceValueB = 0;
    uint32_t flags = 0;
    STextPool* textPool = nullptr;
    bool archiveUp = false;
    bool tablesUp = false;
    bool saveDataUp = false;
    bool padInputUp = false;
    SCameraTuning* cameraTuning = nullptr;
    bool dataDrive = false;  ///< "DATA:" mounted
    SGraphicsSettings* graphicsSettings = nullptr;  ///< [0] effective, [1] the previous values
    bool ownsLayoutManager = false;
    /// The screen-layout system the layout manager builds its layout objects with (made here
    /// unless one exists).
    bool ownsLayoutSystem = false;
    /// Where the layout manager's layout files come from (table 12, the layout database).
    class CScreenLayoutResourceLoader* layoutLoader = nullptr;
    /// The layout manager's drawn layouts for the renderer's draw layer 2.
    class CUILayoutDrawLayer* layoutDrawLayer = nullptr;
    bool layoutRegistryBuilt = false;
    bool commonPartsUp = false;  ///< the common UI parts (fade, message window, loading screens)
    uint32_t topState = 0;       ///< the top game state's kind after the last flow step (0: none; kept at the stop)
    uint32_t demoPadFrames = 0;  ///< frames since the demo pad last pressed
    bool demoPadDone = false;    ///< the title showed: the demo pad presses no more
    /// The services record the file layer read before the start-up installed the shell's.
    struct SGameServices* previousServices = nullptr;
    bool servicesInstalled = false;
    /// The saved volumes the start-up applied (SE, BGM, voice; 0..1), kept for the sound layer.
    float soundVolumes[3] = {1.0f, 1.0f, 1.0f};
    /// The second start-up ran (RunGameSystems2): it runs at most once.
    uint8_t systems2Started = 0;
};

/// The services record the shell installs for the game's file layer while the global
/// systems run: the language code of the settings, the frame step and the quit notice.
SGameServices& ShellGameServices();

/// Words of the six parameter tables (archive entries 0..5).
inline constexpr uint32_t kParameterTableWords[6] = {87, 203, 124, 86, 29, 43};
/// The parameter tables (heap 0); null before the start-up and after the stop.
extern uint32_t* g_parameterTables[6];

/// The process's record.
extern SGameSystems g_gameSystems;
/// The game's random state: stepped as state x 0x41C64E6D + 0x3039, upper 16 bits used.
extern uint32_t g_gameRandomState;
/// Steps the random state and answers its upper 16 bits.
uint32_t NextGameRandom();

/// Receives each start ("+name") and stop ("-name") step, in order; null: none. For tests.
using GameSystemsTrace = void (*)(const char* step);
void SetGameSystemsTrace(GameSystemsTrace trace);

/// Starts the systems (see the file comment); false only when the archive cannot be set up,
/// in which case nothing after it is started.
bool StartGameSystems(SGameSystems& systems);
/// Stops what StartGameSystems started, in reverse order.
void StopGameSystems(SGameSystems& systems);
/// The late systems: the display mode, achievements, sound managers, camera tuning, graphics
/// settings, views, UI with its common parts, character lists, effects and the stage manager.
/// Always true.
bool StartGameSystemsLate(SGameSystems& systems);
/// Stops the battle systems and leaves every game state (they hold UI objects), then stops
/// what StartGameSystemsLate started, in reverse.
void StopGameSystemsEarly(SGameSystems& systems);
/// The battle systems: the battle UI objects, the effects' battle part, the battle AI world,
/// the behaviour manager over heap 3 with the battle tree of archive entry 881, the character
/// manager with its limits. True; a second call while up does nothing.
bool StartBattleSystems(SGameSystems& systems);
/// Undoes StartBattleSystems (nothing unless the battle systems are up).
void StopBattleSystems(SGameSystems& systems);
/// The demo pad of unattended runs: every `everyFrames` flow steps it presses the decide
/// button on player 0's UI pad, until the title state is on top; from then on it presses
/// nothing. 0 (the default) turns it off.
void SetDemoPad(uint32_t everyFrames);

/// The second, background part of the start-up (the start-up state's background phase 5, on
/// the background-read thread), at most once per record: with layout requests deferred, the
/// battle screen (255), the minimap manager (349) and the pause menu (263) into UI manager
/// slots 3, 4 and 5 unless present (the objects into its battle, minimap and pause-menu screen
/// slots, unless they hold one), then a wait until every UI object is ready. The battle's
/// other singletons are made by StartBattleSystems, which a battle's end undoes.
void RunGameSystems2(SGameSystems& systems);
/// The game flow's hooks into these systems (FlowHooks): the second start-up over
/// g_gameSystems, the saved volumes into its soundVolumes, and the engine system's load state
/// (-1 while a database wave loads, else 0). StopGameSystems clears them.
void InstallFlowSystemHooks();

/// One frame of the game flow: the close counter (a close request with code 2 on the
/// eleventh frame after a close was accepted, and every eleven frames after), the camera
/// tuning value, the views and graphics settings, achievements, the game's sound (finished SE
/// channels released, a changed sound device reinitialised), the pads and their functions, the
/// background-read queue's frame step, the pads copied into the UI's pad blocks, the game
/// states, the online update, the UI manager's frame step (the common UI parts among it), the
/// layout manager's frame (its drawn layouts go to the renderer's draw layer 2). The whole step holds the renderer's
/// layer lock, and it first forgets layouts the renderer did not draw since the last step.
void StepGameFlow(SGameSystems& systems);
/// startSeconds and lastSeconds := whole seconds of the time counter.
void StampTime(SGameSystems& systems);
