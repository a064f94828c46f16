#pragma once
// Data texts used as formats: a text of the game data is put into another only when it is the
// format the caller expects, exactly `count` "%s" conversions ("%%" allowed) and nothing else.
//
//   const char* args[2] = {minutes, seconds};
//   if (!FormatExactTexts(out, sizeof out, wordString285, args, 2)) ... // fall back

#include <cstdint>

/// Formats `format` with `args` into `out` when it holds exactly `count` "%s" conversions and
/// no other; false (out empty) otherwise or when the result does not fit.
bool FormatExactTexts(char* out, uint32_t capacity, const char* format, const char* const* args, uint32_t count);
