// The ini-file settings store. The file is parsed into lines that keep their text, so a
// rewrite changes only the line of the value written and keeps comments, unknown lines
// and the user's spelling of names.

#include "platform/fs/file_settings_store.h"

#include "platform/base/log.h"
#include "platform/base/unicode.h"
#include "platform/fs/small_file.h"
#include "platform/fs/user_folders.h"

#include <string>
#include <vector>

namespace platform {

namespace {

// The game stores a few dozen values; a file far larger than that is not ours.
constexpr size_t kMaxFileBytes = 1024 * 1024;

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A name the file can hold so that it reads back as itself: no line breaks or other
// control characters, no blanks at either end (they are trimmed when read), and for value
// names nothing that would make the line a section, a comment or split it at '='.
bool IsStorableName(std::string_view name, bool isValueName) {
    if (name.empty() || IsBlank(name.front()) || IsBlank(name.back())) return false;
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
        if (isValueName && c == '=') return false;
    }
    if (isValueName && (name.front() == '[' || name.front() == ';' || name.front() == '#')) return false;
    return true;
}

// Decimal digits only, at most 0xFFFFFFFF; anything else is not a DWORD.
std::optional<uint32_t> ParseDword(std::string_view text) {
    text = Trim(text);
    if (text.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

struct Line {
    enum class Kind { Other, Section, Entry };
    Kind kind = Kind::Other;
    std::string text;   // the line as read or written, without its line break
    std::string name;   // section path or value name, trimmed
    std::string value;  // entry text after '=', trimmed
};

Line ParseLine(std::string_view raw) {
    Line line;
    line.text = std::string(raw);
    const std::string_view t = Trim(raw);
    if (t.empty() || t.front() == ';' || t.front() == '#') return line;
    if (t.front() == '[') {
        if (t.size() >= 2 && t.back() == ']') {
            line.kind = Line::Kind::Section;
            line.name = std::string(Trim(t.substr(1, t.size() - 2)));
        }
        return line;
    }
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos || eq == 0) return line;
    line.kind = Line::Kind::Entry;
    line.name = std::string(Trim(t.substr(0, eq)));
    line.value = std::string(Trim(t.substr(eq + 1)));
    return line;
}

Line MakeEntry(std::string name, uint32_t value) {
    Line line;
    line.kind = Line::Kind::Entry;
    line.value = std::to_string(value);
    line.text = name + "=" + line.value;
    line.name = std::move(name);
    return line;
}

struct Document {
    std::vector<Line> lines;

    void Parse(std::string_view text) {
        while (!text.empty()) {
            const size_t end = text.find('\n');
            lines.push_back(ParseLine(text.substr(0, end)));
            text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        }
    }

    std::string Serialize() const {
        std::string out;
        for (const Line& line : lines) {
            out += line.text;
            out += '\n';
        }
        return out;
    }

    bool HasSection(std::string_view key) const {
        for (const Line& line : lines) {
            if (line.kind == Line::Kind::Section && EqualsIgnoringAsciiCase(line.name, key)) return true;
        }
        return false;
    }

    // The first entry named `name` in any section named `key`; -1 when none.
    int FindEntry(std::string_view key, std::string_view name) const {
        bool inKey = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& line = lines[i];
            if (line.kind == Line::Kind::Section) {
                inKey = EqualsIgnoringAsciiCase(line.name, key);
            } else if (inKey && line.kind == Line::Kind::Entry && EqualsIgnoringAsciiCase(line.name, name)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    void AddSection(std::string_view key) {
        if (!lines.empty() && !Trim(lines.back().text).empty()) lines.push_back(Line{});
        Line header;
        header.kind = Line::Kind::Section;
        header.name = std::string(key);
        header.text = "[" + header.name + "]";
        lines.push_back(std::move(header));
    }

    // Puts a new entry after the last non-blank line of the first section named `key`.
    void AddEntry(std::string_view key, Line entry) {
        size_t insertAt = lines.size();
        bool found = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].kind == Line::Kind::Section) {
                if (found) break;
                if (EqualsIgnoringAsciiCase(lines[i].name, key)) {
                    found = true;
                    insertAt = i + 1;
                }
            } else if (found && !Trim(lines[i].text).empty()) {
                insertAt = i + 1;
            }
        }
        if (!found) {
            AddSection(key);
            insertAt = lines.size();
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(entry));
    }
};

// Loads the file; false when it exists but cannot be read, so that it is not overwritten.
bool Load(const std::filesystem::path& file, Document& doc) {
    if (file.empty()) return false;
    std::string text;
    const FileReadStatus status = ReadSmallFile(file, text, kMaxFileBytes);
    if (status == FileReadStatus::Missing) return true;
    if (status != FileReadStatus::Ok) {
        Log(LogLevel::Warning, "settings: \"" + file.string() + "\" cannot be read; its values count as missing");
        return false;
    }
    doc.Parse(text);
    return true;
}

// The refused name is not echoed: it may hold the very line breaks that make it unusable.
bool CheckNames(const std::string& key, const std::string* name) {
    if (!IsStorableName(key, false)) {
        Log(LogLevel::Warning, "settings: refused a key path the settings file cannot hold");
        return false;
    }
    if (name != nullptr && !IsStorableName(*name, true)) {
        Log(LogLevel::Warning, "settings: refused a value name the settings file cannot hold");
        return false;
    }
    return true;
}

} // namespace

std::filesystem::path FileSettingsStore::DefaultPath() {
    const std::filesystem::path config = ConfigHome();
    if (config.empty()) return {};
    return config / kGameFolder / "registry.ini";
}

FileSettingsStore::FileSettingsStore(std::filesystem::path file) : m_file(std::move(file)) {}

bool FileSettingsStore::OpenKey(std::u16string_view keyPath) {
    const std::string key = ToUtf8(keyPath);
    std::lock_guard<std::mutex> lock(m_mutex);
    Document doc;
    return Load(m_file, doc) && doc.HasSection(key);
}

bool FileSettingsStore::CreateKey(std::u16string_view keyPath) {
    const std::string key = ToUtf8(keyPath);
    if (!CheckNames(key, nullptr)) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    Document doc;
    if (!Load(m_file, doc)) return false;
    if (doc.HasSection(key)) return true;
    doc.AddSection(key);
    return WriteFileAtomically(m_file, doc.Serialize());
}

std::optional<uint32_t> FileSettingsStore::ReadDword(std::u16string_view keyPath, std::u16string_view valueName) {
    const std::string key = ToUtf8(keyPath);
    const std::string name = ToUtf8(valueName);
    std::lock_guard<std::mutex> lock(m_mutex);
    Document doc;
    if (!Load(m_file, doc)) return std::nullopt;
    const int index = doc.FindEntry(key, name);
    if (index < 0) return std::nullopt;
    return ParseDword(doc.lines[static_cast<size_t>(index)].value);
}

bool FileSettingsStore::WriteDword(std::u16string_view keyPath, std::u16string_view valueName, uint32_t value) {
    const std::string key = ToUtf8(keyPath);
    std::string name = ToUtf8(valueName);
    if (!CheckNames(key, &name)) return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    Document doc;
    if (!Load(m_file, doc)) return false;
    const int index = doc.FindEntry(key, name);
    if (index >= 0) {
        Line& line = doc.lines[static_cast<size_t>(index)];
        if (ParseDword(line.value) == value) return true;
        line = MakeEntry(line.name, value);  // keeps the spelling already in the file
    } else {
        doc.AddEntry(key, MakeEntry(std::move(name), value));
    }
    return WriteFileAtomically(m_file, doc.Serialize());
}

} // namespace platform
