// The audio-effect registration records: names and class ids in registration order, the
// fixed version, flags and buffer counts, and text fields zero to their full length.

#include "engine/sound/audio_effect_registration.h"

#include <gtest/gtest.h>

#include <string>

namespace audio_effect_registration_test {

std::string Ascii(const char16_t* text) {
    std::string out;
    for (size_t i = 0; i < 256 && text[i] != 0; ++i) out += static_cast<char>(text[i]);
    return out;
}

TEST(AudioEffectRegistration, RecordsInRegistrationOrder) {
    const jxgl::SAudioEffectRegistration* records = jxgl::AudioEffectRegistrations();
    EXPECT_EQ(Ascii(records[0].friendlyName), "Jxsl2SilencerAPO");
    EXPECT_EQ(Ascii(records[9].friendlyName), "Jxsl2VolumeFaderAPO");
    EXPECT_EQ(records[0].classId.data1, 0x8B2E24B1u);
    EXPECT_EQ(records[0].classId.data2, 0x0CE8u);
    EXPECT_EQ(records[0].classId.data3, 0x48B9u);
    const uint8_t data4[8] = {0xBE, 0xB5, 0xFA, 0x2A, 0xBA, 0x10, 0xBB, 0x08};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(records[0].classId.data4[i], data4[i]) << i;
    EXPECT_EQ(records[9].classId.data1, 0xE186455Fu);
    for (uint32_t r = 0; r < jxgl::kAudioEffectCount; ++r) {
        const jxgl::SAudioEffectRegistration& e = records[r];
        EXPECT_EQ(e.majorVersion, 1u);
        EXPECT_EQ(e.minorVersion, 0u);
        EXPECT_EQ(e.flags, 0x3Fu);
        EXPECT_EQ(e.minInputBufferCount + e.maxInputBufferCount + e.minOutputBufferCount + e.maxOutputBufferCount, 4u);
        for (const char16_t* field : {e.friendlyName, e.copyrightInfo}) {
            size_t end = 0;
            while (end < 256 && field[end] != 0) ++end;
            ASSERT_LT(end, 256u);
            for (size_t i = end; i < 256; ++i) EXPECT_EQ(field[i], 0) << r << " " << i;
        }
    }
}

} // namespace audio_effect_registration_test
