// The sound hand-over to a movie and back (game_systems_movie.h).

#include "app/systems/game_systems_movie.h"

#include "game/battle/battle_services.h"

namespace game_systems_movie {

// Movie codes 0..82 name the first rows of the movie music table; anything above 'R' (82)
// and 255 look for row 255, which is not among the first 100.
constexpr int32_t kLastMovieCode = 'R';
constexpr int32_t kSearchedRows = 100;

int32_t MovieTableRow(int32_t code) {
    const int32_t key = (code > kLastMovieCode || code == 255 || code < 0) ? 255 : code;
    return key < kSearchedRows ? key : -1;
}

} // namespace game_systems_movie

void PrepareMovieSound(SMovieSoundRecord& record, int32_t code) {
    record.code = code;
    record.voiceId = -1;
    record.bgmId = -1;
    record.active = 1;
    record.tableRow = game_systems_movie::MovieTableRow(code);
    SGameSoundManagers* sound = GetGameSoundManagers();
    if (sound == nullptr) return;
    if (code == kSilentMovieCodes[0] || code == kSilentMovieCodes[1]) sound->StopBgmNow();
    if (sound->bgmPlaying != 0) record.bgmId = sound->bgmIds[sound->voiceVariant & 1];
}

void PauseForMovie(SMovieSoundRecord& record, bool pause) {
    record.paused = pause ? 1 : 0;
    SGameSoundManagers* sound = GetGameSoundManagers();
    if (!pause || sound == nullptr) return;
    if (sound->bgmPlaying != 0 && sound->deviceUsable != 0) sound->bgmPaused = 1;
    if (record.voiceId != -1) sound->StopVoice(record.voiceId);
}

void ResumeAfterMovie(SMovieSoundRecord& record, float seconds) {
    record.paused = 0;
    SGameSoundManagers* sound = GetGameSoundManagers();
    if (sound == nullptr) return;
    sound->bgmPaused = 0;
    if (record.voiceId == 0 || record.voiceId == 1) sound->RestartVoice(record.voiceId, seconds + kMovieVoiceLead);
}
