// Sizes of the formats and the release of interface objects.

#include "platform/gpu/gpu_device.h"
#include "platform/gpu/gpu_types.h"

namespace platform::gpu {

uint32_t GpuObject::Release() {
    const uint32_t count = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0) delete this;
    return count;
}

uint32_t FormatBitsPerElement(uint32_t format) {
    if (format >= 1 && format <= 4) return 128;
    if (format >= 5 && format <= 8) return 96;
    if (format >= 9 && format <= 22) return 64;
    if (format >= 23 && format <= 47) return 32;
    if (format >= 48 && format <= 59) return 16;
    if (format >= 60 && format <= 65) return 8;
    if (format >= 70 && format <= 72) return 64;   // BC1: 8 bytes per block
    if (format >= 73 && format <= 78) return 128;  // BC2, BC3
    if (format >= 79 && format <= 81) return 64;   // BC4
    if (format >= 82 && format <= 84) return 128;  // BC5
    if (format == 85 || format == 86 || format == 115) return 16;
    if (format >= 87 && format <= 93) return 32;
    if (format >= 94 && format <= 99) return 128;  // BC6H, BC7
    return 0;
}

bool IsBlockCompressed(uint32_t format) { return (format >= 70 && format <= 84) || (format >= 94 && format <= 99); }

bool IsDepthFormat(uint32_t format) {
    return format == kFormatD32FloatS8X24Uint || format == kFormatD32Float || format == kFormatD24UnormS8Uint ||
           format == kFormatD16Unorm;
}

uint32_t FormatRowPitch(uint32_t format, uint32_t width) {
    const uint32_t bits = FormatBitsPerElement(format);
    if (IsBlockCompressed(format)) return ((width + 3) / 4) * (bits / 8);
    return static_cast<uint32_t>((static_cast<uint64_t>(width) * bits + 7) / 8);
}

uint32_t FormatRowCount(uint32_t format, uint32_t height) {
    return IsBlockCompressed(format) ? (height + 3) / 4 : height;
}

} // namespace platform::gpu
