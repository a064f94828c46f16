#pragma once
// The game's movie files by movie index (0..82) and their language variants.
//
//   char path[1024];
//   if (BuildMoviePath(index, g_languageCode, path, sizeof path)) open(path);

#include <cstddef>
#include <cstdint>

/// Number of movie indices.
inline constexpr uint32_t kMovieCount = 83;

/// The file of movie `index` ("./movie/MV012.bin"); null outside 0..82. Indices of story
/// numbers without a movie, and 76..79, name the logo movie.
const char* MovieFileName(uint32_t index);

/// Writes the path of movie `index` for `languageCode` into `out` (at most `capacity` - 1
/// characters, always terminated): the logo has an English variant for every language but
/// 0, the attention screen a traditional Chinese one for language 6. False, `out` untouched,
/// for an index outside 0..82 or no room.
bool BuildMoviePath(uint32_t index, uint32_t languageCode, char* out, size_t capacity);
