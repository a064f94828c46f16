#pragma once
// The UI's text services: a rotating pool of format buffers, the language test that switches
// on the text rules of the western, Korean and simplified-Chinese texts, the line-break rules
// handed to the font system, fitting texts into their panes, the battle clock format, and the
// handling of the in-text control sequences (colour, size, button and key icons).
//
//   CreateUITextServices();                          // start-up, before the layout manager
//   const char* t = FormatIntoTextPool("%d", 12);   // valid for eight more formats
//   const char* clock = FormatBattleTime(3599);     // "00", "59", "98" in word string 19
//   HandleTextTag(tag);                             // the font system's control-sequence callback
//   DestroyUITextServices();
//
// Control sequence: "^", a two-character code "00".."08", and an optional argument between
// two "~". The pool is shared by every thread that formats UI text and is locked; the tag
// stacks belong to the thread that lays text out.

#include <cstdint>
#include <string_view>

namespace jxgl::scl {
class CPane;
struct SPaneTextData;
}

/// Control codes of the UI text.
enum EUITextCode : uint32_t {
    kUITextReset = 0,
    kUITextColorPush = 1,
    kUITextColorPop = 2,
    kUITextSizePush = 3,
    kUITextSizePop = 4,
    kUITextFontOp5 = 5,
    kUITextFontOp6 = 6,
    kUITextButtonPlayer0 = 7,
    kUITextButtonPlayer1 = 8,
};

/// Creates the text pool (eight 1024-byte buffers) and the colour and size stacks (32 entries
/// each); false when the UI heap cannot serve them. Again after creation: true, nothing new.
bool CreateUITextServices();
void DestroyUITextServices();

/// printf-style formatting into the next pool buffer (at most 1023 characters); "" without a
/// pool. The result stays valid until eight more calls.
const char* FormatIntoTextPool(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Where the text services learn whether the player uses the keyboard rather than a pad
/// (button glyphs follow it); the UI manager installs its own answer. Null: pad mode.
void SetUIKeyboardModeQuery(bool (*query)());

/// Whether a language code (0 Japanese .. 8 simplified Chinese) is an alternate-text
/// language: 1, 2, 3, 4, 5, 7 and 8.
bool IsAltTextLanguageCode(int32_t languageCode);
/// Whether the current language (the game services' language setting) is one.
bool IsAltTextLanguage();

/// "00".."08" for codes 0..8, "EF" otherwise.
const char* GetControlCodeText(uint32_t code);

/// The line-break rules the font system lays text out with.
struct SUILineBreakRules {
    char16_t noLineStart[32] = {};  ///< characters that may not begin a line
    uint32_t noLineStartCount = 0;
    char16_t noLineEnd[16] = {};    ///< characters that may not end a line
    uint32_t noLineEndCount = 0;
    char16_t hanging[8] = {};       ///< hanging punctuation
    uint32_t hangingCount = 0;
    bool options[6] = {};           ///< layout options 1..5 (index 0 unused)
};
/// Fills the rules for the current language.
void InstallLineBreakRules(SUILineBreakRules& rules);

/// The battle clock of `frames` (1/60 s) as minutes, seconds and hundredths ("%02d" each,
/// capped at 99:59:99) put into word string 19, all through the text pool. Word string 19
/// is data: it is used only when its conversions are at most three "%s" (and "%%"); any
/// other format is refused with a log line and "%s:%s.%s" is used.
const char* FormatBattleTime(uint32_t frames);
/// Formats `format` with up to `count` text arguments into `out` when every conversion of
/// the format is "%s" or "%%" and there are at most `count` of the former; false (out
/// empty) otherwise or when the result does not fit.
bool FormatTextArguments(char* out, uint32_t capacity, const char* format, const char* const* args, uint32_t count);

/// The font context a control sequence acts on (implemented by the font system's adapter).
class IUITextTagContext {
public:
    virtual ~IUITextTagContext() = default;
    virtual uint32_t GetColor() = 0;
    virtual void SetColor(uint32_t color) = 0;
    virtual void ResetColor() = 0;
    virtual uint32_t GetSize() = 0;
    virtual void SetSize(uint32_t size) = 0;
    virtual void ResetSize() = 0;
    /// Code 5: the placement operation, then the first code-5 operation.
    virtual void SetPlacement(float x, float y) = 0;
    virtual void FontOperation5(std::u16string_view argument) = 0;
    /// Code 6.
    virtual void FontOperation6(std::u16string_view argument) = 0;
    /// Draws icon `icon` (0..124) of the button icon set (layout 251's package textures);
    /// false when the set is not bound.
    virtual bool DrawButtonIcon(int32_t icon) = 0;
};

/// One control sequence as the font system reports it.
struct SUITextTag {
    IUITextTagContext* context = nullptr;
    uint32_t code = 0;
    std::u16string_view argument;
};
/// Acts on one control sequence (see EUITextCode).
void HandleTextTag(const SUITextTag& tag);
/// Entries on the colour and size stacks (for diagnostics and tests).
uint32_t GetTextColorStackDepth();
uint32_t GetTextSizeStackDepth();

/// What the glyph services read of the shell: the decide-button setting and the key-binding
/// data (27 key codes of the first set at byte 54 and of the second at 81; null absent).
struct SUIGlyphSources {
    uint8_t decideButtonSetting = 0;
    const uint8_t* keyBindingData = nullptr;
    uint32_t keyBindingSize = 0;
};
SUIGlyphSources& UIGlyphSources();

/// The glyph of button code `code` for player 0 or 1 (see the algorithm in ui_text.cpp).
int32_t ResolveButtonGlyph(int32_t code, int32_t player);
/// The icon index (byte 0 of the glyph's user-defined character row, signed).
int32_t GetButtonGlyphChar(int32_t code, int32_t player);
/// The keyboard glyph of a pad glyph 0..20 (4, 5 and 6 have fixed glyphs); else unchanged.
int32_t MapKeyboardGlyph(int32_t glyph, bool alternate);
/// The glyph of button assignment 0..15 (normal or alternate set); -1 above 15.
int32_t GetButtonAssignGlyph(int32_t index, bool alternate);
/// Key-binding byte of action 0..26 of the first (or alternate: second) key set; 255 absent.
uint32_t GetKeyBindingByte(int32_t index, bool alternate);
/// The glyph of a key code 0..254; -1 above or without a glyph.
int32_t GetKeyGlyph(int32_t keyCode);

/// The settings of a text pane that fitting changes.
struct SUITextFitSettings {
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float spacingFactor = 1.0f;
    bool stretch = false;
    int16_t width = 0;
};
/// What a measure of a text reports.
struct SUITextMeasure {
    uint32_t lineCount = 0;
    float width = 0.0f;   ///< the widest line, pixels
    float height = 0.0f;  ///< all lines with their spacings, pixels
};
/// A text pane as the fitting services see it.
class IUITextPane {
public:
    virtual ~IUITextPane() = default;
    virtual SUITextFitSettings& FitSettings() = 0;
    /// Lays the current text out with the current settings; false when it cannot.
    virtual bool Measure(SUITextMeasure* result) = 0;
};
/// A layout text pane (kind 2) as the fitting services see it: FitSettings starts from the
/// pane's text settings and width, and every Measure (and the end of the adaptor's life)
/// writes the scales and the spacing factor back before the pane's text is laid out with its
/// spacings, line mode, width and the current language's line-start rules.
///
///   CUILayoutTextPane text(instance->GetPane(7));
///   ShrinkTextToLineCount(text, 2, 1.0f);          // the pane keeps the scale that fits
class CUILayoutTextPane final : public IUITextPane {
public:
    explicit CUILayoutTextPane(jxgl::scl::CPane* pane);
    ~CUILayoutTextPane() override { Apply(); }
    CUILayoutTextPane(const CUILayoutTextPane&) = delete;
    CUILayoutTextPane& operator=(const CUILayoutTextPane&) = delete;

    /// False when the pane is missing or not a text pane (Measure then fails).
    bool IsTextPane() const { return m_text != nullptr; }
    SUITextFitSettings& FitSettings() override { return m_settings; }
    bool Measure(SUITextMeasure* result) override;
    /// Writes the fit settings into the pane's text settings.
    void Apply();

private:
    jxgl::scl::CPane* m_pane = nullptr;
    jxgl::scl::SPaneTextData* m_text = nullptr;
    SUITextFitSettings m_settings;
};
/// Lays a pane's text out with its current settings and size; false without a pane or when
/// it cannot be measured (no text settings).
bool MeasurePaneText(SUITextMeasure* result, IUITextPane* pane);
/// Shrinks the horizontal scale from `startScale` in steps of 1/48 until the text takes at
/// most `maxLines` lines (at most 200 rounds); false with the scale restored when no scale
/// fits.
bool ShrinkTextToLineCount(IUITextPane& pane, uint32_t maxLines, float startScale);
/// For the alternate-text languages: scale = min(maxScale, width * lines / ((chars + 10) * 24)).
void FitTextScaleToWidth(const char* text, IUITextPane& pane, int32_t lines, float maxScale);
/// Code points of a UTF-8 text, line feeds not counted; 0 for null.
uint32_t CountUtf8Chars(const char* text);
