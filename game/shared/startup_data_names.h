#pragma once
// The names of the program's start-up data: the asset root, the eight resource packages, the
// database files of the three loading waves, the scene database, the resources held for the
// whole run and the frame graphs the main loop runs. The application's start-up looks them
// up; the data builder's demo set writes data under the same names.

#include <cstdint>

/// The asset root of both package roots.
inline constexpr char kStartupAssetRoot[] = "./asset/release";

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
