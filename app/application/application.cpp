// The application object: its per-frame hooks, the holds on the render lock, the movie
// hooks and the frame loop the process entry runs.

#include "app/application/application.h"

#include "app/shell/app_globals.h"
#include "app/shell/app_settings.h"
#include "app/shell/display_modes.h"
#include "app/systems/game_systems.h"
#include "app/application/movie_paths.h"
#include "app/application/player_cameras.h"
#include "app/application/startup.h"
#include "app/shell/window_proc.h"
#include "engine/core/base/bit_lock.h"
#include "engine/core/database/database_chain.h"
#include "engine/core/object/object_record.h"
#include "engine/core/services/core_services.h"
#include "engine/core/services/lock_object.h"
#include "engine/file/fs/file_system.h"
#include "engine/file/game/game_services.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/system/quon_system_run.h"
#include "engine/movie/movie_manager.h"
#include "engine/render/frame_view.h"
#include "engine/sound/sound_library.h"
#include "game/flow/game_state_manager.h"
#include "game/view/graphics_settings.h"
#include "game/view/view_manager.h"
#include "platform/os/system/system_info.h"
#include "platform/os/system/time.h"
#include "platform/store/store.h"
#include "platform/window/window_system.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

CVantorApplication g_application;

namespace application {
// The shell and the global systems reach the application through the host from the start.
const bool g_hostInstalled = (SetAppHost(&g_application), true);
} // namespace application

const char* DescribeRunEnd(ERunEnd end) {
    switch (end) {
    case ERunEnd::NotRun: return "the frame loop did not run";
    case ERunEnd::WindowClosed: return "the window was closed and the frame loop ended";
    case ERunEnd::QuitRequested: return "a quit message ended the frame loop";
    case ERunEnd::FrameLimit: return "the frame limit was reached";
    case ERunEnd::NoSoundDevice: return "no sound device: the start-up asked the window to close (code 3)";
    case ERunEnd::GraphEnded: return "the frame task graph finished";
    }
    return "unknown";
}

namespace application {

/// The time counter, or 0 before the core services exist.
uint64_t Now() { return jxgl::EngineServices() != nullptr ? static_cast<uint64_t>(jxgl::GetTimeCounter()) : 0; }

/// The frame pacing's waits: whole milliseconds while more than two remain, then yields.
constexpr uint64_t kSleepMarginMilliseconds = 2;

} // namespace application

bool CVantorApplication::Initialize() {
    framesRun = 0;
    framesPresented = 0;
    closingFrames = 0;
    loopStopped = false;
    soundClosePosted = false;
    m_limitPosted = false;
    m_lastPacedFrame = 0;
    frameTicksTotal = frameTicksWorst = 0;
    frameTickSamples = 0;
    runEnd = ERunEnd::NotRun;
    startupReport = SStartupReport{};
    requestFlags.store(0, std::memory_order_relaxed);
    const auto started = std::chrono::steady_clock::now();
    const bool ready = RunStartup();
    startupReport.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // A start-up that failed half-way stops the threads it started and gives back what it
    // made while the heaps still exist; the process entry only tears down its own part.
    if (!ready) Shutdown();
    return ready;
}

bool CVantorApplication::RunStartup() {
    // 1. The engine system (its core services with the engine file system), with the
    // application as its frame graph's callback handler.
    jxgl::InstallFileSystemHooks();
    system = CreateEngineSystem(this, engineObjects);
    if (system == nullptr) {
        startupReport.failedStep = EStartupStep::EngineSystem;
        return false;
    }
    engineArena = EngineArena();
    if (quon::CFrameRendererBase* renderer = quon::GetFrameRenderer(system)) renderer->SetTaskCallbackHandler(this);
    databaseChain = std::make_unique<quon::CDatabaseChain>(system);
    system->SetDatabaseChain(databaseChain.get());
    if (jxgl::CCoreServices* services = jxgl::EngineServices()) {
        counterFrequency = static_cast<uint64_t>(services->GetCounterFrequency());
    }
    // 2. The global game systems.
    if (!StartGameSystems(g_gameSystems)) {
        startupReport.failedStep = EStartupStep::GameSystems;
        return false;
    }
    // 4.-5. The roots and the start-up data.
    SStartupRoots roots;
    FillStartupRoots(roots);
    std::snprintf(assetRoot, sizeof assetRoot, "%s", roots.buffers[0]);
    if (!LoadStartupData(*this, system, roots)) return false;
    // 6.-7.
    if (renderLock == nullptr) renderLock = jxgl::CreateLockObject(jxgl::EngineServices());
    if (!StartGameSystemsLate(g_gameSystems)) {
        startupReport.failedStep = EStartupStep::GameSystemsLate;
        return false;
    }
    // 8. Without a working sound device the game cannot go on: the window is asked to close
    // (the window procedure tells the user), and the run ends through the close protocol.
    if (!quon::IsSoundDeviceUsable()) {
        soundClosePosted = true;
        if (windowSystem != nullptr && g_appSettings != nullptr && g_appSettings->hWnd != nullptr) {
            windowSystem->PostMessage(g_appSettings->hWnd, platform::WM_CLOSE,
                                      static_cast<uint64_t>(CloseRequestCode::NoSoundDevice), 0);
        }
    }
    return true;
}

void CVantorApplication::Run() {
    if (system == nullptr) return;
    quon::SMainLoopParams params = quon::MakeApplicationLoopParams(platform::os::GetProcessorCount());
    params.taskGraphHash = kFrameTaskGraphFile;
    params.renderGraphHash = kFrameRenderGraphFile;
    params.taskProfiling = false;
    params.renderProfiling = false;
    params.resourceWorkerIndex = -1;
    params.basePriority = 0;
    system->Run(params);
    if (loopStopped.load(std::memory_order_acquire)) {
        const bool windowGone = g_appSettings == nullptr || g_appSettings->hWnd == nullptr;
        if (soundClosePosted) runEnd = ERunEnd::NoSoundDevice;
        else runEnd = windowGone ? ERunEnd::WindowClosed : ERunEnd::QuitRequested;
    } else {
        runEnd = ERunEnd::GraphEnded;
    }
}

void CVantorApplication::Shutdown() {
    // 1.-2.
    StopGameSystemsEarly(g_gameSystems);
    if (renderLock != nullptr) {
        renderLock->Release();
        renderLock = nullptr;
    }
    // 3.-4.
    ReleaseFrameObjects(*this, system);
    ReleaseStartupObjects(*this, system);
    // 5.-8. The game systems, the database chain, the engine, then the arena.
    StopGameSystems(g_gameSystems);
    if (system != nullptr) {
        if (quon::CFrameRendererBase* renderer = quon::GetFrameRenderer(system)) {
            renderer->SetTaskCallbackHandler(nullptr);
        }
        // The chain works on the system's state word: it is emptied and goes while the system
        // still exists (a load still in progress finishes first, within a bound).
        if (databaseChain != nullptr) {
            for (uint32_t polls = 0; !databaseChain->PollDatabaseLoading(nullptr) && polls < 11000; ++polls) {
                if (polls >= 1000) platform::os::Sleep(1);
                else quon::YieldThread();
            }
            databaseChain->Shutdown(nullptr);
            system->SetDatabaseChain(nullptr);
        }
    }
    databaseChain.reset();
    DestroyEngineSystem(engineObjects);
    if (engineArena != nullptr) {
        FreeEngineArena();
        engineArena = nullptr;
    }
    system = nullptr;
}

void CVantorApplication::ExecuteOnPreBeginRegisterLight(quon::CTaskContext* /*task*/, quon::CQuonSystem* /*system*/,
                                                        quon::CObjectRecord** /*view*/) {
    RefreshViewContextFlags();
    viewCallbacks.fetch_add(1, std::memory_order_relaxed);
}

void CVantorApplication::ExecuteTimed(quon::CTaskContext* task, quon::CQuonSystem* frameSystem, uint32_t timing) {
    if (timing != kFrameBeginTiming) return;
    PaceFrame(counterFrequency);
    OnFrameBegin(task, frameSystem);
    CountFrame();
}

void CVantorApplication::PaceFrame(uint64_t ticksPerSecond) {
    const uint64_t rate = g_frameRate.rate[0] != 0 ? g_frameRate.rate[0] : 60;
    const uint64_t period = ticksPerSecond / rate;
    uint64_t now = application::Now();
    if (period != 0 && m_lastPacedFrame != 0) {
        const uint64_t margin = ticksPerSecond / 1000 * application::kSleepMarginMilliseconds;
        while (now >= m_lastPacedFrame && now - m_lastPacedFrame < period) {
            if (period - (now - m_lastPacedFrame) > margin) platform::os::Sleep(1);
            else quon::YieldThread();
            now = application::Now();
        }
    }
    m_lastPacedFrame = now;
}

void CVantorApplication::CountFrame() {
    const uint32_t frames = framesRun.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (frames > 1) {
        const uint64_t ticks = lastFrameBeginTime - m_lastFrameBeginForReport;
        frameTicksTotal += ticks;
        if (ticks > frameTicksWorst) frameTicksWorst = ticks;
        ++frameTickSamples;
    }
    m_lastFrameBeginForReport = lastFrameBeginTime;
    // The limit closes the game the way the user would, so the close protocol runs.
    if (frameLimit != 0 && frames >= frameLimit && !m_limitPosted) {
        m_limitPosted = true;
        const bool posted = windowSystem != nullptr && g_appSettings != nullptr && g_appSettings->hWnd != nullptr &&
                            windowSystem->PostMessage(g_appSettings->hWnd, platform::WM_CLOSE,
                                                      static_cast<uint64_t>(CloseRequestCode::User), 0);
        if (!posted) {
            loopStopped = true;
            if (system != nullptr) system->MainLoop().Quit();
        }
    }
}

void CVantorApplication::StartMeters(uint64_t ticksPerSecond) {
    updateMeter.Init("UpdateFPS", ticksPerSecond);
    renderMeter.Init("RenderFPS", ticksPerSecond);
    appUpdateMeter.Init("AppUpdate", ticksPerSecond);
    vsyncMeter.Init("VsyncFPS", ticksPerSecond);
    lastUpdateTime = lastRenderTime = lastFrameBeginTime = 0;
    frameStep = 0.0f;
}

void CVantorApplication::RefreshViewContextFlags() {
    // The main view's contexts report busy through the renderer's view; without a view
    // instance every context counts as idle. The frame task and the render frame both
    // refresh them, on different threads.
    const bool haveView = mainView.System() != nullptr && mainView.Instance(0) != nullptr;
    if (haveView) return;
    for (uint8_t& idle : viewContextIdle) std::atomic_ref<uint8_t>(idle).store(1, std::memory_order_relaxed);
}

void CVantorApplication::OnFrameBegin(quon::CTaskContext* /*context*/, quon::CQuonSystem* frameSystem) {
    inFrameBegin = 1;
    RefreshViewContextFlags();
    const uint64_t now = application::Now();

    const uint32_t divisor = FrameDivisorFromField(g_graphicsSettings);
    g_frameRate.Set(divisor);
    if (SGameServices* services = InstalledGameServices()) services->frameStep = divisor;
    float step = 1.0f / static_cast<float>(60 / divisor);
    if (stageActive.load(std::memory_order_acquire) == 1) {
        step = MeasuredFrameStep(step, now - lastFrameBeginTime, vsyncMeter.GetUnit());
    }
    frameStep = step;
    vsyncMeter.AddSample(lastFrameBeginTime, now);
    lastFrameBeginTime = now;

    uint32_t flags = requestFlags.load(std::memory_order_acquire);
    if ((flags & kRequestQuit) != 0) {
        // The bit stays set: every later frame begin stops the loop again.
        loopStopped = true;
        if (frameSystem != nullptr) frameSystem->MainLoop().Quit();
        // Reads and loads of the file layer give up rather than hold the shutdown.
        if (SGameServices* services = InstalledGameServices()) services->quitRequested.store(true);
    }
    if ((flags & kRequestStageLoaded) != 0) {
        ResetCameraObject(cameraGroup.System(), cameraGroup.Record(0));
        ResetCameraObject(cameraGroup.System(), cameraGroup.Record(1));
        if (frameSystem != nullptr) {
            constexpr uint32_t kTopBit = 0x80000000u;
            if ((frameSystem->GetState() & kTopBit) == 0) {
                // The renderer hears of the new stage at the next boundary; game code skips
                // work while the top bit is set.
                frameSystem->MainLoop().HandOver().RequestFrame(quon::CRenderJobHandOver::kFrameNotify);
                frameSystem->StateWord().fetch_or(kTopBit);
            }
        }
        TakeRequest(kRequestStageLoaded);
    }

    StepGameFlow(g_gameSystems);

    flags = requestFlags.load(std::memory_order_acquire);
    if ((flags & kRequestLayoutSplit) != 0) {
        ApplyCameraLayout(kCameraLayoutSplit);
        TakeRequest(kRequestLayoutSplit);
    }
    if ((flags & kRequestLayoutAlt) != 0) {
        ApplyCameraLayout(kCameraLayoutAlt);
        TakeRequest(kRequestLayoutAlt);
    }
    if ((flags & kRequestResetViewTime) != 0) {
        if (mainView.System() != nullptr && mainView.Record(0) != nullptr && mainView.Instance(0) != nullptr) {
            static_cast<quon::CFrameView*>(mainView.Instance(0))->pendingTime = 0;
        }
        TakeRequest(kRequestResetViewTime);
    }

    UpdatePlayerFrustums();

    const uint64_t now2 = application::Now();
    updateMeter.AddSample(lastUpdateTime, now2);
    lastUpdateTime = now2;
    appUpdateMeter.AddSample(now, now2);
    inFrameBegin = 0;
}

void CVantorApplication::ApplyCameraLayout(uint32_t layoutHash) {
    if (system == nullptr) return;
    if (quon::CQuonSystem* cameras = cameraGroup.System()) {
        CViewManager* views = GetViewManager();
        for (uint32_t player = 0; player < 2; ++player) {
            quon::impl_jxgl::CCameraObject* camera = PlayerCameraOf(cameras, cameraGroup.Record(player));
            if (camera == nullptr) continue;
            camera->SetLayoutHash(layoutHash);
            // Without a view manager the camera keeps its viewport; it still takes the layout.
            if (views != nullptr) {
                const SPlayerView& view = views->players[player];
                camera->SetViewport(cameras, LayoutViewport(view.viewport, view.viewportExtra), RenderAspect());
            }
            camera->OnLayoutApplied(cameras);
        }
    }
    system->MainLoop().HandOver().RequestFrame(quon::CRenderJobHandOver::kFrameReset);
}

void CVantorApplication::UpdatePlayerFrustums() {
    ++frameCount;
    secondViewActive = 0;
    CViewManager* views = GetViewManager();
    if (views == nullptr) return;
    const quon::impl_jxgl::CQUONCamera first(views->players[0].camera);
    BuildPlayerFrustum(first, &frustum[0]);
    if (views->IsPlayerViewShown(1)) {
        const quon::impl_jxgl::CQUONCamera second(views->players[1].camera);
        BuildPlayerFrustum(second, &frustum[1]);
        secondViewActive = 1;
    }
}

float CVantorApplication::RenderAspect() const {
    const quon::impl_jxgl::CVantorRenderer* renderer = engineObjects.renderer;
    if (renderer == nullptr || renderer->RenderWidth() == 0 || renderer->RenderHeight() == 0) {
        return kLayoutWidth / kLayoutHeight;
    }
    return static_cast<float>(renderer->RenderWidth()) / static_cast<float>(renderer->RenderHeight());
}

SRenderSettings CVantorApplication::FillRenderSettings(quon::CTaskContext* /*context*/, IRenderSettingsSink* sink) {
    RefreshViewContextFlags();
    SRenderSettingsInputs inputs;
    inputs.stageActive = stageActive.load(std::memory_order_acquire) == 1;
    inputs.requestFlags = requestFlags.load(std::memory_order_acquire);
    inputs.graphics = g_graphicsSettings;
    inputs.frameRate = g_frameRate.rateF[0];
    inputs.splitScreen = IsSplitScreenActive();
    const SRenderSettings settings = MakeRenderSettings(inputs);
    if (sink != nullptr) {
        sink->ReceiveRenderSettings(settings);
        sink->ReceiveFrameRate(static_cast<int32_t>(inputs.frameRate));
    }
    return settings;
}

void CVantorApplication::OnRenderFrameBegin() {
    ++renderFramesBegun;
    RefreshViewContextFlags();
    BeginDisplayFrame();
}

void CVantorApplication::OnRenderFrameEnd() {
    ++renderFramesEnded;
    RefreshViewContextFlags();
    // The top game state's turn hook, with the frame.
    if (CGameStateManager* states = GetGameStateManager(); states != nullptr && states->Depth() != 0) {
        states->OnAppTurnTop(renderFramesEnded);
    }
    // The frame's graphics are ended and shown in the window.
    if (EndDisplayFrame()) ++framesPresented;
    if (platform::IWindowSystem* windows = windowSystem) {
        platform::Message message;
        if (windows->PeekMessage(message, true)) {
            if (message.message == platform::WM_QUIT) {
                SetRequest(kRequestQuit);
            } else {
                windows->TranslateMessage(message);
                windows->DispatchMessage(message);
            }
        }
        if (g_appSettings != nullptr) {
            UpdateCursorClip(*g_appSettings);
            const bool hide = g_appSettings->isActive == 1 && IsCursorInClient(*g_appSettings);
            // The display count moves one step a call; a bounded number of steps is enough.
            for (int i = 0; i < 64; ++i) {
                const int count = windows->ShowCursor(!hide);
                if (hide ? count < 0 : count >= 0) break;
            }
        }
    }
    if (store != nullptr) store->RunCallbacks();
    const uint64_t now = application::Now();
    renderMeter.AddSample(lastRenderTime, now);
    lastRenderTime = now;
}

bool CVantorApplication::SetHold(uint32_t bit, bool hold) {
    if (renderLock == nullptr) return false;
    if (hold) {
        if ((requestFlags.load(std::memory_order_acquire) & bit) != 0) return true;
        renderLock->Enter();
        SetRequest(bit);
    } else {
        if (!TakeRequest(bit)) return true;
        renderLock->Leave();
    }
    return true;
}

uint32_t CVantorApplication::GateRequestA(quon::CTaskContext* /*context*/, uint32_t* word) {
    const uint32_t flags = requestFlags.load(std::memory_order_acquire);
    if ((flags & kRequestHoldA) != 0 && word != nullptr) *word = 0;
    return flags;
}

void CVantorApplication::GateRequestB(quon::CTaskContext* /*context*/, uint32_t* firstWord, uint32_t flags,
                                      int32_t eventState) {
    if (firstWord == nullptr) return;
    if ((requestFlags.load(std::memory_order_acquire) & kRequestHoldB) != 0) *firstWord = 0;
    if (eventState >= 4 && eventState <= 8 && (flags & 1u) == 0) *firstWord = 0;
}

void CVantorApplication::GetMoviePath(quon::CTaskContext* /*context*/, SMovieRequest* request) {
    const CMovieManager* movies = GetMovieManager();
    if (request == nullptr || movies == nullptr || movies->currentMovie < 0) return;
    BuildMoviePath(static_cast<uint32_t>(movies->currentMovie), g_languageCode, request->path, sizeof request->path);
}

void CVantorApplication::GetMovieSettings(quon::CTaskContext* /*context*/, SMovieSettings* out) {
    if (out == nullptr) return;
    out->mode = 1;
    out->flag = 0;
}

bool CVantorApplication::CallGroupObject(quon::CTaskContext* context, uint32_t index) {
    // Indices outside the group, and entries whose object is missing, are refused rather
    // than called through a stray pointer.
    auto* object = static_cast<ICallGroupObject*>(callGroup.Instance(index));
    if (index >= 6 || object == nullptr) return false;
    object->Call(context);
    return true;
}

void CVantorApplication::ReleaseHeldObjects() {
    for (quon::CObjectRecord*& record : commonObjects) {
        ReleaseHeldObject(system, record);
        record = nullptr;
    }
    ReleaseHeldObject(system, environmentObject);
    environmentObject = nullptr;
    mainView.Reset();
    objectPairB.Reset();
    listGroup.Reset();
    callGroup.Reset();
    objectPairA.Reset();
    viewGroup.Reset();
    cameraGroup.Reset();
    while (sharedObject.record != nullptr) {
        ReleaseHeldObject(system, sharedObject.record);
        if (sharedObject.useCount > 0) --sharedObject.useCount;
        if (sharedObject.useCount == 0) sharedObject.record = nullptr;
    }
    databaseSystem = nullptr;
}

bool CVantorApplication::HoldsNoObjects() const {
    for (quon::CObjectRecord* record : commonObjects) {
        if (record != nullptr) return false;
    }
    return environmentObject == nullptr && sharedObject.record == nullptr && cameraGroup.IsEmpty() &&
           viewGroup.IsEmpty() && objectPairA.IsEmpty() && callGroup.IsEmpty() && listGroup.IsEmpty() &&
           objectPairB.IsEmpty() && mainView.IsEmpty();
}
