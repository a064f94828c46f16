// ironvale_databuild: writes data sets in the formats the engine reads.
//
//   ironvale_databuild demo <folder>     the built-in demo data set

#include "tools/data_set.h"

#include <cstdio>
#include <cstring>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "demo") != 0) {
        std::fprintf(stderr, "usage: %s demo <folder>\n", argv[0]);
        return 2;
    }
    try {
        tools::WriteDemoDataSet(argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ironvale_databuild: %s\n", e.what());
        return 1;
    }
    std::printf("demo data set written to %s\n", argv[2]);
    return 0;
}
