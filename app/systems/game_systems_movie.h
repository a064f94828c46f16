#pragma once
// The hand-over of the game's sound to a movie and back: before a movie plays, the music and
// voice state is recorded (and the music stopped at once for the two movies that need
// silence); while the movie pauses, the music and its voice pause with it; when it plays again
// the music resumes and the movie's voice restarts in step with the picture.
//
//   SMovieSoundRecord record;
//   PrepareMovieSound(record, movieCode);
//   PauseForMovie(record, true);  ...  ResumeAfterMovie(record, movieSeconds);
//
// Main thread only.

#include <cstdint>

/// One movie's sound state.
struct SMovieSoundRecord {
    int32_t code = -1;       ///< the movie code
    int32_t tableRow = -1;   ///< its row among the first 100 rows of data table 107, -1 none
    int32_t voiceId = -1;    ///< the movie's voice (0 or 1 are restarted on resume), -1 none
    int32_t bgmId = -1;      ///< the music playing before the movie, -1 none
    uint8_t active = 0;
    uint8_t paused = 0;
};

/// Movie codes that stop the music at once.
inline constexpr int32_t kSilentMovieCodes[2] = {'>', '?'};
/// Seconds the movie's voice is started ahead of the picture time.
inline constexpr float kMovieVoiceLead = 0.095f;

/// Stores `code`, clears the voice and music ids, marks the record active and finds the
/// code's row (a code above 'R', or 255, looks for 255); with the music manager: codes '>' and
/// '?' stop the music at once; playing music is remembered (by the voice variant).
void PrepareMovieSound(SMovieSoundRecord& record, int32_t code);
/// Sets or clears the paused flag; pausing while music plays on a usable device pauses it,
/// and a stored voice is stopped.
void PauseForMovie(SMovieSoundRecord& record, bool pause);
/// Clears the paused flag, lets the music resume, and restarts voices 0 and 1 at `seconds`
/// plus 0.095.
void ResumeAfterMovie(SMovieSoundRecord& record, float seconds);
