#pragma once
// The graphics device's command stream: what the engine records during a frame and the
// device's dispatcher replays later.
//
// A command is one 32-bit word, the command number in the low 16 bits and small arguments
// in the high 16 bits, followed by its data as 32-bit words; a 64-bit value takes two
// words, low half first.
//
//   jxgl::CGraphicsCommandStream& s = device.CommandStream();
//   s.Write32(jxgl::MakeCommandWord(jxgl::kGfxCmdBindResource, group | slot << 8));
//   s.Write64(handle);
//   s.Write64(value);

#include "engine/gfx/device/graphics_command.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace jxgl {

/// Command numbers the device knows (low 16 bits of a command word).
enum EGraphicsCommand : uint16_t {
    /// Clear render targets: targets mask (low six bits) in the arguments; then the ARGB colour.
    kGfxCmdClearTargets = 0,
    /// Clear values of depth and stencil: then the depth (f32 bits) and the stencil value.
    kGfxCmdClearDepthStencil = 4,
    /// Bind to a resource group and slot: group in bits 16..23, slot in bits 24..31; then a
    /// 64-bit handle (-1 binds nothing) and a 64-bit value (20 bytes in all).
    kGfxCmdBindResource = 30,
    /// Set texture slot n (bits 16..20): then a 32-bit value and a 64-bit resource.
    kGfxCmdSetTexture = 40,
    /// Set the first state handle: then its 64-bit value (0 is none).
    kGfxCmdSetState41 = 41,
    /// Set the second state handle: then its 64-bit value (0 is none).
    kGfxCmdSetState42 = 42,
};


/// Recording buffer of one frame's commands.
class CGraphicsCommandStream {
public:
    /// Appends one 32-bit word.
    void Write32(uint32_t word) { m_words.push_back(word); }
    /// Appends a 64-bit value as two words, low half first.
    void Write64(uint64_t value) {
        m_words.push_back(static_cast<uint32_t>(value));
        m_words.push_back(static_cast<uint32_t>(value >> 32));
    }
    /// The words recorded so far.
    const std::vector<uint32_t>& Words() const { return m_words; }
    /// Number of words recorded so far.
    size_t Size() const { return m_words.size(); }
    /// Hands the recorded words over and starts an empty recording.
    std::vector<uint32_t> Take() {
        std::vector<uint32_t> out;
        out.swap(m_words);
        return out;
    }

private:
    std::vector<uint32_t> m_words;
};

} // namespace jxgl
