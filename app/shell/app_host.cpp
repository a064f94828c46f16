// The installed application host and the frame-rate values (app_host.h).

#include "app/shell/app_host.h"

SFrameRateValues g_frameRate;

namespace app_host {
IAppHost* g_host = nullptr;
} // namespace app_host

void SFrameRateValues::Set(uint32_t frameDivisor) {
    const uint32_t d = (frameDivisor >= 1 && frameDivisor <= 3) ? frameDivisor : 1;
    for (int i = 0; i < 2; ++i) {
        divisor[i] = d;
        rate[i] = 60 / d;
        rateF[i] = static_cast<float>(60 / d);
    }
}

IAppHost* GetAppHost() { return app_host::g_host; }

void SetAppHost(IAppHost* host) { app_host::g_host = host; }
