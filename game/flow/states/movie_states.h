#pragma once
// The company-logo state and the movie state, with the movie playback they drive.
//
// CGameStateCompanyLogo plays the start-up movies one after the other, each as a movie state
// pushed on top of it with 0.5 s between them (the attention notice 2 only for languages 0
// and 3, then the maker logo 0 and the studio logo 1), and pops itself.
// CGameStateMovie plays one movie: the skip button stops the logo movies (not in movie 0's
// first 0.3 s nor movie 2's first second); any other movie asks first (message T96 r200) and
// ignores the skip button for 0.3 s after the answer No. It pops itself once the movie ended.
//
//   SMovieEntry entry{index, 0, 1, 1};
//   manager->RequestWithParameter(kGameStateRequestPush, kGameStateMovie, &entry, sizeof entry);

#include "game/flow/game_state_manager.h"

/// The entry parameter record of the movie state.
struct SMovieEntry {
    int32_t index = 0;
    int32_t extra = 0;
    uint8_t optionA = 1;
    uint8_t optionB = 1;
};

/// The movie playback the states drive, over the movie manager's phases. A movie whose length
/// is 0 (no movie file) cannot be bound and ends at once.
struct SFlowMoviePlayer {
    static constexpr int32_t kMovieCount = 83;
    float lengths[kMovieCount] = {};  ///< seconds per movie index
    int32_t current = -1;
    float time = 0.0f;                ///< seconds played
    uint8_t playing = 0;
    uint8_t paused = 0;
    int32_t started[16] = {};         ///< the movies started, in order (the first 16)
    uint32_t startCount = 0;

    void Start(int32_t index);
    void Update(float dt);
    void Stop();
    bool IsIdle() const { return playing == 0; }
};
SFlowMoviePlayer& FlowMoviePlayer();

class CGameStateCompanyLogo : public IGameState {
public:
    bool Enter() override;
    void Exit() override {}
    void Update(float step) override;
    uint32_t GetStateId() const override { return kGameStateCompanyLogo; }
    int32_t Step() const { return m_step; }

private:
    bool Play(int32_t movie);
    bool Wait(float step);
    int32_t m_step = 1;
    int32_t m_afterFirst = 2;
    float m_waitLength = 0.0f;
    float m_remaining = 0.0f;
    uint8_t m_popQueued = 0;
};

class CGameStateMovie : public IGameState {
public:
    static constexpr int32_t kSkipQuestion = 200;
    bool Enter() override;
    void Exit() override {}
    void Update(float step) override;
    uint32_t GetStateId() const override { return kGameStateMovie; }
    bool IsSkipAsked() const { return m_skipAsked != 0; }
    bool IsStopSent() const { return m_stopSent != 0; }

private:
    void HandleSkip();
    SMovieEntry m_entry;
    uint8_t m_skipAsked = 0;
    uint8_t m_stopSent = 0;
    uint8_t m_finished = 0;
    float m_waitLength = 0.0f;
    float m_remaining = 0.0f;
};

IGameState* CreateCompanyLogoState();
IGameState* CreateMovieState();
