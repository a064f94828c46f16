#pragma once
// SGameServices: what the game's file, archive, background-loading and save-storage code
// needs of the application shell, in one record the shell installs at start-up. The file
// layer never links the shell; it reads this record instead.
//
//   static SGameServices services;
//   services.language = 1;                          // EN
//   services.fileDataHeap = &fileHeap;
//   InstallGameServices(&services);
//   ... every frame: services.frameStep = 1;
//   services.quitRequested.store(true);             // window closed: loads give up
//
// Fields left null fall back to safe defaults: heaps to the core services' allocator, the
// storage job poster to running the job at once on the caller's thread.

#include "engine/core/memory/alloc_tag.h"

#include <atomic>
#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

/// The tag of every allocation of the game's file layer.
inline constexpr SAllocTag kGameAllocTag{48, 0, nullptr};
/// Bytes of one player's key-binding buffer.
inline constexpr uint32_t kInputMapBufferSize = 162;

/// A job of the storage worker.
using GameJobFunction = void (*)(void* argument);

/// The shell's services as the file layer sees them.
struct SGameServices {
    /// The language setting 0..8 (JP EN FR IT GR SP TC HN SC); others select no language files.
    int32_t language = 1;
    /// Set when the window is asked to close or the game quits; reads and loads give up.
    std::atomic<bool> quitRequested{false};
    /// 1/60-second ticks the current frame advances (1 at 60 frames per second).
    uint32_t frameStep = 1;
    /// Set while the battle game state is active (the file reader's battle-time gate).
    std::atomic<bool> battleRunning{false};
    /// Whether the UI still has layout-resource requests pending (null: none ever are).
    bool (*layoutRequestsPending)() = nullptr;
    /// The heap of file and resource data (null: the core services' allocator).
    jxgl::IMemoryAllocator* fileDataHeap = nullptr;
    /// The heap of the game's general allocations (null: the core services' allocator).
    jxgl::IMemoryAllocator* generalHeap = nullptr;
    /// Queues a job on the storage worker; true when queued (null: run it at once).
    bool (*postStorageJob)(GameJobFunction function, const char* name, void* argument) = nullptr;
    /// The two players' key-binding buffers (kInputMapBufferSize bytes each; either may be null).
    uint8_t* inputMapBuffers[2] = {nullptr, nullptr};
    /// Stores the display, sound and key settings; called after each successful save.
    void (*saveRegistrySettings)() = nullptr;
    /// The signed-in user's 64-bit identity from the store platform (null: 0).
    uint64_t (*userId)() = nullptr;
};

/// Installs the record the file layer reads (null restores the built-in defaults).
void InstallGameServices(SGameServices* services);
/// The installed record, or null when none is (GameServices then answers the defaults).
SGameServices* InstalledGameServices();
/// The installed record, or a record of defaults; never null.
SGameServices& GameServices();
/// The file-data heap (the services' allocator when none is installed; null without services).
jxgl::IMemoryAllocator* GameFileDataHeap();
/// The general heap (the services' allocator when none is installed; null without services).
jxgl::IMemoryAllocator* GameGeneralHeap();
/// Posts a storage job, or runs it at once when no poster is installed; false when refused.
bool PostStorageJob(GameJobFunction function, const char* name, void* argument);
