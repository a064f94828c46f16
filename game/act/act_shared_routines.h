#pragma once
// Small routines the character, module, move-set and interface code share. Each is a free
// function without state.

#include <cstdint>

class CActDataBase;

/// 0 for |angle| < pi/4, 1 for |angle| >= 3 pi/4, else 2 for a positive angle and 3 for a
/// negative one.
int32_t ClassifyAngleQuadrant(float angle);
/// Removes `character` from a compact list of 200 pointers (later entries move down, the last
/// place becomes none) and answers the first free place after it; when absent, the first free
/// place (200 for a full list) and the list unchanged.
int32_t RemoveFromActList(CActDataBase** list, CActDataBase* character);
/// The value when, taken unsigned, it is below 50; else -1.
int32_t ClampBelow50(int32_t value);
/// The value when, taken unsigned, it is at most 254; else -1.
int32_t ClampTo254(int32_t value);
/// Whether the value, taken unsigned, is at most 2 (1 for IsBelow2).
bool IsBelow3(const int32_t* value);
bool IsBelow2(const int32_t* value);
