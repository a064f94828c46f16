// Default key bindings (input_mapping.h).

#include "engine/file/save/input_mapping.h"

#include <cstring>

namespace {

constexpr uint8_t kDefaultMapGroup2[24] = {128, 129, 130, 131, 9, 8, 10, 11, 4, 5, 1, 2,
                                           0,   3,   6,   7,   132, 133, 135, 134, 136, 137, 139, 138};
constexpr uint8_t kDefaultMapGroup3[24] = {200, 208, 203, 205, 57, 211, 46, 47, 209, 201, 28, 1,
                                           36,  23,  207, 199, 32, 30,  17, 31, 35,  34,  21, 48};
constexpr uint8_t kDefaultMapGroup4[24] = {200, 208, 203, 205, 59, 16, 50, 47, 29, 42, 57, 33,
                                           36,  23,  18,  46,  32, 30, 17, 31, 35, 34, 21, 48};

} // namespace

void SetDefaultInputMapping(uint8_t* buffer, int32_t player) {
    std::memset(buffer, 255, kInputMapBufferSize);
    uint8_t* group1 = buffer;
    uint8_t* group2 = buffer + kInputMapGroupSize;
    uint8_t* group3 = buffer + 2 * kInputMapGroupSize;
    uint8_t* group4 = buffer + 3 * kInputMapGroupSize;
    uint8_t* group5 = buffer + 4 * kInputMapGroupSize;
    uint8_t* group6 = buffer + 5 * kInputMapGroupSize;
    for (uint8_t j = 0; j < 24; ++j) group1[j] = j;
    std::memcpy(group2, kDefaultMapGroup2, sizeof kDefaultMapGroup2);
    std::memcpy(group3, kDefaultMapGroup3, sizeof kDefaultMapGroup3);
    if (player == 0) std::memcpy(group4, kDefaultMapGroup4, sizeof kDefaultMapGroup4);
    group5[7] = 2;
    group5[10] = 0;
    group5[11] = 1;
    group6[7] = 2;
    group6[12] = 0;
    group6[13] = 1;
    group6[14] = 9;
    group6[15] = 8;
}
