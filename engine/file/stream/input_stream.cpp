// Default operations of the input-stream interface (see input_stream.h).

#include "engine/file/stream/input_stream.h"

namespace jxgl {

uint64_t IInputStream::Skip(uint64_t count) {
    uint64_t skipped = 0;
    uint8_t byte = 0;
    while (skipped < count && ReadByte(byte)) ++skipped;
    return skipped;
}

uint64_t IInputStream::ReadBytes(void* buffer, uint64_t offset, uint64_t length) {
    if (buffer == nullptr) return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer) + offset;
    uint64_t done = 0;
    while (done < length && ReadByte(out[done])) ++done;
    return done;
}

} // namespace jxgl
