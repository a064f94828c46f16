// The byte stream's ordered copies and the checked field moves (see save_stream.h).

#include "game/data/record/save_stream.h"

#include <cstring>

uint64_t ReadStreamBytesOrdered(SByteStream& stream, void* destination, uint64_t n) {
    auto* out = static_cast<uint8_t*>(destination);
    if (stream.mode == kStreamWriteSwapped || stream.mode == kStreamReadSwapped) {
        for (uint64_t i = 0; i < n; ++i) out[i] = stream.current[n - 1 - i];
    } else if (n != 0) {
        std::memcpy(out, stream.current, n);
    }
    stream.current += n;
    return n;
}

uint64_t WriteStreamBytesOrdered(SByteStream& stream, const void* source, uint64_t n) {
    const auto* in = static_cast<const uint8_t*>(source);
    if (stream.mode == kStreamWriteSwapped || stream.mode == kStreamReadSwapped) {
        for (uint64_t i = 0; i < n; ++i) stream.current[i] = in[n - 1 - i];
    } else if (n != 0) {
        std::memcpy(stream.current, in, n);
    }
    stream.current += n;
    return n;
}

void CRecordFields::Move(void* value, uint64_t n) {
    if (!m_ok || m_stream.current == nullptr || StreamRemaining(m_stream) < n) {
        m_ok = false;
        return;
    }
    if (m_reads) {
        ReadStreamBytesOrdered(m_stream, value, n);
    } else {
        WriteStreamBytesOrdered(m_stream, value, n);
    }
}
