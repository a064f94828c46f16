// Fuzz target for path normalisation and the platform's full-path rule: every input, as
// UTF-16 units (a base and a relative path split at the first NUL unit, the separator chosen
// by the first byte), must either be refused with a code or give a terminated path that fits
// its buffer; from an empty base it starts with the separator and holds no "." or ".."
// component.

#include "engine/file/fs/file_path.h"
#include "engine/file/fs/file_types.h"
#include "platform/fs/path_map.h"
#include "tools/base/binary_writer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckNormalized(const char16_t* out, int32_t capacity, char16_t separator) {
    const int32_t length = jxgl::PathLength(out);
    Check(length < capacity);
    if (length == 0) return;
    Check(out[0] == separator);
    std::u16string_view text(out, static_cast<size_t>(length));
    size_t start = 1;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::u16string_view::npos) end = text.size();
        const std::u16string_view part = text.substr(start, end - start);
        Check(part != u"." && part != u"..");
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const char16_t separator = (data[0] & 1) != 0 ? u'\\' : u'/';
    std::u16string units;
    for (size_t i = 1; i + 1 < size; i += 2) units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const size_t split = units.find(u'\0');
    const std::u16string base = units.substr(0, split);
    const std::u16string relative = split == std::u16string::npos ? std::u16string() : units.substr(split + 1);
    const std::u16string relativeText = relative.substr(0, relative.find(u'\0'));

    for (const int32_t capacity : {jxgl::kFilePathCapacity, 16}) {
        std::vector<char16_t> out(static_cast<size_t>(capacity), u'#');
        const int32_t result = jxgl::NormalizePath(base.c_str(), relativeText.c_str(), out.data(), capacity, separator);
        if (result == jxgl::kFileOk) {
            // The base is trusted text (a mount's own directory): only a bare relative path is
            // checked for its shape.
            Check(jxgl::PathLength(out.data()) < capacity);
            if (base.empty()) CheckNormalized(out.data(), capacity, separator);
        } else {
            Check(result == jxgl::kFileErrorBadPath || result == jxgl::kFileErrorText);
            Check(out[0] == 0);
        }
    }

    std::u16string full;
    if (platform::fs::GetFullPathName(units, full) == 0 && !(full.size() >= 2 && full[0] == u'\\' && full[1] == u'\\')) {
        const std::u16string_view drive = platform::fs::DrivePart(full);
        Check(!drive.empty());
        Check(full.size() > drive.size() && full[drive.size()] == u'\\');
        for (const std::u16string_view bad : {std::u16string_view(u"\\..\\"), std::u16string_view(u"\\.\\")}) {
            Check(full.find(bad) == std::u16string::npos);
        }
    }
    return 0;
}

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds) {
    const std::u16string_view samples[][2] = {
        {u"/game", u"x/../y"}, {u"", u"DATA:movie/op.bin"}, {u"\\save", u"..\\..\\slot0.dat"},
        {u"", u"C:\\game\\LINKDATA0.IDX"}, {u"/a", u"b/./c/"},
    };
    for (const auto& sample : samples) {
        tools::BinaryWriter writer;
        writer.U8(0);
        for (char16_t c : sample[0]) writer.U16(c);
        writer.U16(0);
        for (char16_t c : sample[1]) writer.U16(c);
        seeds->push_back(writer.Data());
    }
}
