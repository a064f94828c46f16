// The audio-effect registration records (see audio_effect_registration.h).

#include "engine/sound/audio_effect_registration.h"

#include <cstdlib>
#include <string>

namespace jxgl {

namespace audio_effect_registration {

struct SEffect {
    const char* name;
    const char* classId;  ///< "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX"
};

constexpr SEffect kEffects[kAudioEffectCount] = {
    {"Jxsl2SilencerAPO", "8B2E24B1-0CE8-48B9-BEB5-FA2ABA10BB08"},
    {"Jxsl2ParametricEqualizerAPO", "DC38E053-81FA-4467-A5AC-C4B36448187B"},
    {"Jxsl2LevelMeterAPO", "5A5C4CEA-78DF-4CDD-AE2E-9DE3264409AC"},
    {"Jxsl2SidechainBufferAPO", "ED6770B5-A276-4300-9963-52A547E78485"},
    {"Jxsl2MSFilterCompressorAPO", "A51DFA8C-3ACB-4A1C-A373-9826682730DA"},
    {"Jxsl2LevelDetectorAPO", "E23FAE35-AB34-4980-92C9-D9C33B1E8929"},
    {"Jxsl2CaptureAPO", "127D291B-04B0-42A9-90C6-663E5028CB06"},
    {"Jxsl2UserFxAPO", "75A9B818-D294-498D-B349-CB33C9BB3E0C"},
    {"Jxsl2BiquadFilterAPO", "386AEFC7-BAB4-474B-98E0-1C03AF024FC9"},
    {"Jxsl2VolumeFaderAPO", "E186455F-FDA9-41E7-82F7-E639FA903792"},
};

/// The second text of every record.
constexpr const char* kCopyright = "Ironvale sound library";

std::uint32_t Hex(const char* text, int digits) {
    const std::string part(text, static_cast<size_t>(digits));
    return static_cast<std::uint32_t>(std::strtoul(part.c_str(), nullptr, 16));
}

SAudioEffectClassId ParseClassId(const char* text) {
    SAudioEffectClassId id;
    id.data1 = Hex(text, 8);
    id.data2 = static_cast<std::uint16_t>(Hex(text + 9, 4));
    id.data3 = static_cast<std::uint16_t>(Hex(text + 14, 4));
    const int offsets[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i) id.data4[i] = static_cast<std::uint8_t>(Hex(text + offsets[i], 2));
    return id;
}

/// ASCII into a 256-character field; the rest of the field stays zero.
void CopyText(char16_t (&field)[256], const char* text) {
    for (size_t i = 0; i < 255 && text[i] != '\0'; ++i) field[i] = static_cast<char16_t>(text[i]);
}

struct Records {
    Records() {
        for (std::uint32_t i = 0; i < kAudioEffectCount; ++i) {
            SAudioEffectRegistration& r = entries[i];
            r.classId = ParseClassId(kEffects[i].classId);
            CopyText(r.friendlyName, kEffects[i].name);
            CopyText(r.copyrightInfo, kCopyright);
            r.majorVersion = 1;
            r.minorVersion = 0;
            r.flags = kAudioEffectFlags;
            r.minInputBufferCount = r.maxInputBufferCount = 1;
            r.minOutputBufferCount = r.maxOutputBufferCount = 1;
        }
    }
    SAudioEffectRegistration entries[kAudioEffectCount];
};

// Built before the program runs, as the effects expect their records to be.
const Records g_records;

} // namespace audio_effect_registration

const SAudioEffectRegistration* AudioEffectRegistrations() { return audio_effect_registration::g_records.entries; }

} // namespace jxgl
