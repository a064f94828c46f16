// The process-wide movie manager pointer.

#include "engine/movie/movie_manager.h"

namespace {
// Read by the main thread and the render thread, set by the engine start-up and teardown;
// acquire/release so a reader sees the manager fully built.
std::atomic<CMovieManager*> g_movieManager{nullptr};
}

CMovieManager* GetMovieManager() { return g_movieManager.load(std::memory_order_acquire); }

void SetMovieManager(CMovieManager* manager) {
    g_movieManager.store(manager, std::memory_order_release);
}
