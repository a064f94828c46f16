// Recording side of the screen-pass settings (coordinate scale, colour scale) and of the
// whole-resource copies. Each setter compares with the device's mirror and records only a
// change; the copies always record.

#include "engine/gfx/graphics_device.h"

#include "engine/gfx/device/command/graphics_command.h"
#include "engine/gfx/resource/base/gpu_resource.h"

#include <bit>
#include <cstring>

namespace jxgl {

bool CGraphicsDevice::RecordCoordinateScale(float x, float y) {
    if (m_coordinateScale[0] == x && m_coordinateScale[1] == y) return false;
    m_coordinateScale[0] = x;
    m_coordinateScale[1] = y;
    const uint32_t words[3] = {MakeCommandWord(E_GraphicsCommand::SetCoordinateScale, 0), std::bit_cast<uint32_t>(x),
                               std::bit_cast<uint32_t>(y)};
    Write(words, 3);
    return true;
}

bool CGraphicsDevice::RecordColorScale(const float scale[4]) {
    if (std::memcmp(m_colorScale, scale, sizeof m_colorScale) == 0) return false;
    std::memcpy(m_colorScale, scale, sizeof m_colorScale);
    uint32_t words[5] = {MakeCommandWord(E_GraphicsCommand::SetColorScale, 0)};
    for (int k = 0; k < 4; ++k) words[1 + k] = std::bit_cast<uint32_t>(scale[k]);
    Write(words, 5);
    return true;
}

bool CGraphicsDevice::RecordCopyBuffer(CGpuBuffer* destination, CGpuBuffer* source) {
    if (destination == nullptr || source == nullptr) return false;
    uint32_t words[5] = {MakeCommandWord(E_GraphicsCommand::CopyBuffer, 0)};
    PutPointer(words + 1, destination);
    PutPointer(words + 3, source);
    Write(words, 5);
    return true;
}

bool CGraphicsDevice::RecordCopyTexture(const STextureSlot* destination, const STextureSlot* source) {
    if (destination == nullptr || source == nullptr) return false;
    uint32_t words[5] = {MakeCommandWord(E_GraphicsCommand::CopyTexture, 0)};
    PutPointer(words + 1, destination);
    PutPointer(words + 3, source);
    Write(words, 5);
    return true;
}

} // namespace jxgl
