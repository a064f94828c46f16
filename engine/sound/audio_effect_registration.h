#pragma once
// The registration records of the sound library's ten audio effects, in the layout the
// audio engine's effect interface expects of an effect: class id, friendly name and a second
// text of 256 UTF-16 characters each, version, flags and buffer counts. The records are
// filled once before the program runs.
//
//   const jxgl::SAudioEffectRegistration& silencer = jxgl::AudioEffectRegistrations()[0];

#include <cstdint>

namespace jxgl {

/// A 128-bit class id in its usual field layout.
struct SAudioEffectClassId {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};
};

/// One effect's registration record.
struct SAudioEffectRegistration {
    SAudioEffectClassId classId;
    char16_t friendlyName[256] = {};
    char16_t copyrightInfo[256] = {};
    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
    std::uint32_t flags = 0;               ///< 0x3F: formats and buffer counts must match, in place
    std::uint32_t minInputBufferCount = 0;
    std::uint32_t maxInputBufferCount = 0;
    std::uint32_t minOutputBufferCount = 0;
    std::uint32_t maxOutputBufferCount = 0;
};

/// Number of the sound library's effects.
inline constexpr std::uint32_t kAudioEffectCount = 10;
/// Flags every effect registers with.
inline constexpr std::uint32_t kAudioEffectFlags = 0x3F;

/// The ten records, in registration order ("Jxsl2SilencerAPO" first).
const SAudioEffectRegistration* AudioEffectRegistrations();

} // namespace jxgl
