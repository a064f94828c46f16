#pragma once
// A look-ahead stream: a load that has already read the first bytes of a resource to test
// a magic wraps the resource stream in it, and the reader it hands the stream to sees those
// bytes again before the rest.
//
//   std::uint8_t head[16];
//   if (stream->ReadBytes(head, 0, 16) != 16) return nullptr;
//   quon::CHeadBufferedInputStream ahead(stream, head, 16);
//   ReadWholeFile(ahead);                 // starts at the resource's first byte
//
// The head is copied (at most kMaxHead bytes); the inner stream is borrowed and never closed.

#include "engine/file/stream/input_stream.h"

#include <cstdint>

namespace quon {

class CHeadBufferedInputStream final : public jxgl::IInputStream {
public:
    /// The largest head it keeps.
    static constexpr std::uint32_t kMaxHead = 16;

    /// Serves `headLength` bytes of `head` (cut to kMaxHead), then `inner`.
    CHeadBufferedInputStream(jxgl::IInputStream* inner, const void* head, std::uint32_t headLength);

    /// Forgets the inner stream (head length and position 0) without closing it.
    void Close() override;
    /// Skips through the rest of the head, then on the inner stream.
    std::uint64_t Skip(std::uint64_t count) override;
    bool ReadByte(std::uint8_t& out) override;
    /// Serves the unread head bytes first, the rest of the request from the inner stream.
    std::uint64_t ReadBytes(void* buffer, std::uint64_t offset, std::uint64_t length) override;

    /// Bytes delivered so far.
    std::uint64_t Position() const { return m_position; }

private:
    jxgl::IInputStream* m_inner;
    std::uint8_t m_head[kMaxHead] = {};
    std::uint32_t m_headLength;
    std::uint64_t m_position = 0;
};

} // namespace quon
