#pragma once
// CMovieManager: the movie player of the game. A movie goes through the phases idle ->
// bind -> play -> unbind -> idle; the manager is published through a process-wide pointer
// that is null while there is none.
//
// Today the manager holds what the window procedure and the input shortcuts read and set
// (the phase, the current movie, the blocking and stop-request bytes); playback grows here.
//
//   if (CMovieManager* movies = GetMovieManager(); movies != nullptr && !movies->IsIdle())
//       movies->RequestStop();

#include <atomic>
#include <cstdint>

/// The phases of the movie manager.
enum class EMoviePhase : uint8_t {
    Idle,    ///< no movie
    Bind,    ///< a movie's stream is being bound
    Play,    ///< a movie is showing
    Unbind,  ///< the movie's stream is being released
};

class CMovieManager {
public:
    /// True in the idle phase; a movie is playing in every other phase.
    bool IsIdle() const { return phase.load(std::memory_order_acquire) == EMoviePhase::Idle; }
    /// True in the play phase.
    bool IsInPlayPhase() const { return phase.load(std::memory_order_acquire) == EMoviePhase::Play; }
    /// Asks the playing movie to stop at its next step (window close, system suspend).
    void RequestStop() { stopRequest.store(1, std::memory_order_release); }

    /// Current phase; the player thread changes it, the main thread reads it.
    std::atomic<EMoviePhase> phase{EMoviePhase::Idle};
    /// Index of the current movie (-1 when none was started).
    int32_t currentMovie = -1;
    /// 1 while the playing movie may not be interrupted by the Alt+Enter shortcut.
    std::atomic<uint8_t> blocking{0};
    /// 1 once a stop was asked; the player clears it when the movie ended.
    std::atomic<uint8_t> stopRequest{0};
};

/// The process-wide movie manager; null when there is none.
CMovieManager* GetMovieManager();
/// Publishes (or clears, with null) the process-wide movie manager.
void SetMovieManager(CMovieManager* manager);
