// The model buffer factory; see model_buffer_factory.h.

#include "engine/scene/resource/model_buffer_factory.h"

namespace quon {

namespace model_buffer_factory {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace model_buffer_factory

uint32_t CModelBufferFactory::HashName(const char* text, uint32_t maxLength) {
    using model_buffer_factory::HexDigit;
    if (text != nullptr && maxLength > 1 && text[0] == '@' && HexDigit(text[1]) >= 0) {
        uint32_t value = 0;
        for (uint32_t i = 1; i < maxLength && i <= 8; ++i) {
            const int digit = HexDigit(text[i]);
            if (digit < 0) break;
            value = value << 4 | static_cast<uint32_t>(digit);
        }
        return value;
    }
    return jxgl::HashModelName(text, maxLength);
}

} // namespace quon
