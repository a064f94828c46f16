// Command lengths: one table of fixed sizes plus the few commands whose length follows
// from a count inside them.

#include "engine/gfx/device/command/graphics_command.h"

namespace jxgl {

namespace graphics_command_detail {

// Fixed length in words of each opcode; 0 marks the variable ones handled below.
constexpr uint8_t kFixedWords[kGraphicsCommandCount] = {
    3, 2, 0, 2, 3, 0, 1, 1, 1, 1,        // 0..9
    2, 1, 1, 3, 3, 3, 3, 3, 3, 1,        // 10..19
    0, 1, 1, 1, 1, 1, 2, 2, 1, 1,        // 20..29
    5, 3, 3, 3, 1, 3, 2, 5, 1, 2,        // 30..39
    4, 3, 3, 4, 0, 3, 3, 2, 4, 5,        // 40..49
    4, 1, 0, 1, 1, 4, 0, 0, 0, 0,        // 50..59
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1,        // 60..69
    3, 3, 5, 11, 19, 22, 15, 17, 7, 11,  // 70..79
    5, 1, 0, 1, 2, 1, 5, 0, 1, 1,        // 80..89
    1, 2, 2, 2, 2, 2, 3, 3, 3, 1,        // 90..99
    5, 3, 4, 3, 11, 5,                   // 100..105
};

} // namespace graphics_command_detail

uint32_t CommandWordCount(const uint32_t* words, size_t available) {
    if (available == 0) return 0;
    const uint32_t w0 = words[0];
    const uint32_t op = CommandOpcode(w0);
    if (op >= kGraphicsCommandCount) return 0;
    const uint32_t high = w0 >> 16;
    uint64_t count = graphics_command_detail::kFixedWords[op];
    if (count == 0) {
        switch (op) {
        case PushTargets: {
            if (available < 2) return 0;
            const uint32_t targets = words[1] & 0xFF;
            const bool whole = ((words[1] >> 8) & 0xFF) != 0;
            count = 6 + 2ull * targets + (whole ? 0 : 8);
            break;
        }
        case SetViewports: count = 1 + 6ull * high; break;
        case SetScissorRects: count = 1 + 4ull * high; break;
        case SetConstantBuffer:
            // The inline size lives in the buffer; the recorder stores it in the high bits
            // of the third word's neighbour: bits 29..31 are free, so the inline word count
            // follows the three fixed words as a fourth word.
            if ((w0 & (1u << 28)) == 0) {
                count = 3;
            } else {
                if (available < 4) return 0;
                count = 4ull + words[3];
            }
            break;
        case DrawInlineVertices: {
            if (available < 2) return 0;
            const uint64_t stride = (w0 >> 24) & 0xFF;
            count = 2 + (static_cast<uint64_t>(words[1]) * stride + 3) / 4;
            break;
        }
        case BeginPerfEvent: count = 2ull + high; break;
        case Skip: count = 1ull + high; break;
        default:
            if (op >= WriteConstantsVS && op <= WriteConstantsCS) {
                count = 2ull + high;
            } else if (op >= WriteConstantArrayVS && op <= WriteConstantArrayCS) {
                if (available < 3) return 0;
                const uint64_t elementBytes = high;
                const uint64_t elements = words[2] >> 16;
                count = 3 + (elementBytes * elements + 3) / 4;
            }
            break;
        }
    }
    if (count == 0 || count > available) return 0;
    return static_cast<uint32_t>(count);
}

} // namespace jxgl
