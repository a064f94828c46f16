// Shared act-layer routines (act_shared_routines.h).

#include "game/act/act_shared_routines.h"

#include <cmath>

int32_t ClassifyAngleQuadrant(float angle) {
    const float magnitude = static_cast<float>(std::fabs(static_cast<double>(angle)));
    if (magnitude < 0.7853982f) return 0;
    if (magnitude >= 2.3561945f) return 1;
    return angle >= 0.0f ? 2 : 3;
}

int32_t RemoveFromActList(CActDataBase** list, CActDataBase* character) {
    constexpr int32_t kCapacity = 200;
    int32_t found = -1;
    int32_t end = 0;
    while (end < kCapacity && list[end] != nullptr) {
        if (found < 0 && list[end] == character) found = end;
        ++end;
    }
    if (found < 0 || character == nullptr) return end;
    for (int32_t i = found; i + 1 < end; ++i) list[i] = list[i + 1];
    list[end - 1] = nullptr;
    return end - 1;
}

int32_t ClampBelow50(int32_t value) { return static_cast<uint32_t>(value) < 50u ? value : -1; }
int32_t ClampTo254(int32_t value) { return static_cast<uint32_t>(value) <= 254u ? value : -1; }
bool IsBelow3(const int32_t* value) { return value != nullptr && static_cast<uint32_t>(*value) <= 2u; }
bool IsBelow2(const int32_t* value) { return value != nullptr && static_cast<uint32_t>(*value) <= 1u; }
