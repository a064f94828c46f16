// The system object: construction, phase operations of packages and resources, the run
// state and the teardown. Type registration lives in type_registry.cpp, object creation and
// lookup in object_record.cpp.

#include "engine/core/system/quon_system.h"

#include "engine/core/base/bit_lock.h"
#include "engine/core/database/database_chain.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/database/object_database.h"
#include "engine/core/database/object_handle.h"
#include "engine/core/object/object_record.h"
#include "engine/core/base/processor_count.h"
#include "engine/core/system/quon_system_run.h"
#include "engine/core/task/task_scheduler.h"
#include "engine/core/object/type_info.h"
#include "platform/os/system/time.h"

namespace quon {

CQuonSystem::CQuonSystem(const SQuonSystemSetup& setup)
    : m_mainAllocator(setup.mainAllocator),
      m_secondAllocator(setup.secondAllocator),
      m_secondCopies{setup.secondAllocator, setup.secondAllocator, setup.secondAllocator},
      m_renderStateFallback(setup.renderStateFallbackAllocator),
      m_extraAllocators{setup.extraAllocators[0], setup.extraAllocators[1]},
      m_fileSystem(setup.fileSystem),
      m_renderer(setup.renderer),
      m_soundSceneManager(setup.soundSceneManager),
      m_profilerCounters(setup.profilerCounters),
      m_profilerCounterCount(setup.profilerCounterCount),
      m_configFlags(setup.configFlags),
      m_resourceBuild(setup.resourceBuild),
      m_resourceManager(setup.resourceSetupValue),
      m_setupExtras(setup.extras) {
    HashIndexSetup(m_typeIndex, 64, sizeof(ITypeInfo*));
    HashIndexSetup(m_layoutIndex, 64, sizeof(SLayoutIndexItem));
    m_nameTableLock.store(0, std::memory_order_relaxed);
    if (m_mainAllocator != nullptr) {
        CreateObjectNameTable(&m_nameTable, m_nameTableLock, nullptr, m_mainAllocator, setup.objectCapacity);
    }
    m_mainLoop.reset(new CMainLoop(*this));
}

void CQuonSystem::SMainLoopDeleter::operator()(CMainLoop* loop) const { delete loop; }

void CQuonSystem::Run(const SMainLoopParams& params) { m_mainLoop->Run(params); }

bool CQuonSystem::OpenPackages(std::uint32_t packageCount, CPackageSectionAnalyzer* analyzer,
                               const char* fallbackRoot, const char* const* rootList) {
    if (m_resourceManager.GetSourceCount() != 0 || (GetState() & (kStatePackagesOpen | kStateRunning)) != 0) {
        return false;
    }
    if (!m_resourceManager.SetSources(this, packageCount, analyzer, fallbackRoot, rootList)) return false;
    if (!SetStateBitsUnless(kStatePackagesOpen, kStatePackagesOpen | kStateRunning)) {
        m_resourceManager.Shutdown(this);
        return false;
    }
    return true;
}

bool CQuonSystem::AddPackage(const char* path, std::uint32_t access, std::uint32_t share) {
    const std::uint32_t state = GetState();
    if ((state & kStatePackagesOpen) == 0 || (state & (kStateRunning | kStateStopping)) != 0) return false;
    return m_resourceManager.AddPackage(this, path, access, share);
}

bool CQuonSystem::BuildResourceIndex(std::uint32_t sizeValue) {
    const std::uint32_t state = GetState();
    if ((state & kStatePackagesOpen) == 0 || (state & kStateRunning) != 0) return false;
    // The size value is the first field of the build's set-up: the scheduler thread's stack.
    SResourceBuildSettings settings = m_resourceBuild;
    settings.schedulerStackSize = sizeValue;
    if (!m_resourceManager.Build(this, settings)) return false;
    ClearStateBits(kStatePackagesOpen);
    return true;
}

void CQuonSystem::AbandonPackages() {
    const std::uint32_t state = GetState();
    if ((state & kStatePackagesOpen) == 0 || (state & kStateRunning) != 0) return;
    m_resourceManager.Shutdown(this);
    ClearStateBits(kStatePackagesOpen);
}

CObjectRecord* CQuonSystem::CreateObjectFromResource(CTaskContext* context, CResourceHeader* database,
                                                    std::uint32_t key) {
    CObjectDatabase* data = GetLoadedObjectDatabase(database, this);
    if (data == nullptr) return nullptr;
    const void* entry = data->FindEntry(key);
    if (entry == nullptr) return nullptr;
    const SNameRecord* binding = nullptr;
    if ((m_configFlags & kConfigNamedResources) != 0 && data->GetBindingHash() != 0) {
        binding = FindBindingRecord(this, data->GetBindingHash(), key);
    }
    return CreateObjectFromEntry(this, context, entry, binding);
}

void InitTaskSchedulerParams(STaskSchedulerParams* params) {
    if (params == nullptr) return;
    *params = STaskSchedulerParams{};
    params->workerCount = DefaultTaskWorkerCount(jxgl::GetProcessorCount());
    params->stackSize = 262144;
    params->priorityIndex = 1;
}

void ClearObjectCreateParams(CEntryChain* chain) {
    if (chain != nullptr) *chain = CEntryChain{};
}

bool CQuonSystem::ReleaseRunState() {
    std::uint32_t state = m_state.load(std::memory_order_acquire);
    do {
        if ((state & kStateRunning) != 0) return false;
    } while (!m_state.compare_exchange_weak(state, state & ~kStateMainLoopEntered, std::memory_order_acq_rel));
    return true;
}

void CQuonSystem::Shutdown() {
    BuildResourceIndex(16384);
    CloseTypeRegistration();
    if (m_databaseChain != nullptr) {
        // A database still loading finishes (or fails) first; the wait is bounded so a load
        // that never ends cannot hold the teardown, and popping handles a load in progress.
        for (std::uint32_t polls = 0; !m_databaseChain->PollDatabaseLoading(nullptr); ++polls) {
            if (polls >= 11000) break;  // about ten seconds
            if (polls >= 1000) platform::os::Sleep(1);
            else YieldThread();
        }
        while (m_databaseChain->PopDatabase(nullptr)) PumpRenderer(false);
    }
    m_resourceManager.Shutdown(this);
    if (m_typeIndexMemory != nullptr) {
        for (std::uint32_t i = 0; i < m_typeIndex.count; ++i) {
            ITypeInfo* type = *static_cast<ITypeInfo**>(HashIndexItem(m_typeIndex, i));
            if (type != nullptr) type->Detach(this);
        }
    }
    FreeIndexes();
    DestroyObjectNameTable(&m_nameTable, m_nameTableLock);
    PumpRenderer(true);
}

} // namespace quon
