#pragma once
// The start-up data of the application and its release: the registration of every type, the
// resource packages, the display, the resources held for the whole run, the three waves of
// object databases and the fixed object references of the application object. The
// application's Initialize runs LoadStartupData once the engine system and the global game
// systems exist; its Shutdown releases the frame objects and the start-up objects in reverse.
// Everything here runs on the main thread; database and resource loads progress on the
// engine's own threads while it polls.
//
//   SStartupRoots roots;
//   FillStartupRoots(roots);
//   if (!LoadStartupData(app, system, roots)) ...   // app.startupReport.failedStep says where
//   ...
//   ReleaseFrameObjects(app, system);
//   ReleaseStartupObjects(app, system);
//
// The data's names live in game/shared/startup_data_names.h, which the data builder shares.

#include "game/shared/startup_data_names.h"

#include <cstdint>

class CVantorApplication;
namespace quon {
class CQuonSystem;
}
namespace jxgl {
class CTexture;
}

/// The root table: buffers 0 and 1 are the two roots, 2 and 3 the scratch copies they were
/// filled from.
struct SStartupRoots {
    char buffers[4][1024] = {};
};
/// Fills every buffer of the table with kStartupAssetRoot.
void FillStartupRoots(SStartupRoots& roots);

/// The region variant object of a language code: 0 for Japanese (none), 0xFF35FC61 for
/// traditional Chinese, 0x2C2D91B1 for every other code.
uint32_t RegionVariantFor(uint32_t languageCode);

/// The start-up steps that can fail, for the run report.
enum class EStartupStep : uint8_t {
    None,
    EngineSystem,
    GameSystems,
    TypeRegistration,
    Packages,
    Display,
    SoundOutput,
    WaveOne,
    SceneDatabase,
    WaveTwo,
    WaveThree,
    GameSystemsLate,
};
/// One line naming the step ("the wave 2 databases", ...).
const char* DescribeStartupStep(EStartupStep step);

/// What the start-up did, for the run report.
struct SStartupReport {
    EStartupStep failedStep = EStartupStep::None;
    uint32_t typeRegistrations = 0;
    uint32_t packagesOpened = 0;
    uint32_t databasesLoaded = 0;   ///< database files loaded or pushed
    uint32_t wavesLoaded = 0;       ///< 0..3
    uint32_t resourcesPreloaded = 0;
    uint32_t objectsResolved = 0;   ///< held object references taken
    double seconds = 0.0;           ///< Initialize's wall time
};

/// The 2x1 unordered-access texture made at start-up (null outside a run).
extern jxgl::CTexture* g_tinyUavTexture;

/// The registration, packages, display, preloads, the three waves and the references, in
/// order; false at the first step that fails (app.startupReport.failedStep names it). A
/// registration failure leaves the registry closed; nothing else is torn down here.
bool LoadStartupData(CVantorApplication& app, quon::CQuonSystem* system, const SStartupRoots& roots);
/// Makes the package analyzer, opens the eight packages and builds the resource table.
bool OpenResourcePackages(CVantorApplication& app, quon::CQuonSystem* system, const SStartupRoots& roots);
/// Sets the graphics device up with the start-up display, the renderer's render size to the
/// configured resolution and hands the renderer its set-up records.
bool SetUpDisplay(quon::CQuonSystem* system);
/// Gives back the tiny texture (to the renderer's deferred release list), the environment
/// object and the common objects. Safe to call again.
void ReleaseFrameObjects(CVantorApplication& app, quon::CQuonSystem* system);
/// Gives back the preloaded resources, the scene database, every held object reference and the
/// package analyzer. Safe to call again.
void ReleaseStartupObjects(CVantorApplication& app, quon::CQuonSystem* system);
