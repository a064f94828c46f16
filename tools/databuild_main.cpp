// ironvale_databuild: writes data sets in the formats the engine reads.
//
//   ironvale_databuild demo <folder>                    the built-in demo data set
//   ironvale_databuild layout-sample <version> <file>   a sample screen-layout file (0024..0059)
//   ironvale_databuild layout <file>                    prints a screen-layout file as built

#include "tools/game/demo_data_set.h"
#include "tools/scl/layout_print.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace databuild_main {

int Usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s demo <folder>\n"
                 "       %s layout-sample <version> <file>\n"
                 "       %s layout <file>\n",
                 program, program, program);
    return 2;
}

} // namespace databuild_main

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::strcmp(argv[1], "demo") == 0) {
            tools::WriteDemoDataSet(argv[2]);
            std::printf("demo data set written to %s\n", argv[2]);
            return 0;
        }
        if (argc == 4 && std::strcmp(argv[1], "layout-sample") == 0) {
            const std::vector<uint8_t> file = tools::SampleLayoutFile(argv[2]);
            std::ofstream out(argv[3], std::ios::binary);
            out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
            if (!out) {
                std::fprintf(stderr, "ironvale_databuild: cannot write %s\n", argv[3]);
                return 1;
            }
            std::printf("layout sample %s written to %s\n", argv[2], argv[3]);
            return 0;
        }
        if (argc == 3 && std::strcmp(argv[1], "layout") == 0) {
            std::ifstream in(argv[2], std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "ironvale_databuild: cannot read %s\n", argv[2]);
                return 1;
            }
            const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return tools::PrintLayoutFile(file, stdout) ? 0 : 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ironvale_databuild: %s\n", e.what());
        return 1;
    }
    return databuild_main::Usage(argv[0]);
}
