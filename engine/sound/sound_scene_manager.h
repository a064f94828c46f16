#pragma once
// CSoundSceneManager: the engine's sound scene, made by the engine set-up over the first shared
// allocator and handed to the system object, which calls it once when a run of the main loop
// ends. The application gives it its configuration once the start-up data are loaded.
//
//   auto* manager = quon::impl_jxgl::CSoundSceneManager::Create(servicesAllocator, shared);
//   manager->LoadConfiguration(system, data, bytes);
//   ... the system calls OnMainLoopEnded
//   manager->Detach();
//   quon::impl_jxgl::CSoundSceneManager::Destroy(manager, servicesAllocator);
//
// Main thread only.

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/system/quon_system.h"

#include <cstdint>

namespace quon::impl_jxgl {

/// The sound scene (see the file comment).
class CSoundSceneManager final : public CSoundSceneManagerBase {
public:
    /// A manager over `shared`, allocated from `allocator` (requester 12393); null on failure.
    static CSoundSceneManager* Create(jxgl::IMemoryAllocator* allocator, jxgl::IMemoryAllocator* shared);
    /// Destroys the manager and gives its memory back to `allocator`.
    static void Destroy(CSoundSceneManager*& manager, jxgl::IMemoryAllocator* allocator);

    /// Keeps the configuration bytes (owned by the caller) and the system; false for no bytes.
    bool LoadConfiguration(CQuonSystem* system, const void* data, uint64_t bytes);
    /// Whether an output (a configuration) is known.
    bool HasOutputInformation() const { return m_configuration != nullptr; }
    /// Forgets the system and the configuration.
    void Detach();

    void OnMainLoopEnded(CQuonSystem* system) override;

    jxgl::IMemoryAllocator* SharedAllocator() const { return m_shared; }
    CQuonSystem* System() const { return m_system; }
    /// Runs of the main loop that ended.
    uint32_t MainLoopEnds() const { return m_loopEnds; }

private:
    explicit CSoundSceneManager(jxgl::IMemoryAllocator* shared) : m_shared(shared) {}
    ~CSoundSceneManager() = default;

    jxgl::IMemoryAllocator* m_shared;
    CQuonSystem* m_system = nullptr;
    const void* m_configuration = nullptr;
    uint64_t m_configurationBytes = 0;
    uint32_t m_loopEnds = 0;
};

} // namespace quon::impl_jxgl
