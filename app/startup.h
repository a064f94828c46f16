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
// The names below are the data's: the data builder writes the demo data set from them.

#include <cstdint>

class CVantorApplication;
namespace quon {
class CQuonSystem;
}
namespace jxgl {
class CTexture;
}

/// The asset root of both package roots.
inline constexpr char kStartupAssetRoot[] = "./asset/release";

/// The root table: buffers 0 and 1 are the two roots, 2 and 3 the scratch copies they were
/// filled from.
struct SStartupRoots {
    char buffers[4][1024] = {};
};
/// Fills every buffer of the table with kStartupAssetRoot.
void FillStartupRoots(SStartupRoots& roots);

/// The resource packages in registration order; package 0 lies below root 0, the others below
/// root 1, each at "%s\\%s\\%s" of ".", the root and the name.
inline constexpr uint32_t kStartupPackageCount = 8;
inline constexpr const char* kStartupPackages[kStartupPackageCount] = {
    "system.rdb",       "QUONSystemResource.rdb", "MaterialEditor.rdb", "Veldmark.rdb",
    "CharacterEditor.rdb", "ScreenLayout.rdb",    "SequenceEditor.rdb", "Brindle.rdb"};

/// The database files of the three waves, in load order (each found by its name's hash).
inline constexpr const char* kWaveOneDatabases[] = {
    "ProjectCommonResource.vantor.quonscndb",    "EnvironmentCommonResource.vantor.quonsingletondb",
    "VDMCommonResource.vantor.quonsingletondb",  "OrlCommonResource.vantor.quonsingletondb",
    "PymCommonResource.vantor.quonsingletondb",  "MaterialCommonResource.vantor.quonsingletondb",
    "VeldmarkScriptProject",                     "ScreenLayoutEditorScriptProject",
    "TavCommonResource.vantor.quonsingletondb",  "TavCommonResource.vantor.quonscndb",
    "CharacterEditor.rtrig.quonsingletondb",     "SoundEditor.Common.quonsingletondb"};
inline constexpr const char* kWaveTwoDatabases[] = {"CorbelShaderProject",
                                                     "CorbelScriptProject",
                                                     "EnvironmentEditorScriptProject",
                                                     "CharacterEditorScriptProject",
                                                     "CharacterEditorBehaviorScriptProject",
                                                     "CharacterEditorRealtimeRigScriptProject",
                                                     "AutomatonEditorDocumentProject",
                                                     "Corbel.quonsingletondb",
                                                     "CharacterEditor.shader.quonsingletondb",
                                                     "CharacterEditor.quonsingletondb",
                                                     "CharacterEditor.quonscndb",
                                                     "Field_Common.quonsingletondb",
                                                     "Field_Common.sound.quonsingletondb",
                                                     "Field_Common.effect.quonsingletondb",
                                                     "Field_Common.character.level.quonsingletondb",
                                                     "Glowfen.quonsingletondb",
                                                     "Field_Common.lamp.ies.quonsingletondb",
                                                     "EnvironmentEditor.quonsingletondb",
                                                     "MaterialEditor.quonsingletondb",
                                                     "CorbelCommon.quonscndb",
                                                     "CorbelPB2ClusteredShading.quonscndb",
                                                     "Field_Common.decal.effect.quonsingletondb"};
inline constexpr const char* kWaveThreeDatabases[] = {"OUGI.effect.custom.quonsingletondb"};
/// The scene database pushed after wave 1 (a file name hash).
inline constexpr uint32_t kStartupSceneDatabase = 0x58E0814Au;

/// The object whose resource configures the sound scene.
inline constexpr uint32_t kSoundConfigurationObject = 0xE45F0020u;

/// The resources held for the whole run (a 0 entry would be skipped).
inline constexpr uint32_t kPreloadedResourceCount = 22;
inline constexpr uint32_t kPreloadedResources[kPreloadedResourceCount] = {
    0x1E5544DDu, 0x9D8E811Fu, 0xA4DAFF7Cu, 0xB82C3BBFu, 0x5CB534E1u, 0x5C8A2843u, 0x5F066893u, 0x6C0B209Du,
    0xA54B3E4Du, 0x3DE2E18Au, 0x42ED52EDu, 0x6CB9F85Au, 0x0F33242Au, 0x590740EBu, 0x7A8DD73Eu, 0xA64DAE7Bu,
    0x1466CDA8u, 0x23625BF7u, 0xFD20CB1Au, 0x19DBE085u, 0x7AB3A93Cu, 0xC5BC597Au};

/// The frame task graph and render graph file hashes the main loop runs.
inline constexpr uint32_t kFrameTaskGraphFile = 0xBD13A52Eu;
inline constexpr uint32_t kFrameRenderGraphFile = 0x4C54A89Cu;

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
