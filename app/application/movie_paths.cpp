// The movie name table (see movie_paths.h).

#include "app/application/movie_paths.h"

#include <algorithm>
#include <cstring>

namespace movie_paths {

constexpr const char* kLogo = "./movie/JX_LOGO.bin";

// Index 3 + n is story movie n; the numbers listed in kNoStoryMovie have none.
constexpr const char* kNames[kMovieCount] = {
    kLogo, "./movie/KELDA.bin", "./movie/ATTENTION.bin",
    "./movie/MV000.bin", "./movie/MV001.bin", "./movie/MV002.bin", "./movie/MV003.bin", "./movie/MV004.bin",
    "./movie/MV005.bin", "./movie/MV006.bin", "./movie/MV007.bin", "./movie/MV008.bin", "./movie/MV009.bin",
    "./movie/MV010.bin", "./movie/MV011.bin", "./movie/MV012.bin", "./movie/MV013.bin", "./movie/MV014.bin",
    "./movie/MV015.bin", "./movie/MV016.bin", "./movie/MV017.bin", "./movie/MV018.bin", "./movie/MV019.bin",
    kLogo, "./movie/MV021.bin", "./movie/MV022.bin", "./movie/MV023.bin",
    kLogo, "./movie/MV025.bin", "./movie/MV026.bin", "./movie/MV027.bin",
    kLogo, "./movie/MV029.bin", "./movie/MV030.bin", "./movie/MV031.bin",
    kLogo, "./movie/MV033.bin", "./movie/MV034.bin", kLogo, kLogo,
    "./movie/MV037.bin", "./movie/MV038.bin", "./movie/MV039.bin", "./movie/MV040.bin",
    kLogo, "./movie/MV042.bin", "./movie/MV043.bin", "./movie/MV044.bin",
    kLogo, "./movie/MV046.bin", "./movie/MV047.bin", "./movie/MV048.bin", "./movie/MV049.bin",
    "./movie/MV050.bin", "./movie/MV051.bin", "./movie/MV052.bin", "./movie/MV053.bin", "./movie/MV054.bin",
    "./movie/MV055.bin", "./movie/MV056.bin", "./movie/MV057.bin", kLogo, "./movie/MV059.bin", "./movie/MV060.bin",
    "./movie/MVNAR00.bin", "./movie/MVNAR01.bin", "./movie/MVNAR02.bin", "./movie/MVNAR03.bin",
    "./movie/MVNAR04.bin", "./movie/MVNAR05.bin", "./movie/MVNAR06.bin", "./movie/MVNAR07.bin",
    "./movie/MVNAR08.bin", "./movie/MVNAR09.bin", "./movie/MVNAR10.bin", "./movie/MVNAR11.bin",
    kLogo, kLogo, kLogo, kLogo,
    "./movie/MVG00.bin", "./movie/MVG01.bin", "./movie/MVG02.bin",
};

} // namespace movie_paths

const char* MovieFileName(uint32_t index) { return index < kMovieCount ? movie_paths::kNames[index] : nullptr; }

bool BuildMoviePath(uint32_t index, uint32_t languageCode, char* out, size_t capacity) {
    const char* name = MovieFileName(index);
    if (name == nullptr || out == nullptr || capacity == 0) return false;
    if (index == 0 && languageCode != 0) name = "./movie/JX_LOGO_EN.bin";
    if (index == 2 && languageCode == 6) name = "./movie/ATTENTION_TC.bin";
    const size_t length = std::min(std::strlen(name), capacity - 1);
    std::memcpy(out, name, length);
    out[length] = '\0';
    return true;
}
