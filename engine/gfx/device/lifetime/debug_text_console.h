#pragma once
// CDebugTextConsole: a fixed-pitch text printer that records one screen quad per character
// from a 16 x 16 glyph texture, through the graphics device's recorders. The device's
// platform overlay prints with it; debug displays print formatted text.
//
//   CDebugTextConsole console(device);
//   console.SetColor(0xAFFFFFFF).Printf("FPS %2.2f\n", fps);

#include <cstdint>
#include <string>
#include <vector>

namespace jxgl {

class CGraphicsDevice;
struct STextureSlot;

class CDebugTextConsole {
public:
    explicit CDebugTextConsole(CGraphicsDevice* device) : device(device) {}

    /// Draws one character (newline moves to the next line; wraps at columnsPerLine).
    void PutChar(char c);
    /// Binds the glyph texture, then PutChar for each byte.
    void Print(const char* text);
    /// Formats into a 1024-byte buffer (longer output is cut), binds the glyph texture and prints.
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    /// Print, then the next line.
    void PrintLine(const char* text);
    /// Back to line 0, column 0.
    CDebugTextConsole& Home() {
        line = column = 0;
        text.assign(1, std::string());
        return *this;
    }
    /// Colour of printable characters (32..126).
    CDebugTextConsole& SetColor(uint32_t colour) {
        printableColor = colour;
        return *this;
    }

    int32_t line = 0;
    int32_t column = 0;
    int32_t columnsPerLine = 80;
    int32_t baseX = 8;
    int32_t baseY = 8;
    int32_t cellWidth = 8;
    int32_t lineHeight = 12;
    float glyphWidth = 1.0f / 16.0f;
    float glyphHeight = 1.0f / 16.0f;
    uint32_t printableColor = 0xFFFFFFFFu;
    uint32_t otherColor = 0xFFFFFFFFu;
    const std::vector<const STextureSlot*>* textureTable = nullptr;
    int32_t textureIndex = 0;
    CGraphicsDevice* device;
    int8_t firstChar = 32;
    int8_t lastChar = 126;
    /// Everything printed since the last Home, one string per line (for tests and logs).
    std::vector<std::string> text{std::string()};

private:
    void BindGlyphTexture();
};

/// The overlay's extension point: a callback with three user values.
struct SOverlayHook {
    void (*callback)(SOverlayHook* hook, CDebugTextConsole* console, uint64_t a, uint64_t b, uint64_t c) = nullptr;
    uint64_t user[3] = {};
};

/// Calls the hook's callback with the console under the engine's global lock.
void CallOverlayHook(SOverlayHook* hook, CDebugTextConsole* console);

} // namespace jxgl
