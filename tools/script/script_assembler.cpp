// Byte-code assembler and disassembler of the data builder.

#include "tools/script/script_assembler.h"

#include "engine/script/vm/opcodes.h"
#include "tools/base/binary_writer.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace tools {

namespace script_assembler {

constexpr char kDefaultStamp[] = "2011-04-29T14:26:48+0900";

uint32_t HashName(std::string_view text) {
    uint32_t h = 0;
    for (char ch : text) {
        const uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(ch)));
        h ^= c + 0x9E3779B9u + (h << 6) + (h >> 2);
    }
    return h;
}

/// Splits a line into tokens; quoted texts stay one token (with their quotes); ';' outside
/// quotes ends the line.
std::vector<std::string> Tokenize(std::string_view line) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ';') break;
        if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
            ++i;
            continue;
        }
        std::string token;
        if (c == '"') {
            token.push_back('"');
            ++i;
            while (i < line.size() && line[i] != '"') {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    ++i;
                    token.push_back(line[i] == 'n' ? '\n' : line[i] == '0' ? '\0' : line[i]);
                } else {
                    token.push_back(line[i]);
                }
                ++i;
            }
            ++i;
            token.push_back('"');
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ';' && line[i] != ',' &&
                   line[i] != '\r') {
                token.push_back(line[i++]);
            }
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

bool IsQuoted(const std::string& t) { return t.size() >= 2 && t.front() == '"' && t.back() == '"'; }

std::string Unquote(const std::string& t) { return t.substr(1, t.size() - 2); }

bool ParseInt(std::string_view text, int64_t* out) {
    if (text.empty()) return false;
    std::string s(text);
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 0);
    if (end == s.c_str() || *end != '\0') {
        // Large unsigned hexadecimal values.
        const unsigned long long u = std::strtoull(s.c_str(), &end, 0);
        if (end == s.c_str() || *end != '\0') return false;
        *out = static_cast<int64_t>(u);
        return true;
    }
    *out = v;
    return true;
}

bool ParseFloat(std::string_view text, float* out) {
    std::string s(text);
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        // Raw bits: exact, and the only way to write a NaN.
        char* end = nullptr;
        const unsigned long bits = std::strtoul(s.c_str(), &end, 16);
        if (end == s.c_str() || *end != '\0') return false;
        const uint32_t b = static_cast<uint32_t>(bits);
        std::memcpy(out, &b, 4);
        return true;
    }
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    if (end == s.c_str() || *end != '\0') return false;
    *out = v;
    return true;
}

void PutU16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}

void PutU32(std::vector<uint8_t>& v, uint32_t x) {
    for (int b = 0; b < 4; ++b) v.push_back(static_cast<uint8_t>(x >> (8 * b)));
}

void PatchU32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int b = 0; b < 4; ++b) v[at + b] = static_cast<uint8_t>(x >> (8 * b));
}

struct TypeWord {
    const char* word;
    uint16_t type;
};

constexpr TypeWord kTypeWords[] = {
    {"int", 1},     {"bool", 2},    {"dec", 3},    {"str", 4},     {"func", 5},     {"native", 6},   {"array", 7},
    {"refslot", 8}, {"struct", 9},  {"import", 10}, {"progref", 11}, {"evrefslot", 14}, {"evref", 15},
};

// A name record of the image and the debug information: u16 length, u32 hash, the text
// and its terminating zero.
void WriteHashedText(BinaryWriter& w, const std::string& text, uint32_t hash) {
    w.U16(static_cast<uint16_t>(text.size()));
    w.U32(hash);
    w.Text(text, true);
}

}  // namespace script_assembler

bool ScriptAssembler::Fail(size_t line, std::string_view message, std::string_view detail) {
    std::ostringstream text;
    text << "line " << line << ": " << message << detail;
    m_error = text.str();
    return false;
}

uint16_t ScriptAssembler::NameIndex(std::string_view text) {
    using namespace script_assembler;
    for (size_t i = 0; i < m_names.size(); ++i) {
        if (m_names[i].first == text) return static_cast<uint16_t>(i);
    }
    m_names.emplace_back(std::string(text), HashName(text));
    return static_cast<uint16_t>(m_names.size() - 1);
}

bool ScriptAssembler::ParseSlot(std::string_view token, GlobalSlot* out) {
    using namespace script_assembler;
    const size_t colon = token.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view word = token.substr(0, colon);
    const std::string_view value = token.substr(colon + 1);
    GlobalSlot slot;
    bool known = false;
    for (const TypeWord& t : kTypeWords) {
        if (word == t.word) {
            slot.type = t.type;
            known = true;
        }
    }
    if (!known) {
        int64_t raw = 0;
        if (word.size() < 2 || word[0] != 't' || !ParseInt(word.substr(1), &raw)) return false;
        slot.type = static_cast<uint16_t>(raw);
    }
    if (!known) {
        // tN:VALUE is the raw payload, whatever the type.
        int64_t v = 0;
        if (!ParseInt(value, &v)) return false;
        slot.payload = static_cast<uint32_t>(v);
    } else if (slot.type == 3) {
        float f = 0;
        if (!ParseFloat(value, &f)) return false;
        std::memcpy(&slot.payload, &f, 4);
    } else if (slot.type == 5 && !value.empty() && !(value[0] >= '0' && value[0] <= '9') && value[0] != '-') {
        slot.label = std::string(value);
    } else if (slot.type == 6) {
        // native:N names callable N (payload high half).
        int64_t v = 0;
        if (!ParseInt(value, &v)) return false;
        slot.payload = static_cast<uint32_t>(v) << 16;
    } else {
        int64_t v = 0;
        if (!ParseInt(value, &v)) return false;
        slot.payload = static_cast<uint32_t>(v);
    }
    *out = slot;
    return true;
}

bool ScriptAssembler::Assemble(std::string_view listing) {
    using namespace script_assembler;
    *this = ScriptAssembler();
    m_stamp = kDefaultStamp;
    std::istringstream in{std::string(listing)};
    std::string lineText;
    size_t lineNumber = 0;
    while (std::getline(in, lineText)) {
        ++lineNumber;
        std::vector<std::string> t = Tokenize(lineText);
        if (t.empty()) continue;
        // Labels, possibly followed by an instruction.
        while (!t.empty() && t[0].size() > 1 && t[0].back() == ':' && !IsQuoted(t[0]) && t[0].find(':') == t[0].size() - 1) {
            const std::string label = t[0].substr(0, t[0].size() - 1);
            if (m_labels.count(label) != 0) return Fail(lineNumber, "label defined twice: ", label);
            m_labels[label] = m_code.size();
            t.erase(t.begin());
        }
        if (t.empty()) continue;
        const std::string& head = t[0];
        auto number = [&](size_t i, int64_t* out) { return i < t.size() && ParseInt(t[i], out); };
        if (head[0] == '.') {
            int64_t a = 0, b = 0, c = 0;
            if (head == ".global") {
                GlobalSlot slot;
                if (t.size() != 3 || !ParseSlot(t[2], &slot)) return Fail(lineNumber, "expected .global NAME TYPE:VALUE");
                if (t[1] != "-") m_globalNames[t[1]] = static_cast<uint16_t>(m_globals.size());
                m_globals.push_back(slot);
            } else if (head == ".export") {
                auto it = t.size() >= 2 ? m_globalNames.find(t[1]) : m_globalNames.end();
                if (it == m_globalNames.end()) return Fail(lineNumber, "unknown global");
                int64_t kind = 1;
                if (t.size() >= 3 && !number(2, &kind)) return Fail(lineNumber, "bad kind");
                m_symbols.push_back(Symbol{NameIndex(t[1]), it->second, static_cast<uint16_t>(kind)});
            } else if (head == ".symbol") {
                if (t.size() != 4 || !number(2, &a) || !number(3, &b)) return Fail(lineNumber, "expected .symbol NAME INDEX KIND");
                m_symbols.push_back(Symbol{NameIndex(t[1]), static_cast<uint16_t>(a), static_cast<uint16_t>(b)});
            } else if (head == ".import") {
                if (t.size() != 3 || !number(2, &a)) return Fail(lineNumber, "expected .import NAME TYPE");
                m_imports.emplace_back(NameIndex(t[1]), static_cast<uint16_t>(a));
            } else if (head == ".name") {
                if (t.size() != 3 || !number(2, &a)) return Fail(lineNumber, "expected .name TEXT HASH");
                const std::string text = IsQuoted(t[1]) ? Unquote(t[1]) : t[1];
                m_names.emplace_back(text, static_cast<uint32_t>(a));
            } else if (head == ".list") {
                if (t.size() < 2 || t[1].size() != 1 || t[1][0] < 'A' || t[1][0] > 'C') return Fail(lineNumber, "expected .list A|B|C");
                for (size_t i = 2; i < t.size(); ++i) {
                    if (!number(i, &a)) return Fail(lineNumber, "bad list value");
                    m_lists[t[1][0] - 'A'].push_back(static_cast<uint16_t>(a));
                }
            } else if (head == ".builtin") {
                if (t.size() != 3 || !number(1, &a) || !number(2, &b)) return Fail(lineNumber, "expected .builtin B G");
                m_builtins.emplace_back(static_cast<uint16_t>(a), static_cast<uint16_t>(b));
            } else if (head == ".string") {
                if (t.size() != 2 || !IsQuoted(t[1])) return Fail(lineNumber, "expected .string \"text\"");
                m_strings.push_back(Unquote(t[1]));
            } else if (head == ".stamp") {
                if (t.size() != 2 || !IsQuoted(t[1])) return Fail(lineNumber, "expected .stamp \"text\"");
                m_stamp = Unquote(t[1]);
            } else if (head == ".codetag") {
                if (!number(1, &a)) return Fail(lineNumber, "expected .codetag N");
                m_codeTag = static_cast<uint16_t>(a);
            } else if (head == ".u8") {
                for (size_t i = 1; i < t.size(); ++i) {
                    if (!number(i, &c)) return Fail(lineNumber, "bad value");
                    m_code.push_back(static_cast<uint8_t>(c));
                }
            } else if (head == ".u16") {
                for (size_t i = 1; i < t.size(); ++i) {
                    if (!number(i, &c)) return Fail(lineNumber, "bad value");
                    PutU16(m_code, static_cast<uint16_t>(c));
                }
            } else if (head == ".i32") {
                for (size_t i = 1; i < t.size(); ++i) {
                    if (!number(i, &c)) return Fail(lineNumber, "bad value");
                    PutU32(m_code, static_cast<uint32_t>(c));
                }
            } else {
                return Fail(lineNumber, "unknown directive ", head);
            }
            continue;
        }

        // An instruction.
        const zor::OpcodeInfo* info = zor::FindOpcode(std::string_view(head));
        size_t first = 1;
        std::string_view layout;
        uint16_t code = 0;
        if (info != nullptr) {
            code = info->code;
            layout = info->operands;
        } else if (head == "op") {
            int64_t n = 0;
            if (!number(1, &n)) return Fail(lineNumber, "expected op N");
            code = static_cast<uint16_t>(n);
            first = 2;
            const zor::OpcodeInfo* known = zor::FindOpcode(code);
            layout = known != nullptr ? known->operands : std::string_view();
        } else {
            return Fail(lineNumber, "unknown opcode ", head);
        }
        PutU16(m_code, code);
        // Operand byte size, to know where relative jumps count from.
        size_t operandBytes = 0;
        for (char l : layout) operandBytes += (l == 'h') ? 2 : (l == 'w' || l == 'f') ? 4 : 0;
        const bool counted = layout == "I" || layout == "F" || layout == "S";
        if (counted) operandBytes = 2 + (t.size() - first) * (layout == "S" ? 8 : 4);
        const size_t after = m_code.size() + operandBytes;
        if (!counted && t.size() - first != layout.size()) {
            return Fail(lineNumber, "wrong operand count for ", head);
        }
        if (counted) {
            PutU16(m_code, static_cast<uint16_t>(t.size() - first));
            for (size_t i = first; i < t.size(); ++i) {
                if (layout == "S") {
                    GlobalSlot slot;
                    if (!ParseSlot(t[i], &slot)) return Fail(lineNumber, "bad slot ", t[i]);
                    if (!slot.label.empty()) m_slotFixups.push_back(Fixup{m_code.size(), slot.label, 2, 0});
                    PutU32(m_code, slot.payload);
                    PutU16(m_code, slot.type);
                    PutU16(m_code, 0);
                } else if (layout == "F") {
                    float f = 0;
                    if (!ParseFloat(t[i], &f)) return Fail(lineNumber, "bad decimal ", t[i]);
                    uint32_t bits = 0;
                    std::memcpy(&bits, &f, 4);
                    PutU32(m_code, bits);
                } else {
                    int64_t v = 0;
                    if (!ParseInt(t[i], &v)) return Fail(lineNumber, "bad integer ", t[i]);
                    PutU32(m_code, static_cast<uint32_t>(v));
                }
            }
            continue;
        }
        for (size_t k = 0; k < layout.size(); ++k) {
            const std::string& operand = t[first + k];
            int64_t v = 0;
            if (layout[k] == 'h') {
                if (ParseInt(operand, &v)) {
                } else if (IsQuoted(operand) && code == zor::OP_PushString) {
                    m_strings.push_back(Unquote(operand));
                    v = static_cast<int64_t>(m_strings.size() - 1);
                } else if (auto it = m_globalNames.find(operand); it != m_globalNames.end()) {
                    v = it->second;
                } else {
                    return Fail(lineNumber, "unknown operand ", operand);
                }
                PutU16(m_code, static_cast<uint16_t>(v));
            } else if (layout[k] == 'f') {
                float f = 0;
                if (!ParseFloat(operand, &f)) return Fail(lineNumber, "bad decimal ", operand);
                uint32_t bits = 0;
                std::memcpy(&bits, &f, 4);
                PutU32(m_code, bits);
            } else {  // 'w'
                if (ParseInt(operand, &v)) {
                    PutU32(m_code, static_cast<uint32_t>(v));
                } else {
                    m_fixups.push_back(Fixup{m_code.size(), operand, code == zor::OP_JumpBack ? 1 : 0, after});
                    PutU32(m_code, 0);
                }
            }
        }
    }
    return Layout();
}

bool ScriptAssembler::Layout() {
    using namespace script_assembler;
    for (const Fixup& f : m_fixups) {
        auto it = m_labels.find(f.label);
        if (it == m_labels.end()) return Fail(0, "unknown label ", f.label);
        const int64_t rel = static_cast<int64_t>(it->second) - static_cast<int64_t>(f.after);
        PatchU32(m_code, f.at, static_cast<uint32_t>(f.kind == 1 ? -rel : rel));
    }
    BinaryWriter w;
    w.U8(static_cast<uint8_t>(m_stamp.size()));
    w.Text(m_stamp, false);
    w.U16(static_cast<uint16_t>(m_names.size()));
    for (const auto& [text, hash] : m_names) WriteHashedText(w, text, hash);
    w.U16(static_cast<uint16_t>(m_symbols.size()));
    for (const Symbol& s : m_symbols) {
        w.U16(s.name);
        w.U16(s.variable);
        w.U16(s.kind);
    }
    w.U16(static_cast<uint16_t>(m_imports.size()));
    for (const auto& [name, type] : m_imports) {
        w.U16(name);
        w.U16(type);
    }
    for (const std::vector<uint16_t>& list : m_lists) {
        w.U16(static_cast<uint16_t>(list.size()));
        for (uint16_t v : list) w.U16(v);
    }
    w.U16(static_cast<uint16_t>(m_builtins.size()));
    for (const auto& [b, g] : m_builtins) {
        w.U16(b);
        w.U16(g);
    }
    w.U16(static_cast<uint16_t>(m_strings.size()));
    for (const std::string& s : m_strings) {
        w.U16(static_cast<uint16_t>(s.size()));
        w.Text(s, true);
    }
    const size_t codeSize = 4 + m_globals.size() * 8 + m_code.size();
    w.U32(static_cast<uint32_t>(codeSize));
    if ((w.Size() & 1) != 0) w.U8(0);
    m_codeBlockOffset = w.Size();
    m_codeBegin = m_codeBlockOffset + 4 + m_globals.size() * 8;
    w.U16(m_codeTag);
    w.U16(static_cast<uint16_t>(m_globals.size()));
    for (const GlobalSlot& g : m_globals) {
        uint32_t payload = g.payload;
        if (!g.label.empty()) {
            auto it = m_labels.find(g.label);
            if (it == m_labels.end()) return Fail(0, "unknown label ", g.label);
            payload = static_cast<uint32_t>(m_codeBegin + it->second);
        }
        w.U32(payload);
        w.U16(g.type);
        w.U16(0);
    }
    for (const Fixup& f : m_slotFixups) {
        auto it = m_labels.find(f.label);
        if (it == m_labels.end()) return Fail(0, "unknown label ", f.label);
        PatchU32(m_code, f.at, static_cast<uint32_t>(m_codeBegin + it->second));
    }
    w.Bytes(m_code);
    m_image = w.Data();
    return true;
}

int64_t ScriptAssembler::LabelOffset(std::string_view label) const {
    auto it = m_labels.find(label);
    return it == m_labels.end() ? -1 : static_cast<int64_t>(m_codeBegin + it->second);
}

int32_t ScriptAssembler::GlobalIndex(std::string_view name) const {
    auto it = m_globalNames.find(name);
    return it == m_globalNames.end() ? -1 : it->second;
}

std::string DisassembleScriptCode(const uint8_t* code, size_t size) {
    std::ostringstream out;
    size_t pc = 0;
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(code[at] | (code[at + 1] << 8)); };
    auto i32 = [&](size_t at) {
        return static_cast<int32_t>(static_cast<uint32_t>(code[at]) | (static_cast<uint32_t>(code[at + 1]) << 8) |
                                    (static_cast<uint32_t>(code[at + 2]) << 16) |
                                    (static_cast<uint32_t>(code[at + 3]) << 24));
    };
    while (pc + 2 <= size) {
        const uint16_t op = u16(pc);
        const zor::OpcodeInfo* info = zor::FindOpcode(op);
        const std::string_view layout = info != nullptr ? info->operands : std::string_view();
        const bool counted = layout == "I" || layout == "F" || layout == "S";
        size_t need = 0;
        if (counted) {
            need = pc + 4 <= size ? 2 + static_cast<size_t>(u16(pc + 2)) * (layout == "S" ? 8 : 4) : 2;
        } else {
            for (char l : layout) need += l == 'h' ? 2 : 4;
        }
        if (info == nullptr || pc + 2 + need > size) {
            out << ".u16 " << op << "\n";
            pc += 2;
            continue;
        }
        size_t at = pc + 2;
        if (layout == "S" || layout == "I") {
            const uint16_t n = u16(at);
            at += 2;
            out << info->name;
            for (uint16_t i = 0; i < n; ++i) {
                if (layout == "S") {
                    out << " t" << u16(at + 4) << ":" << static_cast<uint32_t>(i32(at));
                    at += 8;
                } else {
                    out << " " << i32(at);
                    at += 4;
                }
            }
        } else if (layout == "F" || layout == "f") {
            // Decimals go out as raw words so no text rounding is involved.
            out << ".u16 " << op << "\n.i32";
            if (layout == "F") {
                const uint16_t n = u16(at);
                out << "\n.u16 " << n << "\n.i32";
                at += 2;
                for (uint16_t i = 0; i < n; ++i, at += 4) out << " " << i32(at);
            } else {
                out << " " << i32(at);
                at += 4;
            }
        } else {
            out << info->name;
            for (char l : layout) {
                if (l == 'h') {
                    out << " " << u16(at);
                    at += 2;
                } else {
                    out << " " << i32(at);
                    at += 4;
                }
            }
        }
        out << "\n";
        pc = at;
    }
    if (pc < size) out << "; trailing byte\n";
    return out.str();
}

std::vector<uint8_t> BuildScriptDebugInfo(const std::vector<ScriptDebugText>& sourceNames,
                                          const std::vector<ScriptDebugRange>& ranges,
                                          const std::vector<ScriptDebugText>& symbols) {
    using namespace script_assembler;
    BinaryWriter w;
    w.U16(static_cast<uint16_t>(sourceNames.size()));
    for (const ScriptDebugText& s : sourceNames) WriteHashedText(w, s.text, s.hash);
    w.U32(static_cast<uint32_t>(ranges.size()));
    for (const ScriptDebugRange& r : ranges) {
        w.U32(r.codeOffset);
        w.U16(r.first);
        w.U16(r.second);
    }
    w.U16(static_cast<uint16_t>(symbols.size()));
    for (const ScriptDebugText& s : symbols) WriteHashedText(w, s.text, s.hash);
    return w.Data();
}

}  // namespace tools
