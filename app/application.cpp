#include "app/application.h"

#include "app/app_globals.h"
#include "app/app_settings.h"
#include "app/game_systems.h"
#include "platform/window/window_system.h"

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

bool CVantorApplication::Initialize() {
    framesRun = 0;
    closingFrames = 0;
    runEnd = ERunEnd::NotRun;
    requestFlags.store(0, std::memory_order_relaxed);
    return true;
}

void CVantorApplication::Run() {
    platform::IWindowSystem* windows = windowSystem;
    if (windows == nullptr) return;
    for (;;) {
        // Frame begin: the game flow step (the close counter among others).
        StepGameFlow(g_gameSystems);

        // Frame end: one message per turn.
        platform::Message message;
        if (windows->PeekMessage(message, true)) {
            if (message.message == platform::WM_QUIT) {
                SetRequest(kRequestQuit);
            } else {
                windows->TranslateMessage(message);
                windows->DispatchMessage(message);
            }
        }
        ++framesRun;

        if ((requestFlags.load(std::memory_order_acquire) & kRequestQuit) != 0) {
            const bool windowGone = g_appSettings == nullptr || g_appSettings->hWnd == nullptr;
            runEnd = windowGone ? ERunEnd::WindowClosed : ERunEnd::QuitRequested;
            return;
        }
        if (frameLimit != 0 && framesRun >= frameLimit) {
            runEnd = ERunEnd::FrameLimit;
            return;
        }
    }
}

void CVantorApplication::Shutdown() {}
