#pragma once
// What the act benchmarks share: core services, application heaps 0, 1, 4 and 5, the act
// system started for a battle (pools and the twelve character-job workers), and the spawn of
// every act index in use (2544 characters of the kinds a full battle holds).

#include "engine/core/services/core_services.h"
#include "game/act/act_system.h"
#include "game/memory/app_memory_allocator.h"
#include "tests/game/act/every_act_index.h"

#include <cstddef>
#include <new>

namespace act_bench {

class ActRig {
public:
    ActRig() {
        m_services = static_cast<std::byte*>(::operator new(kServicesSize, std::align_val_t{16}));
        jxgl::SFileSystemSettings settings;
        settings.flags = 0;
        m_core = jxgl::CCoreServices::CreateInBlock(m_services, kServicesSize, &settings);
        for (int32_t index = 0; index < 4; ++index) {
            m_heaps[index] = static_cast<std::byte*>(::operator new(kHeapSize, std::align_val_t{16}));
            GetAppHeap(kHeapIndices[index]).Initialize(m_heaps[index], kHeapSize, kHeapIndices[index]);
        }
        system = CActSystem::Construct();
        if (system != nullptr) BeginBattleActs(m_core);
    }
    ~ActRig() {
        EndBattleActs();
        CActSystem::Destroy();
        TeardownAppHeaps();
        if (m_core != nullptr) m_core->Release();
        for (std::byte* heap : m_heaps) ::operator delete(heap, std::align_val_t{16});
        ::operator delete(m_services, std::align_val_t{16});
    }
    ActRig(const ActRig&) = delete;
    ActRig& operator=(const ActRig&) = delete;

    bool Ready() const { return m_core != nullptr && system != nullptr && GetActDataMgr() != nullptr; }

    /// Spawns every act index; false when one failed.
    bool SpawnAll() { return test::SpawnEveryActIndex(system->Manager()); }

    CActSystem* system = nullptr;

private:
    static constexpr std::size_t kServicesSize = std::size_t{4} << 20;
    static constexpr std::size_t kHeapSize = std::size_t{32} << 20;
    static constexpr int32_t kHeapIndices[4] = {0, 1, 4, 5};
    std::byte* m_services = nullptr;
    std::byte* m_heaps[4] = {};
    jxgl::CCoreServices* m_core = nullptr;
};

} // namespace act_bench
