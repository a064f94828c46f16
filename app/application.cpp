// The application object: its per-frame hooks, the holds on the render lock, the movie
// hooks and the frame loop the process entry runs.

#include "app/application.h"

#include "app/app_globals.h"
#include "app/app_settings.h"
#include "app/display_modes.h"
#include "app/game_systems.h"
#include "app/movie_paths.h"
#include "app/window_proc.h"
#include "engine/core/object/object_record.h"
#include "engine/core/services/core_services.h"
#include "engine/core/services/lock_object.h"
#include "engine/core/system/quon_system.h"
#include "engine/core/system/quon_system_run.h"
#include "engine/movie/movie_manager.h"
#include "game/view/graphics_settings.h"
#include "platform/store/store.h"
#include "platform/window/window_system.h"

#include <cstring>

CVantorApplication g_application;
SFrameRateValues g_frameRate;

void SFrameRateValues::Set(uint32_t frameDivisor) {
    const uint32_t d = (frameDivisor >= 1 && frameDivisor <= 3) ? frameDivisor : 1;
    for (int i = 0; i < 2; ++i) {
        divisor[i] = d;
        rate[i] = 60 / d;
        rateF[i] = static_cast<float>(60 / d);
    }
}

const char* DescribeRunEnd(ERunEnd end) {
    switch (end) {
    case ERunEnd::NotRun: return "the frame loop did not run";
    case ERunEnd::WindowClosed: return "the window was closed and the frame loop ended";
    case ERunEnd::QuitRequested: return "a quit message ended the frame loop";
    case ERunEnd::FrameLimit: return "the frame limit was reached";
    }
    return "unknown";
}

namespace application {

/// The time counter, or 0 before the core services exist.
uint64_t Now() { return jxgl::EngineServices() != nullptr ? static_cast<uint64_t>(jxgl::GetTimeCounter()) : 0; }

} // namespace application

bool CVantorApplication::Initialize() {
    framesRun = 0;
    framesPresented = 0;
    closingFrames = 0;
    loopStopped = false;
    runEnd = ERunEnd::NotRun;
    requestFlags.store(0, std::memory_order_relaxed);
    std::strncpy(assetRoot, "./asset/release", sizeof assetRoot - 1);
    if (jxgl::CCoreServices* services = jxgl::EngineServices()) {
        StartMeters(static_cast<uint64_t>(services->GetCounterFrequency()));
        if (renderLock == nullptr) renderLock = jxgl::CreateLockObject(services);
    }
    return true;
}

void CVantorApplication::Run() {
    platform::IWindowSystem* windows = windowSystem;
    if (windows == nullptr) return;
    bool limitPosted = false;
    for (;;) {
        OnFrameBegin(nullptr, system);
        ++framesRun;
        OnRenderFrameBegin();
        OnRenderFrameEnd();

        if (loopStopped) {
            const bool windowGone = g_appSettings == nullptr || g_appSettings->hWnd == nullptr;
            runEnd = windowGone ? ERunEnd::WindowClosed : ERunEnd::QuitRequested;
            return;
        }
        if (frameLimit != 0 && framesRun >= frameLimit && !limitPosted) {
            // The limit closes the game the way the user would, so the close protocol runs.
            limitPosted = true;
            const bool posted = g_appSettings != nullptr && g_appSettings->hWnd != nullptr &&
                                windows->PostMessage(g_appSettings->hWnd, platform::WM_CLOSE,
                                                     static_cast<uint64_t>(CloseRequestCode::User), 0);
            if (!posted) {
                runEnd = ERunEnd::FrameLimit;
                return;
            }
        }
    }
}

void CVantorApplication::Shutdown() {
    ReleaseHeldObjects();
    if (renderLock != nullptr) {
        renderLock->Release();
        renderLock = nullptr;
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
    // instance every context counts as idle.
    const bool haveView = mainView.System() != nullptr && mainView.Instance(0) != nullptr;
    for (uint8_t& idle : viewContextIdle) idle = haveView ? idle : 1;
}

void CVantorApplication::OnFrameBegin(quon::CTaskContext* /*context*/, quon::CQuonSystem* frameSystem) {
    inFrameBegin = 1;
    RefreshViewContextFlags();
    const uint64_t now = application::Now();

    const uint32_t divisor = FrameDivisorFromField(g_graphicsSettings);
    g_frameRate.Set(divisor);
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
    }
    if ((flags & kRequestStageLoaded) != 0) {
        if (frameSystem != nullptr) {
            constexpr uint32_t kTopBit = 0x80000000u;
            if ((frameSystem->GetState() & kTopBit) == 0) frameSystem->StateWord().fetch_or(kTopBit);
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
    if ((flags & kRequestResetViewTime) != 0) TakeRequest(kRequestResetViewTime);

    ++frameCount;
    secondViewActive = 0;

    const uint64_t now2 = application::Now();
    updateMeter.AddSample(lastUpdateTime, now2);
    lastUpdateTime = now2;
    appUpdateMeter.AddSample(now, now2);
    inFrameBegin = 0;
}

void CVantorApplication::ApplyCameraLayout(uint32_t /*layoutHash*/) {
    // The player cameras take the layout once the camera objects exist; until then there is
    // nothing to lay out.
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
