// Runs a fuzz target without a fuzzing engine: every file named on the command line is fed
// to LLVMFuzzerTestOneInput once; with no file, a fixed number of pseudo-random inputs
// (mutations of the seeds the target offers through IronvaleFuzzSeeds, else plain noise)
// are fed instead. "--regressions DIR" first feeds every file of DIR (a missing folder is
// empty) in name order in one process: the inputs that once showed a fault, kept so the
// fault stays away, some of them only in the order they were found. CTest runs each target
// this way as a smoke test under the sanitizers; a clang build can link the same target file
// against a real fuzzing engine.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Optional: a target may fill `seeds` with well-formed inputs made by the data builder.
extern "C" __attribute__((weak)) void IronvaleFuzzSeeds(std::vector<std::vector<std::uint8_t>>* seeds);

namespace {

std::vector<std::uint8_t> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Mutate(std::vector<std::uint8_t>& input, std::mt19937& random) {
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < edits; ++i) {
        switch (random() % 4) {
        case 0:  // flip a byte
            if (!input.empty()) input[random() % input.size()] = static_cast<std::uint8_t>(random());
            break;
        case 1:  // cut the tail
            if (!input.empty()) input.resize(random() % input.size());
            break;
        case 2:  // put a boundary value in a 32-bit field
            if (input.size() >= 4) {
                static constexpr std::uint32_t kValues[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFF};
                const std::uint32_t v = kValues[random() % std::size(kValues)];
                const std::size_t at = random() % (input.size() - 3);
                for (int b = 0; b < 4; ++b) input[at + b] = static_cast<std::uint8_t>(v >> (8 * b));
            }
            break;
        default:  // append noise
            for (int n = static_cast<int>(random() % 16); n > 0; --n) input.push_back(static_cast<std::uint8_t>(random()));
            break;
        }
    }
}

/// Feeds every file of `folder` in name order; answers how many.
size_t ReplayFolder(const char* folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::printf("regression %s\n", file.filename().c_str());
        std::fflush(stdout);
        const std::vector<std::uint8_t> input = ReadFile(file.c_str());
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    return files.size();
}

}  // namespace

int main(int argc, char** argv) {
    // "--write-seeds DIR": write the target's seeds as files (the start of a fuzzing corpus).
    if (argc == 3 && std::string(argv[1]) == "--write-seeds") {
        std::vector<std::vector<std::uint8_t>> seeds;
        if (IronvaleFuzzSeeds != nullptr) IronvaleFuzzSeeds(&seeds);
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            std::ofstream out(std::string(argv[2]) + "/seed-" + std::to_string(i), std::ios::binary);
            out.write(reinterpret_cast<const char*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
        }
        std::printf("%zu seeds written to %s\n", seeds.size(), argv[2]);
        return 0;
    }
    size_t regressions = 0;
    if (argc >= 3 && std::string(argv[1]) == "--regressions") {
        regressions = ReplayFolder(argv[2]);
        argv += 2;
        argc -= 2;
    }
    if (argc > 1) {
        for (int i = 1; i < argc; ++i) {
            const std::vector<std::uint8_t> input = ReadFile(argv[i]);
            LLVMFuzzerTestOneInput(input.data(), input.size());
        }
        return 0;
    }
    std::vector<std::vector<std::uint8_t>> seeds;
    if (IronvaleFuzzSeeds != nullptr) IronvaleFuzzSeeds(&seeds);
    for (const auto& seed : seeds) LLVMFuzzerTestOneInput(seed.data(), seed.size());

    const char* runsText = std::getenv("IRONVALE_FUZZ_RUNS");
    const long runs = runsText != nullptr ? std::strtol(runsText, nullptr, 10) : 2000;
    std::mt19937 random(0x1A0Bu);
    for (long run = 0; run < runs; ++run) {
        std::vector<std::uint8_t> input;
        if (!seeds.empty()) {
            input = seeds[random() % seeds.size()];
        } else {
            input.resize(random() % 512);
            for (auto& b : input) b = static_cast<std::uint8_t>(random());
        }
        Mutate(input, random);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%zu regressions, %ld runs and %zu seeds passed\n", regressions, runs, seeds.size());
    return 0;
}
