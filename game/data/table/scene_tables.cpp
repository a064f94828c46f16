// The per-scene tables' entry numbering and creators (see scene_tables.h).

#include "game/data/table/scene_tables.h"

#include "engine/file/archive/dlc_data.h"

namespace {

// Subtitle entries of movies 64..79.
constexpr int32_t kLateMovieSubtitleEntries[16] = {1937, 1942, 1945, 1948, 1954, 1957, 1960, 1964,
                                                   1967, 1971, 1976, 1981, 1937, 1937, 1937, 1937};
constexpr int32_t kSharedEventStringEntry = 1607;

bool HasPack(const CDownloadableContentManager* content, int32_t item) {
    return content != nullptr && content->HasContent(item);
}

} // namespace

SCaptionPlacement DecodeCaptionPlacement(int32_t value) {
    const int32_t high = value / 100000;
    return SCaptionPlacement{high - 960, value / 100 - high * 1000 - 540, float(value % 100) / 10.0f};
}

int32_t MovieScriptEntryId(int32_t movie) { return (movie >= 3 && movie <= 79) ? 1081 + movie : -1; }

int32_t MovieSubtitleEntryId(int32_t movie) {
    if (movie >= 0 && movie <= 63) return 2010 + movie;
    if (movie >= 64 && movie <= 79) return kLateMovieSubtitleEntries[movie - 64];
    return -1;
}

int32_t EventStringEntryId(int32_t event, const CDownloadableContentManager* content) {
    if (event < 0) return -1;
    if (event <= 198) return 1607 + event;
    if (event <= 214) {
        const int32_t pack = (event - 199) / 2;
        if (!HasPack(content, 160 + pack)) return kSharedEventStringEntry;
        return (event % 2 != 0 ? 2333 : 2397) + pack;
    }
    if (event <= 394) return 1612 + event;
    if (event <= 458) return HasPack(content, event - 235) ? 1874 + event : kSharedEventStringEntry;
    return kSharedEventStringEntry;
}

CMovieScriptData* CreateMovieScriptData(int32_t movie) {
    const int32_t entry = MovieScriptEntryId(movie);
    return entry < 0 ? nullptr : new CMovieScriptData(entry);
}

CEventStringData* CreateEventStringData(int32_t archiveEntryId) {
    return archiveEntryId < 0 ? nullptr : new CEventStringData(archiveEntryId);
}
