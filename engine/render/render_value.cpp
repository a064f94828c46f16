// Render value sizes and the order the resource cache keeps its entries in.

#include "engine/render/render_value.h"

#include <cstring>

namespace quon {

namespace {

constexpr std::uint8_t kElementSizes[kRenderValueKindCount] = {
    0,  4,  8, 12, 16, 4, 4, 64, 1, 1,   // 0..9
    8,  8,  8,  8,  8, 24, 8, 8, 80, 204,  // 10..19
    16, 8, 64, 8, 8, 4, 8, 8, 16,         // 20..28
};

} // namespace

std::uint32_t RenderValueElementSize(std::uint32_t kind) {
    return kind < kRenderValueKindCount ? kElementSizes[kind] : 0;
}

std::uint64_t RenderValueByteSize(const RenderValue& value) {
    return static_cast<std::uint64_t>(value.Count()) * RenderValueElementSize(value.Kind());
}

int CompareRenderValues(const RenderValue& a, const RenderValue& b) {
    const std::uint32_t wa = a.Identity();
    const std::uint32_t wb = b.Identity();
    if (wa != wb) return wa < wb ? -1 : 1;
    const std::uint64_t size = RenderValueByteSize(a);
    if (size == 0 || a.data == b.data) return 0;
    return std::memcmp(a.data, b.data, size);
}

} // namespace quon
