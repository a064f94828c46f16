// The program: reads its switches, builds the platform and hands over to the process entry.
//
//   ironvale [--headless | --desktop] [--gpu] [--no-sound] [--run-report] [--frames N] [--close-after-frames N]
//            [game arguments]
//
// Switch defaults come from "./ironvale.cfg" (lines "name=value": headless, gpu, frames,
// close_after_frames, demo_pad) and IRONVALE_HEADLESS=1; the command line wins. demo_pad=N
// (headless runs only) presses decide every N frames until the title shows, so an unattended
// run acknowledges the start-up's notices. The graphics backend:
// a desktop run draws with OpenGL and presents into the game's window; --headless keeps the
// null backend unless --gpu (or gpu=1) asks for pixels, which a headless run makes through
// EGL without ever opening a window. When GL cannot start, the program says why in one line
// and ends. The sound library starts on "./sound/jxsl2_config.bin": a headless run mixes its
// output offline at the pace of a device, a desktop run plays through the audio device (offline
// when there is none); without the bank it plays silently. --no-sound leaves it out, and the
// game then closes at once as it does on a machine without a sound device.
// --frames N closes the game after N engine frames; the run report (--run-report) says how
// the run went. A start-up that fails says which step in one line and exits 1; the other
// paths the game defines exit 0, so only the report tells them apart. Every argument that is
// not a switch of the program is passed on to the game
// ("+connect_lobby 42").

#include "app/application/application.h"
#include "app/application/process_entry.h"
#include "app/application/startup.h"
#include "app/systems/game_systems.h"
#include "engine/gfx/device/lifetime/device_params.h"
#include "engine/sound/core/api/sound_library_adapter.h"
#include "engine/sound/sound_library.h"
#include "platform/audio/audio_engine.h"
#include "platform/gpu/gl_gpu_device.h"
#include "platform/os/system/system_info.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

struct SProgramOptions {
    bool headless = false;
    bool gpu = false;
    bool runReport = false;
    bool noSound = false;
    unsigned frames = 0;
    unsigned closeAfterFrames = 0;
    unsigned demoPad = 0;
    std::string gameArguments;
};

bool ParseCount(const std::string& text, unsigned& out) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value > 0xFFFFFFFFul) return false;
    out = static_cast<unsigned>(value);
    return true;
}

/// Applies "./ironvale.cfg" when it exists; unknown names and bad values are reported and ignored.
void ReadConfigFile(SProgramOptions& options) {
    std::ifstream in("ironvale.cfg");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find('=');
        const std::string name = line.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : line.substr(eq + 1);
        bool ok = true;
        if (name == "headless") {
            options.headless = value == "1" || value == "true";
        } else if (name == "gpu") {
            options.gpu = value == "1" || value == "true";
        } else if (name == "frames") {
            ok = ParseCount(value, options.frames);
        } else if (name == "close_after_frames") {
            ok = ParseCount(value, options.closeAfterFrames);
        } else if (name == "demo_pad") {
            ok = ParseCount(value, options.demoPad);
        } else {
            ok = false;
        }
        if (!ok) std::fprintf(stderr, "ironvale: ignoring \"%s\" in ironvale.cfg\n", line.c_str());
    }
}

bool ParseArguments(int argc, char** argv, SProgramOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--desktop") {
            options.headless = false;
        } else if (arg == "--gpu") {
            options.gpu = true;
        } else if (arg == "--run-report") {
            options.runReport = true;
        } else if (arg == "--no-sound") {
            options.noSound = true;
        } else if ((arg == "--frames" || arg == "--close-after-frames") && i + 1 < argc) {
            unsigned& target = arg == "--frames" ? options.frames : options.closeAfterFrames;
            if (!ParseCount(argv[++i], target)) {
                std::fprintf(stderr, "ironvale: %s needs a count\n", arg.c_str());
                return false;
            }
        } else {
            if (!options.gameArguments.empty()) options.gameArguments += ' ';
            options.gameArguments += arg;
        }
    }
    return true;
}

/// Where the OpenGL backend draws: into the game's window on a desktop, headless through
/// EGL (no window ever opens) otherwise.
platform::gpu::GlDeviceOptions g_glOptions;

/// The OpenGL backend of the graphics device.
platform::HResult CreateGlBackend(platform::gpu::IGpuDevice** out) {
    std::string error;
    *out = platform::gpu::CreateGlGpuDevice(g_glOptions, &error);
    if (*out == nullptr) std::fprintf(stderr, "ironvale: the OpenGL backend cannot start: %s\n", error.c_str());
    return *out != nullptr ? platform::S_OK : platform::E_FAIL;
}

/// The name of a game state kind in the run report.
const char* GameStateName(uint32_t kind) {
    static const char* const kNames[] = {"none", "start-up", "company logo", "battle", "title", "movie"};
    return kind < std::size(kNames) ? kNames[kind] : "unknown";
}

void PrintRunReport(bool headless, const std::string& graphics, const std::string& audio, const SProcessEntryResult& result,
                    int code) {
    const CVantorApplication& app = g_application;
    const SStartupReport& startup = app.startupReport;
    const double frequency = app.counterFrequency != 0 ? static_cast<double>(app.counterFrequency) : 1.0;
    const double average =
        app.frameTickSamples != 0 ? static_cast<double>(app.frameTicksTotal) / app.frameTickSamples / frequency : 0.0;
    std::printf("ironvale run report\n");
    std::printf("  backends:        %s\n", headless ? "headless" : "desktop");
    std::printf("  graphics:        %s\n", graphics.c_str());
    std::printf("  audio:           %s\n", audio.c_str());
    std::printf("  start-up:        %.3f s\n", startup.seconds);
    std::printf("  types:           %u registered\n", startup.typeRegistrations);
    std::printf("  packages:        %u opened\n", startup.packagesOpened);
    std::printf("  databases:       %u loaded in %u of 3 waves\n", startup.databasesLoaded, startup.wavesLoaded);
    std::printf("  objects held:    %u\n", startup.objectsResolved);
    std::printf("  engine frames:   %u\n", result.framesRun);
    std::printf("  presented:       %u\n", result.framesPresented);
    std::printf("  frame time:      %.2f ms average, %.2f ms worst\n", average * 1000.0,
                static_cast<double>(app.frameTicksWorst) / frequency * 1000.0);
    std::printf("  top state:       %s (%u)\n", GameStateName(g_gameSystems.topState), g_gameSystems.topState);
    std::printf("  ended:           %s\n", result.howItEnded.c_str());
    std::printf("  peak memory:     %.1f MiB resident\n",
                static_cast<double>(platform::os::GetPeakResidentBytes()) / (1024.0 * 1024.0));
    std::printf("  exit code:       %d\n", code);
}

// Starts the sound library on the data folder's configuration bank; answers the audio backend
// for the run report ("silent" when the library cannot start).
std::string StartSound(quon::CJxsl2SoundLibrary& sound, bool headless) {
    std::ifstream file("sound/jxsl2_config.bin", std::ios::binary);
    const std::vector<std::uint8_t> config((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (config.empty()) return "silent (no sound/jxsl2_config.bin)";
    auto offline = [] {
        return std::unique_ptr<platform::audio::IAudioEngine>(platform::audio::CreateOfflineAudioEngine({.paced = true}));
    };
    quon::Jxsl2AudioEngineFactory factory = offline;
    if (!headless) {
        factory = [offline]() -> std::unique_ptr<platform::audio::IAudioEngine> {
            if (auto device = platform::audio::CreateDeviceAudioEngine(nullptr)) return device;
            return offline();
        };
    }
    std::string why;
    if (!sound.Start(config, std::move(factory), &why)) return "silent (" + why + ")";
    return sound.BackendName();
}

} // namespace

int main(int argc, char** argv) {
    SProgramOptions options;
    ReadConfigFile(options);
    if (const char* env = std::getenv("IRONVALE_HEADLESS"); env != nullptr && env[0] == '1') {
        options.headless = true;
    }
    if (!ParseArguments(argc, argv, options)) return 2;

    // Pixels on a desktop, or when a headless run asks for them; otherwise the null device.
    const bool useGl = !options.headless || options.gpu;
    std::string glRenderer;
    if (useGl) {
        g_glOptions.desktop = !options.headless;
        std::string why;
        platform::gpu::IGpuDevice* probe = platform::gpu::CreateGlGpuDevice(g_glOptions, &why);
        if (probe == nullptr) {
            std::fprintf(stderr, "ironvale: the OpenGL backend cannot start: %s\n", why.c_str());
            return 3;
        }
        glRenderer = platform::gpu::GlRendererName(probe);
        probe->Release();
        jxgl::SetStartupGpuDeviceFactory(CreateGlBackend);
    }

    std::string notice;
    platform::Platform platform = platform::CreatePlatform(
        {.headless = options.headless, .closeAfterFrames = options.closeAfterFrames}, &notice);
    if (!notice.empty()) std::fprintf(stderr, "ironvale: %s\n", notice.c_str());

    static quon::CSilentSoundLibrary s_silentSound;
    static quon::CJxsl2SoundLibrary s_sound;
    const std::string audio = options.noSound ? std::string("none (--no-sound)") : StartSound(s_sound, options.headless);
    quon::g_soundSystem = options.noSound ? nullptr : s_sound.Manager() != nullptr ? s_sound.System() : s_silentSound.System();

    SetDemoPad(options.headless ? options.demoPad : 0);

    SProcessEntryConfig config;
    config.frameLimit = options.frames;
    SProcessEntryResult result;
    const int code = WinMain(platform, config, options.gameArguments.c_str(), result);
    quon::g_soundSystem = nullptr;
    s_sound.Stop();

    if (options.runReport) PrintRunReport(platform.headless, useGl ? ("OpenGL 4.5 on " + glRenderer) : "null device", audio,
                                          result, code);
    return code;
}
