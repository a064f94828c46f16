#pragma once
// Path normalisation of the engine file system: joins a base and a relative path, component by
// component, into a fixed 1024-unit buffer. Paths come from data (archive and resource names),
// so every refusal is a result code, never a read or write out of bounds.
//
//   char16_t out[jxgl::kFilePathCapacity];
//   jxgl::NormalizePath(u"/game", u"x/../y", out, jxgl::kFilePathCapacity, u'/');  // "/game/y"
//
// Rules: the base is copied with '/' and '\\' turned into the separator; the relative path is
// split at '/' and '\\'; an empty component (two separators in a row) or a control character
// gives kFileErrorBadPath; "." is skipped; ".." cuts the output back to its last separator and
// gives kFileErrorBadPath when none is left; a trailing separator is kept once. The output
// always begins with the separator unless it is empty. kFileErrorText when the result (with
// its NUL) does not fit `capacity`.

#include <cstdint>

namespace jxgl {

/// Joins `base` and `relative` into `out` (see the file comment); 0 or a negative code. On an
/// error `out` holds an empty text.
int32_t NormalizePath(const char16_t* base, const char16_t* relative, char16_t* out, int32_t capacity,
                      char16_t separator);

/// Length of a NUL-terminated UTF-16 text.
int32_t PathLength(const char16_t* text);

} // namespace jxgl
