// The UI's text services (ui_text.h).

#include "game/ui/layout/ui_text.h"

#include "engine/file/game/game_services.h"
#include "engine/scl/font/text_measure.h"
#include "engine/scl/model/pane_kinds/kind_pane.h"
#include "game/data/progress/player_progress.h"
#include "game/data/table/excel_data_manager.h"
#include "game/data/table/excel_row.h"
#include "game/memory/app_memory_allocator.h"
#include "game/shared/game_text.h"
#include "game/ui/layout/layout_registry.h"
#include "game/ui/layout/ui_lock.h"
#include "platform/base/log.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace ui_text {

constexpr uint32_t kPoolBuffers = 8, kPoolBufferSize = 1024, kStackCapacity = 32;
constexpr int32_t kLastGlyph = 234;
constexpr uint32_t kButtonIconLayout = 251, kBattleTimeWord = 19;
constexpr char16_t kColorLetters[] = u"kbroygawcfdpim";
constexpr char kBattleTimeFallback[] = "%s:%s.%s";

struct SUITextPool : public CMemoryBase<4> {
    char buffers[kPoolBuffers][kPoolBufferSize] = {};
    uint32_t next = 0;
    CUILock lock;  ///< a lock object from the engine's lock factory
};

struct SUITextStack {
    uint32_t values[kStackCapacity] = {};
    uint32_t count = 0;
    void Push(uint32_t value) {
        if (count < kStackCapacity) values[count++] = value;
    }
};

struct SUITextStacks : public CMemoryBase<4> {
    SUITextStack color;
    SUITextStack size;
};

SUITextPool* g_pool = nullptr;
SUITextStacks* g_stacks = nullptr;
SUIGlyphSources g_glyphSources;

// Glyph of each DirectInput key code (-1 none).
struct SKeyGlyphTable {
    int16_t glyphs[255];
    constexpr SKeyGlyphTable() : glyphs() {
        for (int16_t& g : glyphs) g = -1;
        constexpr int16_t pairs[][2] = {
            {1, 147},   {2, 82},    {3, 83},    {4, 84},    {5, 85},    {6, 86},    {7, 87},    {8, 88},
            {9, 89},    {10, 90},   {11, 81},   {12, 171},  {13, 169},  {14, 141},  {15, 155},  {16, 107},
            {17, 113},  {18, 95},   {19, 108},  {20, 110},  {21, 115},  {22, 111},  {23, 99},   {24, 105},
            {25, 106},  {26, 162},  {27, 163},  {28, 146},  {29, 142},  {30, 91},   {31, 109},  {32, 94},
            {33, 96},   {34, 97},   {35, 98},   {36, 100},  {37, 101},  {38, 102},  {39, 175},  {40, 157},
            {41, 159},  {42, 152},  {43, 160},  {44, 116},  {45, 114},  {46, 93},   {47, 112},  {48, 92},
            {49, 104},  {50, 103},  {51, 166},  {52, 173},  {53, 176},  {54, 153},  {55, 172},  {56, 139},
            {57, 154},  {59, 117},  {60, 118},  {61, 119},  {62, 120},  {63, 121},  {64, 122},  {65, 123},
            {66, 124},  {67, 125},  {68, 126},  {71, 136},  {72, 137},  {73, 138},  {74, 177},  {75, 133},
            {76, 134},  {77, 135},  {78, 156},  {79, 130},  {80, 131},  {81, 132},  {82, 129},  {83, 167},
            {87, 127},  {88, 128},  {145, 158}, {146, 165}, {157, 143}, {179, 167}, {181, 168}, {184, 140},
            {199, 148}, {200, 178}, {201, 151}, {203, 170}, {205, 174}, {207, 145}, {208, 161}, {209, 150},
            {210, 149}, {211, 144},
        };
        for (const auto& pair : pairs) glyphs[pair[0]] = pair[1];
    }
};
constexpr SKeyGlyphTable kKeyGlyphs;

constexpr int8_t kKeyboardActionOfGlyph[21] = {11, 13, 12, 10, -1, -1, -1, 2, 3, 0, 1, 8, 14, 9, 15, 6, 7, 4, 5, -1, -1};
constexpr int16_t kAssignGlyphs[2][16] = {
    {18, 15, 16, 17, 9, 8, 10, 7, 12, 14, 11, 13, 1, 0, 3, 2},
    {220, 217, 218, 219, 211, 210, 212, 209, 214, 216, 213, 215, 203, 202, 205, 204},
};

bool (*g_keyboardModeQuery)() = nullptr;

bool KeyboardMode() { return g_keyboardModeQuery != nullptr && g_keyboardModeQuery(); }

// Button code 50 + v of the player's button assignment (player clamped to the records).
int32_t FindAssignment(int32_t code, int32_t player) {
    CPlayerProgress* progress = PlayerProgress();
    if (progress == nullptr || progress->playerOptions.GetCount() == 0) return -1;
    const uint64_t last = progress->playerOptions.GetCount() - 1;
    const SPlayerOptionSaveData* options =
        progress->playerOptions.Get(std::min<uint64_t>(uint64_t(std::max(player, 0)), last));
    if (options == nullptr) return -1;
    for (int32_t i = 0; i < 16; ++i) {
        if (options->buttonAssign[i] + 50 == code) return i;
    }
    return -1;
}

int32_t EudcIcon(int32_t glyph) { return RowI8(ExcelRow<CEudcExcelData>(uint32_t(glyph)), 0); }

void DrawIcon(IUITextTagContext& context, int32_t icon) {
    if (icon >= 0 && uint32_t(icon) < GetLayoutRegistryEntry(kButtonIconLayout).packageTextures.count) {
        context.DrawButtonIcon(icon);
    }
}

void DrawKeyboardKeyGlyphs(IUITextTagContext& context, int32_t glyph) {
    static constexpr int32_t kActions[2][4] = {{18, 17, 19, 16}, {22, 21, 23, 20}};
    const bool second = glyph == 20;
    const int32_t* actions = kActions[glyph == 19 ? 0 : 1];
    for (uint32_t i = 0; i < 4; ++i) {
        const int32_t g = GetKeyGlyph(int32_t(GetKeyBindingByte(actions[i], second)));
        if (g < 0 || g > kLastGlyph) continue;
        const int32_t g2 = ResolveButtonGlyph(g, 0);
        const uint32_t row = g2 >= 0 && g2 <= kLastGlyph ? uint32_t(g2) : 0;
        DrawIcon(context, EudcIcon(int32_t(row)));
    }
}

void DrawButtonGlyphTag(const SUITextTag& tag, int32_t player) {
    int32_t value = -1;
    if (!tag.argument.empty() && tag.argument.size() <= 4) {
        value = 0;
        for (char16_t c : tag.argument) {
            if (c < u'0' || c > u'9') {
                value = -1;
                break;
            }
            value = value * 10 + int32_t(c - u'0');
        }
        if (value > kLastGlyph) value = -1;
    }
    const int32_t glyph = ResolveButtonGlyph(value, player);
    if (glyph < 0 || glyph > kLastGlyph) return;
    if (KeyboardMode() && (glyph == 19 || glyph == 20 || glyph == 47)) {
        DrawKeyboardKeyGlyphs(*tag.context, glyph);
        return;
    }
    DrawIcon(*tag.context, GetButtonGlyphChar(glyph, 0));
}

void Pop(SUITextStack* stack, IUITextTagContext& context, bool color) {
    if (stack != nullptr && stack->count > 0) {
        const uint32_t value = stack->values[--stack->count];
        color ? context.SetColor(value) : context.SetSize(value);
    } else {
        color ? context.ResetColor() : context.ResetSize();
    }
}

} // namespace ui_text

using namespace ui_text;

bool CreateUITextServices() {
    if (g_pool == nullptr) g_pool = new SUITextPool();
    if (g_stacks == nullptr) g_stacks = new SUITextStacks();
    return g_pool != nullptr && g_stacks != nullptr;
}

void DestroyUITextServices() {
    delete g_pool;
    g_pool = nullptr;
    delete g_stacks;
    g_stacks = nullptr;
}

const char* FormatIntoTextPool(const char* format, ...) {
    if (g_pool == nullptr) return "";
    std::lock_guard<CUILock> hold(g_pool->lock);
    char* buffer = g_pool->buffers[g_pool->next];
    g_pool->next = (g_pool->next + 1) % kPoolBuffers;
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, kPoolBufferSize, format, args);
    va_end(args);
    if (written < 0) buffer[0] = '\0';
    return buffer;
}

void SetUIKeyboardModeQuery(bool (*query)()) { ui_text::g_keyboardModeQuery = query; }

bool IsAltTextLanguageCode(int32_t languageCode) { return languageCode >= 1 && languageCode <= 8 && languageCode != 6; }

bool IsAltTextLanguage() { return IsAltTextLanguageCode(GameServices().language); }

const char* GetControlCodeText(uint32_t code) {
    static constexpr const char* kCodes[] = {"00", "01", "02", "03", "04", "05", "06", "07", "08"};
    return code < 9 ? kCodes[code] : "EF";
}

void InstallLineBreakRules(SUILineBreakRules& rules) {
    rules = SUILineBreakRules{};
    const bool alt = IsAltTextLanguage();
    auto add = [](char16_t* list, uint32_t& count, uint32_t capacity, std::u16string_view chars) {
        for (char16_t c : chars) {
            if (count < capacity) list[count++] = c;
        }
    };
    add(rules.noLineStart, rules.noLineStartCount, 32,
        u"\u3000\u2019\u300D\uFF09\u201D\u002C\u30FB\uFF5E\uFF1E\u005C\u003A\uFF0C\u0020\u002D\u002E\u0029\uFF1F\u003F");
    if (alt) add(rules.noLineStart, rules.noLineStartCount, 32, u"\uFF01\u0021\u0022");
    if (alt) add(rules.noLineEnd, rules.noLineEndCount, 16, u"\u0022\u201C\u201E");
    add(rules.noLineEnd, rules.noLineEndCount, 16, u"\u300C\u2026\u00BF\u00A1\u226A\u0028\u005B\u007B\u003C");
    add(rules.hanging, rules.hangingCount, 8, u"\u3001\u3002\u002E\uFF01\u0021");
    rules.options[1] = rules.options[2] = rules.options[5] = true;
    rules.options[3] = rules.options[4] = alt;
}

bool FormatTextArguments(char* out, uint32_t capacity, const char* format, const char* const* args, uint32_t count) {
    if (out == nullptr || capacity == 0) return false;
    out[0] = '\0';
    if (format == nullptr) return false;
    uint32_t length = 0, used = 0;
    auto append = [&](const char* text, size_t size) {
        if (length + size >= capacity) return false;
        std::memcpy(out + length, text, size);
        length += uint32_t(size);
        return true;
    };
    for (const char* p = format; *p != '\0'; ++p) {
        bool ok;
        if (*p != '%') {
            ok = append(p, 1);
        } else if (p[1] == '%') {
            ok = append("%", 1);
            ++p;
        } else if (p[1] == 's' && used < count) {
            const char* text = args[used++];
            ok = text != nullptr && append(text, std::strlen(text));
            ++p;
        } else {
            ok = false;
        }
        if (!ok) {
            out[0] = '\0';
            return false;
        }
    }
    out[length] = '\0';
    return true;
}

const char* FormatBattleTime(uint32_t frames) {
    const double ms = double(frames) * 1000.0 / 60.0;
    int32_t minutes = 99, seconds = 59, hundredths = 99;
    if (ms < 5999983.5) {
        const int64_t whole = int64_t(ms);
        minutes = std::clamp(int32_t(ms / 60000.0), 0, 99);
        seconds = std::clamp(int32_t((whole % 60000) / 1000), 0, 59);
        hundredths = std::clamp(int32_t((whole % 1000) / 10), 0, 99);
    }
    const char* parts[3] = {FormatIntoTextPool("%02d", minutes), FormatIntoTextPool("%02d", seconds),
                            FormatIntoTextPool("%02d", hundredths)};
    const int32_t word = int32_t(kBattleTimeWord);
    const char* format = GetTextTableText(ETextTable::WordString, &word);
    char text[kPoolBufferSize];
    if (format == nullptr || format[0] == '\0' || !FormatTextArguments(text, sizeof text, format, parts, 3)) {
        if (format != nullptr && format[0] != '\0') {
            platform::Log(platform::LogLevel::Warning,
                          std::string("ui text: the battle time format \"") + format + "\" is refused");
        }
        FormatTextArguments(text, sizeof text, kBattleTimeFallback, parts, 3);
    }
    return FormatIntoTextPool("%s", text);
}

void HandleTextTag(const SUITextTag& tag) {
    if (tag.context == nullptr) return;
    IUITextTagContext& context = *tag.context;
    switch (tag.code) {
    case kUITextReset:
        if (g_stacks != nullptr) g_stacks->color.count = g_stacks->size.count = 0;
        break;
    case kUITextColorPush: {
        if (tag.argument.empty()) break;
        const std::u16string_view letters(kColorLetters);
        const size_t row = letters.find(tag.argument[0]);
        if (row == std::u16string_view::npos) break;
        if (g_stacks != nullptr) g_stacks->color.Push(context.GetColor());
        const auto& color = ExcelRow<CColorExcelData>(uint32_t(row));
        context.SetColor(0xFF000000u | uint32_t(RowU8(color, 2)) << 16 | uint32_t(RowU8(color, 1)) << 8 |
                         RowU8(color, 0));
        break;
    }
    case kUITextColorPop: Pop(g_stacks != nullptr ? &g_stacks->color : nullptr, context, true); break;
    case kUITextSizePush: {
        if (tag.argument.empty() || (tag.argument[0] != u'n' && tag.argument[0] != u'b')) break;
        if (g_stacks != nullptr) g_stacks->size.Push(context.GetSize());
        context.SetSize(tag.argument[0] == u'n' ? 1 : 2);
        break;
    }
    case kUITextSizePop: Pop(g_stacks != nullptr ? &g_stacks->size : nullptr, context, false); break;
    case kUITextFontOp5:
        context.SetPlacement(0.5f, 0.5f);
        context.FontOperation5(tag.argument);
        break;
    case kUITextFontOp6: context.FontOperation6(tag.argument); break;
    case kUITextButtonPlayer0:
    case kUITextButtonPlayer1: DrawButtonGlyphTag(tag, tag.code == kUITextButtonPlayer0 ? 0 : 1); break;
    default: break;
    }
}

uint32_t GetTextColorStackDepth() { return g_stacks != nullptr ? g_stacks->color.count : 0; }
uint32_t GetTextSizeStackDepth() { return g_stacks != nullptr ? g_stacks->size.count : 0; }

SUIGlyphSources& UIGlyphSources() { return g_glyphSources; }

int32_t ResolveButtonGlyph(int32_t code, int32_t player) {
    const bool pad = !KeyboardMode();
    if (code >= 62 && code <= 65) {
        static constexpr int32_t kPad[4] = {2, 1, 0, 3}, kKeyboard[4] = {50, 51, 53, 52};
        code = pad ? kPad[code - 62] : kKeyboard[code - 62];
    }
    if (code >= 50 && code <= 80) {
        const int32_t index = FindAssignment(code, player);
        if (index < 0) return -1;
        const int32_t glyph = GetButtonAssignGlyph(index, false);
        return pad || player != 0 ? glyph : MapKeyboardGlyph(glyph, true);
    }
    if (code == 48 || code == 49) {
        const bool on = g_glyphSources.decideButtonSetting != 0;
        code = (code == 48) == on ? 0 : 3;
    }
    return pad || player != 0 ? code : MapKeyboardGlyph(code, false);
}

int32_t GetButtonGlyphChar(int32_t code, int32_t player) {
    const int32_t glyph = ResolveButtonGlyph(code, player);
    return EudcIcon(glyph);  // a negative glyph reads as a row past the table: the default row
}

int32_t MapKeyboardGlyph(int32_t glyph, bool alternate) {
    if (glyph >= 4 && glyph <= 6) return 175 + glyph;
    if (glyph >= 0 && glyph <= 20 && kKeyboardActionOfGlyph[glyph] >= 0) {
        const int32_t key = GetKeyGlyph(int32_t(GetKeyBindingByte(kKeyboardActionOfGlyph[glyph], alternate)));
        if (key >= 0 && key <= kLastGlyph) return key;
    }
    return glyph;
}

int32_t GetButtonAssignGlyph(int32_t index, bool alternate) {
    return index >= 0 && index <= 15 ? kAssignGlyphs[alternate ? 1 : 0][index] : -1;
}

uint32_t GetKeyBindingByte(int32_t index, bool alternate) {
    const SUIGlyphSources& sources = g_glyphSources;
    const uint32_t offset = (alternate ? 81u : 54u) + uint32_t(index);
    if (index < 0 || index > 26 || sources.keyBindingData == nullptr || offset >= sources.keyBindingSize) return 255;
    return sources.keyBindingData[offset];
}

int32_t GetKeyGlyph(int32_t keyCode) { return keyCode >= 0 && keyCode < 255 ? kKeyGlyphs.glyphs[keyCode] : -1; }

CUILayoutTextPane::CUILayoutTextPane(jxgl::scl::CPane* pane)
    : m_pane(pane), m_text(jxgl::scl::PaneTextSettings(pane)) {
    if (m_text == nullptr) return;
    m_settings.scaleX = m_text->ScaleX();
    m_settings.scaleY = m_text->ScaleY();
    m_settings.spacingFactor = m_text->SpacingFactor();
    m_settings.stretch = m_text->Stretches();
    m_settings.width = m_pane->width;
}

void CUILayoutTextPane::Apply() {
    if (m_text == nullptr) return;
    m_text->SetScale(m_settings.scaleX, m_settings.scaleY);
    m_text->SetSpacingFactor(m_settings.spacingFactor);
}

bool CUILayoutTextPane::Measure(SUITextMeasure* result) {
    if (m_text == nullptr || result == nullptr) return false;
    Apply();
    SUILineBreakRules rules;
    InstallLineBreakRules(rules);
    jxgl::scl::STextLayoutSettings settings;
    settings.scaleX = m_text->ScaleX();
    settings.scaleY = m_text->ScaleY();
    settings.letterSpacing = m_text->LetterSpacing();
    settings.lineSpacing = m_text->LineSpacing();
    settings.lineMode = m_text->LineMode();
    settings.boxWidth = m_pane->width;
    settings.noLineStart = rules.noLineStart;
    settings.noLineStartCount = rules.noLineStartCount;
    jxgl::scl::STextLayoutResult laid;
    if (!jxgl::scl::MeasureLayoutText(m_text->text, m_text->length, settings, &laid)) return false;
    result->lineCount = laid.lineCount;
    result->width = laid.width;
    result->height = laid.height;
    return true;
}

bool MeasurePaneText(SUITextMeasure* result, IUITextPane* pane) {
    return pane != nullptr && pane->Measure(result);
}

namespace ui_text {
void ApplySpacingRule(SUITextFitSettings& s) {
    if (s.stretch) s.spacingFactor = std::max(1.0f, 3.0f / std::max(0.01f, s.scaleX));
}
} // namespace ui_text

bool ShrinkTextToLineCount(IUITextPane& pane, uint32_t maxLines, float startScale) {
    SUITextFitSettings& s = pane.FitSettings();
    s.scaleX = startScale;
    SUITextMeasure measure;
    for (uint32_t round = 0; round < 200; ++round) {
        if (!pane.Measure(&measure)) break;  // nothing can be measured: keep the start scale
        if (measure.lineCount <= maxLines) return true;
        const float steps = s.scaleX * 48.0f;
        if (steps < 1.0f) break;
        s.scaleX = (steps - 1.0f) / 48.0f;
        ApplySpacingRule(s);
        if (round == 199) return false;  // the last measure did not fit
    }
    s.scaleX = startScale;
    return false;
}

void FitTextScaleToWidth(const char* text, IUITextPane& pane, int32_t lines, float maxScale) {
    if (!IsAltTextLanguage()) return;
    SUITextFitSettings& s = pane.FitSettings();
    const float fit = float(s.width) * float(lines) / (float(CountUtf8Chars(text) + 10) * 24.0f);
    s.scaleX = std::min(maxScale, fit);
    ApplySpacingRule(s);
}

uint32_t CountUtf8Chars(const char* text) {
    if (text == nullptr) return 0;
    uint32_t count = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        if ((*p & 0xC0) != 0x80 && *p != '\n') ++count;
    }
    return count;
}
