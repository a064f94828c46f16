// The program: reads its switches, builds the platform and hands over to the process entry.
//
//   ironvale [--headless] [--run-report] [--frames N] [--close-after-frames N] [game arguments]
//
// Switch defaults come from "./ironvale.cfg" (lines "name=value": headless, frames,
// close_after_frames) and IRONVALE_HEADLESS=1; the command line wins. Every argument that
// is not a switch of the program is passed on to the game ("+connect_lobby 42").

#include "app/process_entry.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

struct SProgramOptions {
    bool headless = false;
    bool runReport = false;
    unsigned frames = 0;
    unsigned closeAfterFrames = 0;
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
        } else if (name == "frames") {
            ok = ParseCount(value, options.frames);
        } else if (name == "close_after_frames") {
            ok = ParseCount(value, options.closeAfterFrames);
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
        } else if (arg == "--run-report") {
            options.runReport = true;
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

} // namespace

int main(int argc, char** argv) {
    SProgramOptions options;
    ReadConfigFile(options);
    if (const char* env = std::getenv("IRONVALE_HEADLESS"); env != nullptr && env[0] == '1') {
        options.headless = true;
    }
    if (!ParseArguments(argc, argv, options)) return 2;

    std::string notice;
    platform::Platform platform = platform::CreatePlatform(
        {.headless = options.headless, .closeAfterFrames = options.closeAfterFrames}, &notice);
    if (!notice.empty()) std::fprintf(stderr, "ironvale: %s\n", notice.c_str());

    SProcessEntryConfig config;
    config.frameLimit = options.frames;
    SProcessEntryResult result;
    const int code = WinMain(platform, config, options.gameArguments.c_str(), result);

    if (options.runReport) {
        std::printf("ironvale run report\n");
        std::printf("  backends:   %s\n", platform.headless ? "headless" : "desktop");
        std::printf("  frames run: %u\n", result.framesRun);
        std::printf("  ended:      %s\n", result.howItEnded.c_str());
        std::printf("  exit code:  %d\n", code);
    }
    return code;
}
