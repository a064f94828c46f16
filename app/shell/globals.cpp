// Definitions of the shell's process-wide values.

#include "app/shell/app_globals.h"
#include "app/shell/app_settings.h"

SAppSettings* g_appSettings = nullptr;
uint32_t g_languageCode = 0;
uint64_t g_connectLobbyId = 0;
std::atomic<uint8_t> g_appClosing{0};
std::atomic<uint8_t> g_systemPause{0};

SAppSettings SAppSettings::MakeDefault() {
    SAppSettings settings;
    // The process entry's four overrides of the device defaults.
    jxgl::ContextResourceConfig& resources = settings.deviceSetup.runtime.resources;
    resources.timestampQueriesPerFrame = 128;
    resources.commandBufferBytes = 0x800000;
    resources.fencesPerFrame = 32;
    resources.pipelineStatisticsQueriesPerFrame = 128;
    return settings;
}
