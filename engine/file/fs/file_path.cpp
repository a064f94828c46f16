// Path normalisation into fixed buffers.

#include "engine/file/fs/file_path.h"

#include "engine/file/fs/file_types.h"

namespace jxgl {

namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }
bool IsControl(char16_t c) { return c < 0x20; }

} // namespace

int32_t PathLength(const char16_t* text) {
    int32_t length = 0;
    if (text == nullptr) return 0;
    while (text[length] != 0) ++length;
    return length;
}

int32_t NormalizePath(const char16_t* base, const char16_t* relative, char16_t* out, int32_t capacity,
                      char16_t separator) {
    if (out == nullptr || capacity < 1) return kFileErrorInvalidArgument;
    out[0] = 0;
    if (base == nullptr) base = u"";
    if (relative == nullptr) relative = u"";
    // The length kept below `capacity` at all times, so the terminator always fits.
    int32_t length = 0;
    auto fail = [&](int32_t code) {
        out[0] = 0;
        return code;
    };
    for (const char16_t* p = base; *p != 0; ++p) {
        if (IsControl(*p)) return fail(kFileErrorBadPath);
        if (length + 1 >= capacity) return fail(kFileErrorText);
        out[length++] = IsSeparator(*p) ? separator : *p;  // surrogate pairs are copied unit by unit, whole
    }
    const char16_t* p = relative;
    while (*p != 0) {
        const char16_t* start = p;
        while (*p != 0 && !IsSeparator(*p)) {
            if (IsControl(*p)) return fail(kFileErrorBadPath);
            ++p;
        }
        const int32_t partLength = static_cast<int32_t>(p - start);
        const bool endsWithSeparator = *p != 0 && p[1] == 0;
        if (partLength == 0) {
            // An empty component: two separators in a row, or a leading separator (a rooted
            // rest is handled by the caller, which passes it without the separator).
            return fail(kFileErrorBadPath);
        }
        if (partLength == 1 && start[0] == u'.') {
            // skipped
        } else if (partLength == 2 && start[0] == u'.' && start[1] == u'.') {
            int32_t cut = length;
            while (cut > 0 && out[cut - 1] != separator) --cut;
            if (cut == 0) return fail(kFileErrorBadPath);
            length = cut - 1;
        } else {
            if (length + 1 + partLength + 1 > capacity) return fail(kFileErrorText);
            out[length++] = separator;
            for (int32_t i = 0; i < partLength; ++i) out[length++] = start[i];
        }
        if (*p != 0) ++p;  // past the separator
        if (endsWithSeparator) {
            if (length + 2 > capacity) return fail(kFileErrorText);
            out[length++] = separator;
        }
    }
    out[length] = 0;
    return kFileOk;
}

} // namespace jxgl
