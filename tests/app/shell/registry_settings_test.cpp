// The registry settings: loading with corrections and write-backs, the language choice,
// the write limits of a save, the frame-rate setting and the quality presets.

#include "app/shell/registry_settings.h"

#include "app/shell/app_globals.h"
#include "app/application/application.h"
#include "engine/gfx/graphics_device.h"
#include "platform/fs/memory_settings_store.h"
#include "platform/store/headless_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace registry_settings_test {

namespace {

constexpr const char16_t* kGraphic = u"Software\\Brightmoor\\IRONVALE SAGA\\Graphic Setting";
constexpr const char16_t* kSound = u"Software\\Brightmoor\\IRONVALE SAGA\\Sound Setting";
constexpr const char16_t* kKey = u"Software\\Brightmoor\\IRONVALE SAGA\\Key Setting";

using Field = uint32_t SRegistrySettings::*;
using Values = std::vector<std::pair<const char16_t*, uint32_t>>;

class RegistrySettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetRegistrySettings() = SRegistrySettings{};
        g_languageCode = 0;
        g_frameRate.Set(1);
        FreshRegistry();
    }
    void TearDown() override {
        BindRegistrySettings(nullptr, nullptr);
        jxgl::SetGraphicsDevice(nullptr);
    }

    void Put(const Values& values, const char16_t* key = kGraphic) {
        for (const auto& [name, value] : values) ASSERT_TRUE(reg->WriteDword(key, name, value));
    }
    std::optional<uint32_t> Get(const char16_t* name, const char16_t* key = kGraphic) {
        return reg->ReadDword(key, name);
    }

    // A new, empty settings store bound in place of the last one.
    void FreshRegistry() {
        reg = std::make_unique<platform::MemorySettingsStore>();
        BindRegistrySettings(reg.get(), &store);
    }

    std::unique_ptr<platform::MemorySettingsStore> reg;
    platform::HeadlessStore store;
};

std::string Utf8(const char16_t* name) { return std::string(name, name + std::char_traits<char16_t>::length(name)); }

TEST_F(RegistrySettingsTest, AFreshUserGetsDefaultsAndTheMissingValuesWrittenBack) {
    store.SetLanguage("german");
    const SRegistrySettings& s = LoadRegistrySettings();
    EXPECT_EQ(&s, &GetRegistrySettings());

    EXPECT_EQ(Get(u"WindowMode"), 2u);
    EXPECT_EQ(Get(u"Vsync"), 1u);
    EXPECT_EQ(Get(u"MovieMode"), 0u);
    EXPECT_EQ(Get(u"Language"), 0u);
    EXPECT_EQ(Get(u"SoundCh", kSound), 1u);
    EXPECT_EQ(reg->ValueCount(kGraphic), 4u);  // not Resolution, Setting nor any custom value
    EXPECT_FALSE(reg->OpenKey(kKey));

    EXPECT_EQ(s.Resolution, 7u);
    EXPECT_EQ(s.WindowMode, 2u);
    EXPECT_EQ(s.Setting, 2u);
    EXPECT_EQ(s.PARTICLE, 1u);  // a value only preset 2 sets among the defaults
    EXPECT_EQ(s.Terrain, 1u);
    EXPECT_EQ(s.Vsync, 1u);
    EXPECT_EQ(s.SoundCh, 1u);
    EXPECT_EQ(s.DecideBt, 0u);
    EXPECT_EQ(g_languageCode, 4u);
    EXPECT_EQ(g_frameRate.rate[0], 60u);
}

struct LoadCase {
    const char* what;
    Values registryBefore;
    const char* storeLanguage;
    std::vector<std::pair<Field, uint32_t>> expectFields;
    uint32_t expectRate;
    uint32_t expectLanguage;
    Values expectRegistryAfter;
    std::vector<const char16_t*> expectStillMissing;
};

TEST_F(RegistrySettingsTest, LoadCorrectsValuesAndPicksFrameRateAndLanguage) {
    using S = SRegistrySettings;
    const LoadCase cases[] = {
        {"custom preset keeps an invalid Shadow in the registry until saved",
         {{u"Setting", 4}, {u"Shadow", 9}, {u"Character", 3}}, "english",
         {{&S::Setting, 4}, {&S::Shadow, 2}, {&S::Character, 3}}, 60, 1, {{u"Shadow", 9}}, {}},
        {"a Setting of 7 applies preset 2 and reads no custom value",
         {{u"Setting", 7}, {u"Shadow", 4}, {u"Texture", 0}}, "english",
         {{&S::Setting, 2}, {&S::Shadow, 2}, {&S::Texture, 1}}, 60, 1, {{u"Setting", 7}}, {u"DOF", u"Grass"}},
        {"preset 2 overrides a Vsync of 3", {{u"Vsync", 3}, {u"Setting", 2}}, "english",
         {{&S::Vsync, 1}}, 60, 1, {{u"Vsync", 3}}, {}},
        {"a custom preset keeps a Vsync of 3", {{u"Vsync", 3}, {u"Setting", 4}}, "english",
         {{&S::Vsync, 3}}, 20, 1, {}, {}},
        {"preset 0 keeps the registry's Vsync", {{u"Vsync", 2}, {u"Setting", 0}}, "english",
         {{&S::Setting, 0}, {&S::Vsync, 2}}, 30, 1, {}, {}},
        {"preset 3 runs at 30", {{u"Vsync", 0}, {u"Setting", 3}}, "english",
         {{&S::Vsync, 2}, {&S::Terrain, 3}}, 30, 1, {}, {}},
        {"an out-of-range Vsync counts as 1 and stays", {{u"Vsync", 4}, {u"Setting", 4}}, "english",
         {{&S::Vsync, 1}}, 60, 1, {{u"Vsync", 4}}, {}},
        {"Language 12 is written back as 0; the store's language is used", {{u"Language", 12}}, "french",
         {}, 60, 2, {{u"Language", 0}}, {}},
        {"Language 12 with an unknown store language gives 0", {{u"Language", 12}}, "brazilian",
         {}, 60, 0, {{u"Language", 0}}, {}},
        {"an unknown store language keeps the registry's code", {{u"Language", 5}}, "brazilian",
         {}, 60, 5, {{u"Language", 5}}, {}},
        {"store names match exactly", {{u"Language", 3}}, "English", {}, 60, 3, {}, {}},
        {"a Resolution of 11 loads as 7 and is not written", {{u"Resolution", 11}}, "english",
         {{&S::Resolution, 7}}, 60, 1, {{u"Resolution", 11}}, {}},
        {"window mode and movie mode out of range take their defaults",
         {{u"WindowMode", 3}, {u"MovieMode", 2}, {u"Resolution", 10}}, "english",
         {{&S::WindowMode, 2}, {&S::MovieMode, 0}, {&S::Resolution, 10}}, 60, 1,
         {{u"WindowMode", 3}, {u"MovieMode", 2}}, {}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        FreshRegistry();
        Put(c.registryBefore);
        store.SetLanguage(c.storeLanguage);
        const SRegistrySettings& s = LoadRegistrySettings();
        for (const auto& [field, value] : c.expectFields) EXPECT_EQ(s.*field, value);
        EXPECT_EQ(g_frameRate.rate[0], c.expectRate);
        EXPECT_EQ(g_frameRate.divisor[1], 60 / c.expectRate);
        EXPECT_EQ(g_languageCode, c.expectLanguage);
        for (const auto& [name, value] : c.expectRegistryAfter) EXPECT_EQ(Get(name), value) << Utf8(name);
        for (const char16_t* name : c.expectStillMissing) EXPECT_EQ(Get(name), std::nullopt) << Utf8(name);
    }
}

TEST_F(RegistrySettingsTest, CustomValuesTakeTheirFallbacksAndOnlySomeMissingOnesAreWrittenBack) {
    using S = SRegistrySettings;
    struct Custom {
        const char16_t* name;
        Field field;
        uint32_t fallback;
        bool writtenBack;
        uint32_t invalid;
    };
    const Custom customs[] = {
        {u"Character", &S::Character, 2, false, 4}, {u"Fog", &S::Fog, 0, false, 2},
        {u"LOD", &S::LOD, 2, false, 4},             {u"Texture", &S::Texture, 1, false, 3},
        {u"Shadow", &S::Shadow, 2, false, 5},       {u"DOF", &S::DOF, 0, true, 2},
        {u"FXAA", &S::FXAA, 0, true, 2},            {u"PARTICLE", &S::PARTICLE, 0, true, 3},
        {u"OUTLINE", &S::OUTLINE, 1, true, 4},      {u"Decal", &S::Decal, 0, true, 2},
        {u"SSAO", &S::SSAO, 0, false, 2},           {u"Bloom", &S::Bloom, 0, false, 2},
        {u"Terrain", &S::Terrain, 1, false, 4},     {u"Grass", &S::Grass, 1, true, 3},
    };
    // Start from a record whose every custom value differs from its fallback.
    Put({{u"Setting", 4}});
    for (const Custom& c : customs) GetRegistrySettings().*c.field = c.fallback + 7;
    const SRegistrySettings& missing = LoadRegistrySettings();
    for (const Custom& c : customs) {
        EXPECT_EQ(missing.*c.field, c.fallback) << Utf8(c.name);
        EXPECT_EQ(Get(c.name), c.writtenBack ? std::optional<uint32_t>(c.fallback) : std::nullopt) << Utf8(c.name);
    }

    for (const Custom& c : customs) Put({{c.name, c.invalid}});
    const SRegistrySettings& invalid = LoadRegistrySettings();
    for (const Custom& c : customs) {
        EXPECT_EQ(invalid.*c.field, c.fallback) << Utf8(c.name);
        EXPECT_EQ(Get(c.name), c.invalid) << Utf8(c.name);  // corrected in memory only
    }

    for (const Custom& c : customs) Put({{c.name, c.invalid - 1}});
    const SRegistrySettings& valid = LoadRegistrySettings();
    for (const Custom& c : customs) EXPECT_EQ(valid.*c.field, c.invalid - 1) << Utf8(c.name);
}

TEST_F(RegistrySettingsTest, DecideBtIsNeverReadAndSoundChComesFromItsOwnKey) {
    Put({{u"DecideBt", 1}}, kKey);
    Put({{u"SoundCh", 0}}, kSound);
    Put({{u"SoundCh", 1}});  // the graphics key's value is not the one
    GetRegistrySettings().DecideBt = 1;
    const SRegistrySettings& s = LoadRegistrySettings();
    EXPECT_EQ(s.DecideBt, 0u);
    EXPECT_EQ(s.SoundCh, 0u);
}

TEST_F(RegistrySettingsTest, SaveWritesWithinItsLimitsAndSkipsOrReplacesTheRest) {
    using S = SRegistrySettings;
    struct Limit {
        const char16_t* name;
        const char16_t* key;
        Field field;  // null: the language code
        uint32_t highestWritten;
        std::optional<uint32_t> writtenAbove;  // empty: not written at all
    };
    const Limit limits[] = {
        {u"Resolution", kGraphic, &S::Resolution, 10, std::nullopt},
        {u"Setting", kGraphic, &S::Setting, 5, std::nullopt},
        {u"Character", kGraphic, &S::Character, 4, std::nullopt},
        {u"LOD", kGraphic, &S::LOD, 4, std::nullopt},
        {u"Texture", kGraphic, &S::Texture, 3, std::nullopt},
        {u"Shadow", kGraphic, &S::Shadow, 5, std::nullopt},
        {u"MovieMode", kGraphic, &S::MovieMode, 1, 0},
        {u"WindowMode", kGraphic, &S::WindowMode, 2, 2},
        {u"Vsync", kGraphic, &S::Vsync, 3, 1},
        {u"DOF", kGraphic, &S::DOF, 1, 0},
        {u"FXAA", kGraphic, &S::FXAA, 1, 0},
        {u"PARTICLE", kGraphic, &S::PARTICLE, 2, 0},
        {u"OUTLINE", kGraphic, &S::OUTLINE, 3, 1},
        {u"Decal", kGraphic, &S::Decal, 1, 0},
        {u"SSAO", kGraphic, &S::SSAO, 2, std::nullopt},
        {u"Bloom", kGraphic, &S::Bloom, 2, std::nullopt},
        {u"Terrain", kGraphic, &S::Terrain, 4, std::nullopt},
        {u"Grass", kGraphic, &S::Grass, 2, 1},
        {u"Fog", kGraphic, &S::Fog, 2, std::nullopt},
        {u"Language", kGraphic, nullptr, 8, 0},
        {u"SoundCh", kSound, &S::SoundCh, 1, 1},
        {u"DecideBt", kKey, &S::DecideBt, 1, 0},
    };
    auto setAll = [&](uint32_t offset) {
        for (const Limit& l : limits) {
            const uint32_t v = l.highestWritten + offset;
            if (l.field != nullptr) {
                GetRegistrySettings().*l.field = v;
            } else {
                g_languageCode = v;
            }
        }
    };

    setAll(0);
    SaveRegistrySettings();
    for (const Limit& l : limits) EXPECT_EQ(Get(l.name, l.key), l.highestWritten) << Utf8(l.name);

    FreshRegistry();
    setAll(1);
    SaveRegistrySettings();
    for (const Limit& l : limits) EXPECT_EQ(Get(l.name, l.key), l.writtenAbove) << Utf8(l.name);
    // A saved Setting of 5 does not survive the next load.
    Put({{u"Setting", 5}});
    EXPECT_EQ(LoadRegistrySettings().Setting, 2u);
}

TEST_F(RegistrySettingsTest, WithoutStoresOrWithFailingWritesLoadingStillGivesTheDefaults) {
    reg->SetWritesFail(true);
    const SRegistrySettings& s = LoadRegistrySettings();
    EXPECT_EQ(s.WindowMode, 2u);
    EXPECT_EQ(reg->ValueCount(kGraphic), 0u);
    EXPECT_FALSE(WriteRegistryDword(u"Vsync", u"Graphic Setting", 1));

    BindRegistrySettings(nullptr, nullptr);
    g_languageCode = 7;
    GetRegistrySettings() = SRegistrySettings{};
    GetRegistrySettings().Resolution = 3;
    EXPECT_EQ(LoadRegistrySettings().Resolution, 7u);
    EXPECT_EQ(g_languageCode, 0u);
    SaveRegistrySettings();
    EXPECT_FALSE(WriteRegistryDword(u"Vsync", u"Graphic Setting", 1));
}

TEST_F(RegistrySettingsTest, WriteRegistryDwordCreatesTheSubKey) {
    EXPECT_TRUE(WriteRegistryDword(u"DecideBt", u"Key Setting", 1));
    EXPECT_EQ(Get(u"DecideBt", kKey), 1u);
}

TEST_F(RegistrySettingsTest, VsyncSettingPublishesTheFrameRate) {
    jxgl::CGraphicsDevice device;
    jxgl::SetGraphicsDevice(&device);
    const std::pair<uint32_t, uint32_t> divisors[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}};
    for (const auto& [value, divisor] : divisors) {
        ApplyVsyncSetting(value);
        EXPECT_EQ(GetRegistrySettings().Vsync, value);
        EXPECT_EQ(g_frameRate.divisor[0], divisor);
        EXPECT_EQ(g_frameRate.rate[1], 60 / divisor);
        EXPECT_FLOAT_EQ(g_frameRate.rateF[0], 60.0f / static_cast<float>(divisor));
        EXPECT_EQ(device.Vsync(), value != 0 ? 1 : 0);
    }
    ApplyVsyncSetting(4);
    EXPECT_EQ(GetRegistrySettings().Vsync, 3u);
    EXPECT_EQ(g_frameRate.divisor[0], 3u);
    EXPECT_EQ(device.Vsync(), 1);

    // Presets switch the device too: off for preset 1, on for 2 and 3.
    const std::pair<uint32_t, int32_t> presets[] = {{1, 0}, {3, 1}, {1, 0}, {2, 1}};
    for (const auto& [preset, vsync] : presets) {
        ApplyGraphicsPreset(preset);
        EXPECT_EQ(device.Vsync(), vsync) << preset;
    }
}

TEST_F(RegistrySettingsTest, PresetsSetTheirTableOrOnlyTheSettingItself) {
    using S = SRegistrySettings;
    const Field fields[] = {&S::Character, &S::LOD,     &S::Texture, &S::Shadow, &S::DOF,
                            &S::FXAA,      &S::PARTICLE, &S::OUTLINE, &S::Decal,  &S::Grass,
                            &S::Vsync,     &S::SSAO,    &S::Bloom,   &S::Terrain, &S::Fog};
    const uint32_t presets[3][15] = {
        {1, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
        {2, 2, 1, 2, 0, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0},
        {3, 3, 2, 3, 1, 1, 2, 2, 1, 1, 2, 1, 1, 3, 0},
    };
    const uint32_t rates[3] = {60, 60, 30};
    for (uint32_t preset = 1; preset <= 3; ++preset) {
        GetRegistrySettings() = SRegistrySettings{};
        ApplyGraphicsPreset(preset);
        EXPECT_EQ(GetRegistrySettings().Setting, preset);
        for (size_t i = 0; i < 15; ++i) EXPECT_EQ(GetRegistrySettings().*fields[i], presets[preset - 1][i]);
        EXPECT_EQ(g_frameRate.rate[0], rates[preset - 1]);
    }

    const std::pair<uint32_t, uint32_t> others[] = {{0, 0}, {4, 4}};
    for (const auto& [preset, setting] : others) {
        SRegistrySettings custom;
        for (Field f : fields) custom.*f = 9;
        GetRegistrySettings() = custom;
        g_frameRate.Set(3);
        ApplyGraphicsPreset(preset);
        EXPECT_EQ(GetRegistrySettings().Setting, setting);
        for (Field f : fields) EXPECT_EQ(GetRegistrySettings().*f, 9u);
        EXPECT_EQ(g_frameRate.divisor[0], 3u);
    }

    for (uint32_t preset : {5u, 0xFFFFFFFFu}) {
        GetRegistrySettings() = SRegistrySettings{};
        ApplyGraphicsPreset(preset);
        EXPECT_EQ(GetRegistrySettings().Setting, 2u);
        EXPECT_EQ(GetRegistrySettings().PARTICLE, 1u);
    }
}

} // namespace

}  // namespace registry_settings_test
