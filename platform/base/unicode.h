#pragma once
// Conversions between the engine's UTF-16 strings and the UTF-8 that Linux system calls
// and libraries take. Malformed input never fails and never reads out of bounds: each bad
// unit (an unpaired surrogate, a stray or truncated UTF-8 sequence, an overlong form, a
// value above U+10FFFF) becomes U+FFFD, so a damaged name still round-trips to something
// printable.
//
//   std::string path = platform::ToUtf8(enginePath);      // u"Save\\slot0.dat" -> "Save\\slot0.dat"
//   std::u16string name = platform::ToUtf16(getenv("USER"));

#include <string>
#include <string_view>

namespace platform {

/// The replacement character written for every malformed unit.
inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

/// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view text);

/// UTF-8 to UTF-16; each maximal malformed subsequence becomes one U+FFFD.
std::u16string ToUtf16(std::string_view text);

} // namespace platform
