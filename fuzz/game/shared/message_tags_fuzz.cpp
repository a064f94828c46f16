// Runs arbitrary text (any bytes up to a terminator, inside or past the 1024-byte limit)
// through every message-tag pass, the select-tag and colour-placeholder rewrites and the
// partial-display copies. Byte 0 picks the language and the flags; the rest is the text.

#include "game/shared/message_tags.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);  // may hold zeros
    const char* source = text.c_str();
    char out[kMessageBufferSize];
    ConvertColourTags(out, source);
    ConvertMarkTags(out, source);
    ConvertAtTags(out, source);
    ConvertCodeTags(out, source);
    ToFullWidth(out, source, (data[0] & 1) != 0, (data[0] & 2) != 0, data[0] >> 4);
    SMessageParam params[2];
    params[0].tagType = 10;
    params[0].value = 7;
    params[1].tagType = 18;
    params[1].value = data[0];
    ExpandMessageParamTags(out, source, {params, 2}, 1);
    int32_t values[2] = {};
    ExtractSelectTags(out, source, values, 2);
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    const int32_t colours[6] = {0, 1, 2, 0, 1, 2};
    ApplyValueColourTags(copy.data(), colours);
    volatile uint32_t count = CountTextCharacters(source);
    (void)count;
    CopyLeadingCharacters(out, sizeof out, source, data[0]);
    CopyCharactersFrom(out, sizeof out, source, data[0] & 15, data[0] >> 4);
    return 0;
}

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds) {
    const char* texts[] = {
        "\x01" "a[r]red[/] [*] [#n] [@a@b] [`x] [$ABCD] [s2]w[s4]",
        "\x03" "Full width 0123 \"'*\\ [tag] \xE3\x81\x82",
        "\x10" "[0:T2] [1:T10] [v]a %s #i [v]b",
        "\x22" "line\nbreak \x1B" "Cxx \x1B" "A end\xE3\x80",
    };
    for (const char* text : texts) seeds->emplace_back(text, text + std::char_traits<char>::length(text));
}
