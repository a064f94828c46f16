// The registry-backed settings record: loading with its corrections and write-backs, saving
// with its write limits, and the frame-rate and quality-preset switches.
//
// Every value is a DWORD under "Software\Brightmoor\IRONVALE SAGA\<sub-key>" of the bound
// settings store. Nothing here fails loudly: a value that cannot be read takes its default
// (written back where the tables below say so), and a value that cannot be written is
// skipped. The read limits and the write limits differ on purpose: a save keeps some values
// the next load will correct.

#include "app/shell/registry_settings.h"

#include "app/shell/app_globals.h"
#include "app/shell/app_host.h"
#include "engine/gfx/graphics_device.h"
#include "platform/fs/settings_store.h"
#include "platform/store/store.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

platform::ISettingsStore* g_settingsStore = nullptr;
platform::IStore* g_storePlatform = nullptr;

constexpr std::u16string_view kKeyPrefix = u"Software\\Brightmoor\\IRONVALE SAGA\\";
constexpr const char16_t* kGraphicSetting = u"Graphic Setting";
constexpr const char16_t* kSoundSetting = u"Sound Setting";
constexpr const char16_t* kKeySetting = u"Key Setting";

using Field = uint32_t SRegistrySettings::*;

std::u16string KeyPath(const char16_t* subKey) {
    std::u16string path(kKeyPrefix);
    path += subKey;
    return path;
}

// Open the sub-key, query the value: missing when either is missing.
std::optional<uint32_t> ReadRegistryDword(const char16_t* valueName, const char16_t* subKey) {
    if (g_settingsStore == nullptr) return std::nullopt;
    const std::u16string key = KeyPath(subKey);
    if (!g_settingsStore->OpenKey(key)) return std::nullopt;
    return g_settingsStore->ReadDword(key, valueName);
}

// How a value is loaded: valid 0..maxValid, else `fallback`, written back as the flags say.
struct SLoadRule {
    const char16_t* name;
    uint32_t maxValid;
    uint32_t fallback;
    bool writeBackWhenMissing;
    bool writeBackWhenInvalid;
};

uint32_t LoadValue(const SLoadRule& rule, const char16_t* subKey = kGraphicSetting) {
    const std::optional<uint32_t> value = ReadRegistryDword(rule.name, subKey);
    if (!value) {
        if (rule.writeBackWhenMissing) WriteRegistryDword(rule.name, subKey, rule.fallback);
        return rule.fallback;
    }
    if (*value > rule.maxValid) {
        if (rule.writeBackWhenInvalid) WriteRegistryDword(rule.name, subKey, rule.fallback);
        return rule.fallback;
    }
    return *value;
}

// The custom quality values, read in this order when "Setting" is 4.
struct SCustomValue {
    SLoadRule rule;
    Field field;
};
constexpr SCustomValue kCustomValues[] = {
    {{u"Character", 3, 2, false, false}, &SRegistrySettings::Character},
    {{u"Fog", 1, 0, false, false}, &SRegistrySettings::Fog},
    {{u"LOD", 3, 2, false, false}, &SRegistrySettings::LOD},
    {{u"Texture", 2, 1, false, false}, &SRegistrySettings::Texture},
    {{u"Shadow", 4, 2, false, false}, &SRegistrySettings::Shadow},
    {{u"DOF", 1, 0, true, false}, &SRegistrySettings::DOF},
    {{u"FXAA", 1, 0, true, false}, &SRegistrySettings::FXAA},
    {{u"PARTICLE", 2, 0, true, false}, &SRegistrySettings::PARTICLE},
    {{u"OUTLINE", 3, 1, true, false}, &SRegistrySettings::OUTLINE},
    {{u"Decal", 1, 0, true, false}, &SRegistrySettings::Decal},
    {{u"SSAO", 1, 0, false, false}, &SRegistrySettings::SSAO},
    {{u"Bloom", 1, 0, false, false}, &SRegistrySettings::Bloom},
    {{u"Terrain", 3, 1, false, false}, &SRegistrySettings::Terrain},
    {{u"Grass", 2, 1, true, false}, &SRegistrySettings::Grass},
};

// One row of the quality presets 1..3.
struct SPreset {
    uint32_t Character, LOD, Texture, Shadow, DOF, FXAA, PARTICLE, OUTLINE, Decal, Grass, Vsync, SSAO, Bloom,
        Terrain, Fog;
};
constexpr SPreset kPresets[3] = {
    {1, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
    {2, 2, 1, 2, 0, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0},
    {3, 3, 2, 3, 1, 1, 2, 2, 1, 1, 2, 1, 1, 3, 0},
};

// How a value is saved: with `skipAbove` it is written only when at most `limit`;
// otherwise a value above `limit` is written as `fallback`. A null field is the language code.
struct SSaveRule {
    const char16_t* name;
    const char16_t* subKey;
    Field field;
    uint32_t limit;
    bool skipAbove;
    uint32_t fallback;
};
constexpr SSaveRule kSaveRules[] = {
    {u"Resolution", kGraphicSetting, &SRegistrySettings::Resolution, 10, true, 0},
    {u"Setting", kGraphicSetting, &SRegistrySettings::Setting, 5, true, 0},
    {u"Character", kGraphicSetting, &SRegistrySettings::Character, 4, true, 0},
    {u"LOD", kGraphicSetting, &SRegistrySettings::LOD, 4, true, 0},
    {u"Texture", kGraphicSetting, &SRegistrySettings::Texture, 3, true, 0},
    {u"Shadow", kGraphicSetting, &SRegistrySettings::Shadow, 5, true, 0},
    {u"MovieMode", kGraphicSetting, &SRegistrySettings::MovieMode, 1, false, 0},
    {u"WindowMode", kGraphicSetting, &SRegistrySettings::WindowMode, 2, false, 2},
    {u"Vsync", kGraphicSetting, &SRegistrySettings::Vsync, 3, false, 1},
    {u"DOF", kGraphicSetting, &SRegistrySettings::DOF, 1, false, 0},
    {u"FXAA", kGraphicSetting, &SRegistrySettings::FXAA, 1, false, 0},
    {u"PARTICLE", kGraphicSetting, &SRegistrySettings::PARTICLE, 2, false, 0},
    {u"OUTLINE", kGraphicSetting, &SRegistrySettings::OUTLINE, 3, false, 1},
    {u"Decal", kGraphicSetting, &SRegistrySettings::Decal, 1, false, 0},
    {u"SSAO", kGraphicSetting, &SRegistrySettings::SSAO, 2, true, 0},
    {u"Bloom", kGraphicSetting, &SRegistrySettings::Bloom, 2, true, 0},
    {u"Terrain", kGraphicSetting, &SRegistrySettings::Terrain, 4, true, 0},
    {u"Grass", kGraphicSetting, &SRegistrySettings::Grass, 2, false, 1},
    {u"Fog", kGraphicSetting, &SRegistrySettings::Fog, 2, true, 0},
    {u"Language", kGraphicSetting, nullptr, 8, false, 0},
    {u"SoundCh", kSoundSetting, &SRegistrySettings::SoundCh, 1, false, 1},
    {u"DecideBt", kKeySetting, &SRegistrySettings::DecideBt, 1, false, 0},
};

// Frame divisor of a frame-rate setting 0..3: 60, 60, 30 and 20 frames per second.
uint32_t FrameDivisor(uint32_t vsync) { return vsync <= 1 ? 1 : vsync; }

void PublishFrameRate(uint32_t vsync) {
    g_frameRate.Set(FrameDivisor(vsync));
    if (jxgl::CGraphicsDevice* device = jxgl::GetGraphicsDevice()) device->SetVsync(vsync != 0 ? 1 : 0);
}

// The code of a store language name, or -1 when it is none of the nine.
int StoreLanguageCode(const char* name) {
    if (name == nullptr) return -1;
    for (int i = 0; i < 9; ++i) {
        if (std::strcmp(name, platform::kStoreLanguageNames[i]) == 0) return i;
    }
    return -1;
}

} // namespace

SRegistrySettings& GetRegistrySettings() {
    static SRegistrySettings settings;
    return settings;
}

void BindRegistrySettings(platform::ISettingsStore* registry, platform::IStore* store) {
    g_settingsStore = registry;
    g_storePlatform = store;
}

SRegistrySettings& LoadRegistrySettings() {
    SRegistrySettings& s = GetRegistrySettings();

    s.Resolution = LoadValue({u"Resolution", 10, 7, false, false});
    s.WindowMode = LoadValue({u"WindowMode", 2, 2, true, false});
    ApplyVsyncSetting(LoadValue({u"Vsync", 3, 1, true, false}));

    // A preset of 1 to 3 overrides the frame-rate setting just applied; 0 and 4 keep it.
    const std::optional<uint32_t> setting = ReadRegistryDword(u"Setting", kGraphicSetting);
    if (setting == 4u) {
        s.Setting = 4;
        for (const SCustomValue& custom : kCustomValues) s.*custom.field = LoadValue(custom.rule);
    } else {
        ApplyGraphicsPreset(setting.value_or(2));
    }

    s.MovieMode = LoadValue({u"MovieMode", 1, 0, true, false});

    // The store's choice of language wins over the registry's when it names one of ours.
    const uint32_t registryLanguage = LoadValue({u"Language", 8, 0, true, true});
    const int storeLanguage = g_storePlatform != nullptr ? StoreLanguageCode(g_storePlatform->GetCurrentGameLanguage()) : -1;
    g_languageCode = storeLanguage >= 0 ? static_cast<uint32_t>(storeLanguage) : registryLanguage;

    s.SoundCh = LoadValue({u"SoundCh", 1, 1, true, false}, kSoundSetting);
    // The confirm button always starts as 0; its registry value is written but never read.
    s.DecideBt = 0;
    return s;
}

void SaveRegistrySettings() {
    const SRegistrySettings& s = GetRegistrySettings();
    for (const SSaveRule& rule : kSaveRules) {
        const uint32_t value = rule.field != nullptr ? s.*rule.field : g_languageCode;
        if (value <= rule.limit) {
            WriteRegistryDword(rule.name, rule.subKey, value);
        } else if (!rule.skipAbove) {
            WriteRegistryDword(rule.name, rule.subKey, rule.fallback);
        }
    }
}

bool WriteRegistryDword(const char16_t* valueName, const char16_t* subKey, uint32_t value) {
    if (g_settingsStore == nullptr || valueName == nullptr || subKey == nullptr) return false;
    const std::u16string key = KeyPath(subKey);
    return g_settingsStore->CreateKey(key) && g_settingsStore->WriteDword(key, valueName, value);
}

void ApplyVsyncSetting(uint32_t value) {
    if (value >= 4) return;
    GetRegistrySettings().Vsync = value;
    PublishFrameRate(value);
}

void ApplyGraphicsPreset(uint32_t preset) {
    if (preset >= 5) preset = 2;
    SRegistrySettings& s = GetRegistrySettings();
    s.Setting = preset;
    if (preset < 1 || preset > 3) return;
    const SPreset& p = kPresets[preset - 1];
    s.Character = p.Character;
    s.LOD = p.LOD;
    s.Texture = p.Texture;
    s.Shadow = p.Shadow;
    s.DOF = p.DOF;
    s.FXAA = p.FXAA;
    s.PARTICLE = p.PARTICLE;
    s.OUTLINE = p.OUTLINE;
    s.Decal = p.Decal;
    s.Grass = p.Grass;
    s.Vsync = p.Vsync;
    s.SSAO = p.SSAO;
    s.Bloom = p.Bloom;
    s.Terrain = p.Terrain;
    s.Fog = p.Fog;
    PublishFrameRate(p.Vsync);
}
