// The debug text console: one recorded screen quad per drawn character.

#include "engine/gfx/device/lifetime/debug_text_console.h"

#include "engine/core/services/resource_base.h"
#include "engine/gfx/graphics_device.h"
#include "platform/os/sync/critical_section.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace jxgl {

void CDebugTextConsole::BindGlyphTexture() {
    if (textureTable == nullptr || device == nullptr) return;
    const bool inside = textureIndex >= 0 && static_cast<size_t>(textureIndex) < textureTable->size();
    device->RecordBindTextureCommand(4, 0, inside ? (*textureTable)[static_cast<size_t>(textureIndex)] : nullptr);
}

void CDebugTextConsole::PutChar(char ch) {
    if (ch == '\n') {
        ++line;
        column = 0;
        text.emplace_back();
        return;
    }
    if (column >= columnsPerLine) {
        ++line;
        column = 0;
        text.emplace_back();
    }
    const int8_t c = static_cast<int8_t>(ch);
    if (c >= firstChar && c <= lastChar) {
        const int32_t left = baseX + column * cellWidth;
        const int32_t top = baseY + line * lineHeight;
        const float u = static_cast<float>(c & 15) * glyphWidth;
        const float v = static_cast<float>(c >> 4) * glyphHeight;
        const int32_t rect[4] = {left, top, left + cellWidth, top + lineHeight};
        const float uv[4] = {u, v, u + glyphWidth, v + glyphHeight};
        const uint32_t colour = c >= 32 && c <= 126 ? printableColor : otherColor;
        if (device != nullptr) device->DrawScreenQuadInt(rect, uv, colour, device->ViewportMinDepth(0));
        text.back().push_back(ch);
    } else {
        text.back().push_back(' ');
    }
    ++column;
}

void CDebugTextConsole::Print(const char* s) {
    BindGlyphTexture();
    for (; s != nullptr && *s != '\0'; ++s) PutChar(*s);
}

void CDebugTextConsole::Printf(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    Print(buffer);
}

void CDebugTextConsole::PrintLine(const char* s) {
    Print(s);
    ++line;
    column = 0;
    text.emplace_back();
}

void CallOverlayHook(SOverlayHook* hook, CDebugTextConsole* console) {
    if (hook == nullptr || hook->callback == nullptr) return;
    std::lock_guard<platform::os::CriticalSection> global(COsObject::CountLock());
    hook->callback(hook, console, hook->user[0], hook->user[1], hook->user[2]);
}

} // namespace jxgl
