// The sound hand-over to a movie: the table row of a movie code, the music stopped for the two
// silent movies or remembered otherwise, the pause and the voice restart ahead of the picture.

#include "app/systems/game_systems_movie.h"

#include "game/battle/battle_services.h"
#include "tests/app/app_heaps_fixture.h"

#include <gtest/gtest.h>

namespace game_systems_movie_test {

class MovieSoundTest : public test::AppHeapsFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateGameSoundManagers());
        sound = GetGameSoundManagers();
        sound->bgmIds[0] = 40;
        sound->bgmIds[1] = 41;
    }
    void TearDown() override { DestroyGameSoundManagers(); }
    SGameSoundManagers* sound = nullptr;
};

TEST_F(MovieSoundTest, PreparingRecordsTheRowAndTheMusicOrStopsIt) {
    struct Case {
        int32_t code;
        bool playing;
        int32_t row;
        int32_t bgm;      // remembered music
        bool stopped;     // music stopped at once
    };
    for (const Case c : {Case{5, true, 5, 41, false}, Case{'R', false, 'R', -1, false}, Case{'S', true, -1, 41, false},
                         Case{255, true, -1, 41, false}, Case{'>', true, '>', -1, true}, Case{'?', true, '?', -1, true}}) {
        sound->bgmPlaying = c.playing ? 1 : 0;
        sound->voiceVariant = 1;
        const uint32_t stops = sound->bgmStops;
        SMovieSoundRecord record;
        record.voiceId = 3;
        PrepareMovieSound(record, c.code);
        EXPECT_EQ(record.code, c.code);
        EXPECT_EQ(record.active, 1);
        EXPECT_EQ(record.voiceId, -1);
        EXPECT_EQ(record.tableRow, c.row) << c.code;
        EXPECT_EQ(record.bgmId, c.bgm) << c.code;
        EXPECT_EQ(sound->bgmStops - stops, c.stopped ? 1u : 0u) << c.code;
    }
}

TEST_F(MovieSoundTest, PauseStopsTheVoiceAndResumeRestartsItAhead) {
    SMovieSoundRecord record;
    PrepareMovieSound(record, 5);
    record.voiceId = 1;
    sound->bgmPlaying = 1;
    PauseForMovie(record, true);
    EXPECT_EQ(record.paused, 1);
    EXPECT_EQ(sound->bgmPaused, 1);
    EXPECT_EQ(sound->voiceStops, 1u);
    ResumeAfterMovie(record, 2.0f);
    EXPECT_EQ(record.paused, 0);
    EXPECT_EQ(sound->bgmPaused, 0);
    EXPECT_FLOAT_EQ(sound->voiceRestartAt[1], 2.095f);

    sound->deviceUsable = 0;  // no usable device: the music is left alone
    record.voiceId = 2;        // only voices 0 and 1 are restarted
    PauseForMovie(record, true);
    EXPECT_EQ(sound->bgmPaused, 0);
    ResumeAfterMovie(record, 4.0f);
    EXPECT_FLOAT_EQ(sound->voiceRestartAt[1], 2.095f);
    EXPECT_EQ(sound->voiceRestartAt[0], 0.0f);
}

} // namespace game_systems_movie_test
