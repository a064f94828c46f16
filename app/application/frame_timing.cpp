// Frame timing and the render settings record (see frame_timing.h).

#include "app/application/frame_timing.h"

#include "game/view/graphics_settings.h"

uint32_t FrameDivisorFromField(const SGraphicsSettings* settings) {
    if (settings == nullptr) return 1;
    const int32_t field = settings->frameRate;
    return (field == 2 || field == 3) ? static_cast<uint32_t>(field) : 1u;
}

float MeasuredFrameStep(float step, uint64_t elapsedTicks, uint64_t ticksPerSecond) {
    if (ticksPerSecond == 0) return step;
    const float elapsed =
        static_cast<float>(static_cast<double>(elapsedTicks) / static_cast<double>(ticksPerSecond) * 1000.0) / 1000.0f;
    if (elapsed >= 4.0f * step) return 4.0f * step;
    return elapsed > step ? elapsed : step;
}

SRenderSettings MakeRenderSettings(const SRenderSettingsInputs& in) {
    uint32_t mask = kAllFeatures;
    if (!in.stageActive && !in.uiAllowsFeatures) mask = 0;
    if ((in.requestFlags & 0x10u) != 0) mask &= ~0x100u;
    if (in.graphics != nullptr && in.graphics->effectSwitchA != 0) mask &= ~0x20000u;
    if (in.graphics != nullptr && in.graphics->effectSwitchB != 0) mask &= ~0x1000000u;
    SRenderSettings out;
    out.featureMask = mask & kAlwaysOffFeatures;
    out.frameStep = 1.0f / in.frameRate;
    if (in.eventScene) {
        if (in.eventDropsFeature2) out.featureMask &= 0xFF5BBFFBu;
        out.frameStep = in.eventStep;
    }
    out.splitBits = in.splitScreen ? 0x1C0u : 0u;
    return out;
}

SRenderSettings MakeStartupRenderSettings() {
    SRenderSettings out;
    out.featureMask = 0;
    out.word3 = 0;
    out.frameStep = 1.0f / 60.0f;
    return out;
}
