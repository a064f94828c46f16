// Message text tags (see message_tags.h). Every pass first copies its source into a local
// buffer, so a pass may write over its own source, and reads it character by character with
// CharBytes, which never steps over the terminator.

#include "game/shared/message_tags.h"

#include "game/data/table/excel_data.h"
#include "game/data/table/excel_data_manager.h"
#include "game/shared/game_text.h"

#include <cstdio>
#include <cstring>

namespace message_tags {

/// Text bytes an output may hold (the terminator comes after them).
constexpr size_t kLimit = kMessageBufferSize - 1;
/// The ideographic space a stray byte becomes where it is written back.
constexpr char kIdeographicSpace[] = "\xE3\x80\x80";
constexpr int32_t kTagNameTable = 155;
constexpr int32_t kTagTypeCount = 21;

/// Bytes of the character at `s`: 1 below 0x80 and for a stray byte 0x80..0xBF, 2 from 0xC0,
/// 3 from 0xE0, 4 from 0xF0; a sequence cut by the terminator ends there. 0 at the terminator.
size_t CharBytes(const char* s) {
    const auto lead = static_cast<unsigned char>(s[0]);
    if (lead == 0) return 0;
    const size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    for (size_t i = 1; i < n; ++i) {
        if (s[i] == '\0') return i;
    }
    return n;
}

bool IsStray(const char* s) {
    const auto c = static_cast<unsigned char>(s[0]);
    return c >= 0x80 && c < 0xC0;
}

/// Whether `source` is present and at most 1024 bytes long.
bool Acceptable(const char* source) {
    return source != nullptr && strnlen(source, kMessageBufferSize + 1) <= kMessageBufferSize;
}

/// A terminated copy of a source (at most 1024 bytes).
struct SourceCopy {
    explicit SourceCopy(const char* source) {
        const size_t n = strnlen(source, kMessageBufferSize);
        std::memcpy(text, source, n);
        text[n] = '\0';
    }
    char text[kMessageBufferSize + 1];
};

/// Appends to an output of kMessageBufferSize bytes; once something does not fit, nothing
/// more is written and the result is false.
class Writer {
public:
    explicit Writer(char* out) : m_out(out) {}
    bool Put(const char* s, size_t n) {
        if (!m_ok || m_length + n > kLimit) {
            m_ok = false;
            return false;
        }
        std::memcpy(m_out + m_length, s, n);
        m_length += n;
        return true;
    }
    bool Put(const char* s) { return Put(s, std::strlen(s)); }
    /// A control: "^" + name, and "~" + argument + "~" when given.
    bool Control(const char* name, const char* argument = nullptr, size_t argumentBytes = 0) {
        Put("^");
        Put(name);
        if (argument != nullptr) {
            Put("~");
            Put(argument, argumentBytes);
            Put("~");
        }
        return m_ok;
    }
    /// Terminates the output (within its buffer) and answers whether everything fit.
    bool Finish() {
        m_out[m_length] = '\0';
        return m_ok;
    }

private:
    char* m_out;
    size_t m_length = 0;
    bool m_ok = true;
};

/// The character after the next "]" from `p`, or the terminator.
const char* AfterClose(const char* p) {
    while (*p != '\0' && *p != ']') p += CharBytes(p);
    return *p == ']' ? p + 1 : p;
}

bool IsColourLetter(char c) { return c != '\0' && std::strchr(kColourLetters, c) != nullptr; }

/// The shared scan of the bracket passes: `tag` handles a "[" and answers the position to
/// continue at, or null when the bracket is to be copied as it is.
template <class Tag>
bool ConvertBrackets(char* out, const char* source, Tag tag) {
    if (!Acceptable(source)) return false;
    const SourceCopy copy(source);
    Writer w(out);
    const char* p = copy.text;
    while (*p != '\0') {
        if (*p == '[') {
            if (const char* next = tag(w, p)) {
                p = next;
                continue;
            }
        }
        const size_t n = CharBytes(p);
        w.Put(p, n);
        p += n;
    }
    return w.Finish();
}

/// Text `field` of row `value` of table `tableId` when the value is in [0, last].
const char* TableText(int32_t tableId, int32_t last, int32_t value, uint32_t field = 0) {
    return GetTableText(tableId, last, &value, field);
}

} // namespace message_tags

using namespace message_tags;

bool IsAlphabetLanguage(int32_t languageCode) {
    return languageCode != 0 && languageCode != 6 && languageCode != 7 && languageCode != 8;
}

const char* GetTagValueText(int32_t tagType, int32_t value, int32_t languageCode) {
    static char shared[512];
    static constexpr int32_t kSystemTextList[16] = {36, 27, 26, 37, 32, 33, 34, 35, 24, 25, 22, 23, 28, 29, 30, 31};
    switch (tagType) {
    case 0: return (value >= 0 && value <= 1699) ? FormatOfficerName(&value, languageCode, shared, sizeof shared) : "";
    case 1: return TableText(117, 299, value);
    case 2: return TableText(124, 59, value);
    case 3: return TableText(113, 299, value);
    case 4: return "";
    case 5: return TableText(121, 254, value);
    case 6: return TableText(116, 31, value);
    case 7: return TableText(120, 99, value);
    case 8: return TableText(122, 35, value);
    case 9: return TableText(123, 63, value);
    case 10: std::snprintf(shared, sizeof shared, "%d", value); return shared;
    case 11:
    case 12: return (value >= 0 && value <= 6) ? TableText(94, 399, 15 - value) : "";
    case 13: return (value >= 0 && value <= 15) ? TableText(94, 399, kSystemTextList[value]) : "";
    case 14: return TableText(128, 3, value);
    case 15: return TableText(131, 9, value);
    case 16: return TableText(125, 69, value);
    case 17: return TableText(114, 29, value, 1);
    case 18:
        std::snprintf(shared, sizeof shared, "[%c]", (value >= 0 && value <= 13) ? kColourLetters[value] : 'k');
        return shared;
    default: return "Dummy";
    }
}

bool ExpandMessageParamTags(char* out, const char* source, const SMessageParamList& list, int32_t languageCode) {
    if (out == nullptr || !Acceptable(source)) return false;
    const SourceCopy copy(source);
    std::memcpy(out, copy.text, strnlen(copy.text, kLimit));
    out[strnlen(copy.text, kLimit)] = '\0';
    Writer w(out);
    const char* p = copy.text;
    CExcelDataManager* manager = ExcelDataManager();
    const auto* names = manager != nullptr ? dynamic_cast<const CExcelDataBase*>(manager->GetTable(kTagNameTable)) : nullptr;
    while (*p != '\0') {
        const bool tagStart = p[0] == '[' && p[1] >= '0' && p[1] <= '9' && p[2] == ':';
        if (!tagStart) {
            const size_t n = CharBytes(p);
            if (!w.Put(p, n)) return w.Finish();
            p += n;
            continue;
        }
        const int32_t digit = p[1] - '0';
        const char* name = p + 3;
        const char* end = name;
        while (*end != '\0' && *end != ']') end += CharBytes(end);
        if (*end != ']') return w.Finish() && false;
        const size_t nameBytes = static_cast<size_t>(end - name);
        p = end + 1;
        if (nameBytes == 0) continue;  // an empty name: the tag is removed

        int32_t type = -1;
        for (int32_t row = 0; row < kTagTypeCount && names != nullptr; ++row) {
            const uint8_t* bytes = names->GetRowBytes(static_cast<uint32_t>(row));
            const char* rowName = bytes != nullptr ? names->GetText(bytes) : "";
            if (std::strlen(rowName) == nameBytes && std::memcmp(rowName, name, nameBytes) == 0) {
                type = row;
                break;
            }
        }
        if (type < 0) return w.Finish() && false;

        const SMessageParam* param = nullptr;
        int32_t seen = 0;
        for (uint64_t i = 0; i < list.count && list.params != nullptr; ++i) {
            if (list.params[i].tagType != type) continue;
            if (seen++ == digit) {
                param = &list.params[i];
                break;
            }
        }
        if (param == nullptr) return w.Finish() && false;
        const char* text = param->value >= 0 ? GetTagValueText(type, param->value, languageCode)
                                             : param->text;
        const size_t textBytes = param->value >= 0 ? std::strlen(text) : strnlen(param->text, sizeof param->text);
        if (textBytes == 0) return w.Finish() && false;
        if (param->colour >= 0 && param->colour <= 13) {
            const char open[3] = {'[', kColourLetters[param->colour], ']'};
            w.Put(open, 3);
            w.Put(text, textBytes);
            w.Put("[/]");
        } else {
            w.Put(text, textBytes);
        }
        if (!w.Finish()) return false;
    }
    return w.Finish();
}

void ApplyValueColourTags(char* text, const int32_t values[6]) {
    if (text == nullptr || values == nullptr) return;
    size_t p = 0;
    char* c = text;
    while (*c != '\0') {
        if (c[0] == '[') {
            if (c[1] == 'v') c[1] = values[p] == 0 ? 'b' : values[p] == 1 ? 'r' : 'y';
            c += c[1] != '\0' ? 2 : 1;
        } else if (c[0] == '%') {
            if (c[1] == 's' && p < 5) ++p;
            c += c[1] != '\0' ? 2 : 1;
        } else if (c[0] == '#' && c[1] == 'i') {
            c[0] = '%';
            c[1] = 's';
            if (p < 5) ++p;
            c += 2;
        } else {
            ++c;
        }
    }
}

void ExtractSelectTags(char* out, const char* source, int32_t* values, size_t valueCount) {
    if (out == nullptr) return;
    out[0] = '\0';
    if (source == nullptr || source[0] == '\0') return;
    const size_t n = strnlen(source, 511);
    char buffer[512];
    std::memcpy(buffer, source, n);
    buffer[n] = '\0';
    size_t written = 0;
    size_t tag = 0;
    for (size_t i = 0; buffer[i] != '\0';) {
        if (buffer[i] == '[' && buffer[i + 1] == 's') {
            const char d = buffer[i + 2];
            const bool digit = d >= '0' && d <= '4';
            if (digit && buffer[i + 3] == ']') {
                if (tag < valueCount && values != nullptr) values[tag] = d - '0';
                i += 4;
            } else if (digit) {
                i += buffer[i + 3] != '\0' ? 4 : 3;
            } else {
                i += d != '\0' ? 3 : 2;
            }
            ++tag;
            continue;
        }
        if (buffer[i] == '[' && buffer[i + 1] != '\0') {
            out[written++] = buffer[i++];
        }
        out[written++] = buffer[i++];
    }
    out[written] = '\0';
}

bool ConvertColourTags(char* out, const char* source) {
    return ConvertBrackets(out, source, [](Writer& w, const char* p) -> const char* {
        if (p[1] == '/') {
            w.Control("02");
        } else if (IsColourLetter(p[1])) {
            w.Control("01", p + 1, 1);
        } else {
            return nullptr;
        }
        return AfterClose(p + 2);
    });
}

bool ConvertMarkTags(char* out, const char* source) {
    return ConvertBrackets(out, source, [](Writer& w, const char* p) -> const char* {
        if (p[1] == '*') {
            w.Control("04");
            return AfterClose(p + 2);
        }
        if (p[1] == '#' && (p[2] == 'n' || p[2] == 'b')) {
            w.Control("03", p + 2, 1);
            return AfterClose(p + 3);
        }
        return nullptr;
    });
}

bool ConvertAtTags(char* out, const char* source) {
    return ConvertBrackets(out, source, [](Writer& w, const char* p) -> const char* {
        if (p[1] == '`') {
            w.Control("05");
            return AfterClose(p + 2);
        }
        if (p[1] != '@') return nullptr;
        char content[kMessageBufferSize];
        size_t length = 0;
        const char* q = p + 2;
        while (*q != '\0' && *q != ']') {
            const size_t n = CharBytes(q);
            if (!(n == 1 && *q == '@')) {
                std::memcpy(content + length, q, n);
                length += n;
            }
            q += n;
        }
        w.Control("06", content, length);
        return *q == ']' ? q + 1 : q;
    });
}

bool ConvertCodeTags(char* out, const char* source) {
    if (!Acceptable(source)) return false;
    const SourceCopy copy(source);
    Writer w(out);
    const char* p = copy.text;
    while (*p != '\0') {
        if (p[0] == '[' && p[1] == '$') {
            const char* content = p + 2;
            const char* end = content;
            while (*end != '\0' && *end != ']') end += CharBytes(end);
            if (*end != ']') {
                w.Finish();
                return false;
            }
            const size_t bytes = static_cast<size_t>(end - content);
            if (bytes == 4) {
                w.Control("07", content, 4);
            } else {
                w.Put(p, bytes + 3);
            }
            p = end + 1;
            continue;
        }
        const size_t n = CharBytes(p);
        if (IsStray(p)) {
            w.Put(kIdeographicSpace);
        } else {
            w.Put(p, n);
        }
        p += n;
    }
    return w.Finish();
}

bool ToFullWidth(char* out, const char* source, bool convert, bool force, int32_t languageCode) {
    if (!Acceptable(source)) return false;
    const SourceCopy copy(source);
    Writer w(out);
    const bool alphabet = IsAlphabetLanguage(languageCode);
    if (!force && (!convert || alphabet)) {
        w.Put(copy.text, strnlen(copy.text, kLimit));
        return w.Finish();
    }
    const char* p = copy.text;
    while (*p != '\0') {
        if (*p == '[') {
            const char* end = AfterClose(p + 1);
            w.Put(p, static_cast<size_t>(end - p));
            p = end;
            continue;
        }
        const auto c = static_cast<unsigned char>(*p);
        const bool convertThis = alphabet ? (c >= '0' && c <= '9') : (c >= 0x20 && c <= 0x7E);
        if (!convertThis) {
            const size_t n = CharBytes(p);
            w.Put(p, n);
            p += n;
            continue;
        }
        uint32_t code = c == ' ' ? 0x3000u : 0xFF01u + (c - 0x21u);
        if (c == '"') code = 0x309B;
        if (c == '\'') code = 0x2019;
        if (c == '*') code = 0x00D7;
        if (c == '\\') code = 0xFFE5;
        char utf8[3];
        if (code < 0x800) {
            utf8[0] = static_cast<char>(0xC0 | (code >> 6));
            utf8[1] = static_cast<char>(0x80 | (code & 0x3F));
            w.Put(utf8, 2);
        } else {
            utf8[0] = static_cast<char>(0xE0 | (code >> 12));
            utf8[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8[2] = static_cast<char>(0x80 | (code & 0x3F));
            w.Put(utf8, 3);
        }
        ++p;
    }
    return w.Finish();
}

uint32_t CountTextCharacters(const char* text) {
    if (text == nullptr) return 0;
    uint32_t count = 0;
    for (const char* p = text; *p != '\0'; p += CharBytes(p)) {
        if (*p != '\n') ++count;
    }
    return count;
}

namespace message_tags {

/// Bytes of the escape sequence at `p` (the escape, the byte after it and, after "C", one
/// more), never past the terminator.
size_t EscapeBytes(const char* p) {
    if (p[1] == '\0') return 1;
    if (p[1] == 'C' && p[2] != '\0') return 3;
    return 2;
}

/// Appends n bytes to out when they fit in `capacity` - 1.
bool Append(char* out, size_t capacity, size_t& written, const char* p, size_t n) {
    if (written + n + 1 > capacity) return false;
    std::memcpy(out + written, p, n);
    written += n;
    return true;
}

/// The walk both partial copies share. Before each byte `policy.Done()` may end it; escape
/// sequences are always copied, line feeds when `policy.LineFeed()` says so, and character
/// number n (from 1) when `policy.Character(n)` says so. Output that does not fit ends it.
template <class Policy>
void CopyPartial(char* out, size_t capacity, const char* text, Policy& policy) {
    if (out == nullptr || capacity == 0) return;
    size_t written = 0;
    uint32_t number = 0;
    for (const char* p = text; p != nullptr && *p != '\0' && !policy.Done();) {
        size_t n = 1;
        bool copy = true;
        if (*p == 27) {
            n = EscapeBytes(p);
        } else if (*p == '\n') {
            copy = policy.LineFeed();
        } else {
            n = CharBytes(p);
            copy = policy.Character(++number);
        }
        if (copy && !Append(out, capacity, written, p, n)) break;
        p += n;
    }
    out[written] = '\0';
}

} // namespace message_tags

void CopyLeadingCharacters(char* out, size_t capacity, const char* text, uint32_t count) {
    struct Leading {
        uint32_t count;
        uint32_t copied = 0;
        bool Done() const { return copied >= count && copied > 0; }
        bool LineFeed() const { return true; }
        bool Character(uint32_t) { return ++copied, true; }
    } policy{count};
    CopyPartial(out, capacity, text, policy);
}

void CopyCharactersFrom(char* out, size_t capacity, const char* text, uint32_t first, uint32_t count) {
    struct From {
        uint32_t first;
        uint32_t count;
        uint32_t passed = 0;
        uint32_t copied = 0;
        bool Done() const { return copied >= count; }
        bool LineFeed() const { return passed > first; }
        bool Character(uint32_t number) {
            passed = number;
            if (number <= first) return false;
            ++copied;
            return true;
        }
    } policy{first, count};
    CopyPartial(out, capacity, text, policy);
}
