#pragma once
// SByteStream: the cursor every save record, battle snapshot section and battle packet is
// serialised on. One routine per record serves both directions: modes 0 and 1 write and read
// values in memory order, 2 and 3 with each value's bytes reversed; a serialiser reads when
// the mode has a bit other than bit 1 set (modes 1 and 3).
//
//   SByteStream stream = MakeByteStream(buffer, size, 39, kStreamWrite);
//   CRecordFields fields(stream);
//   fields.Value(record.money);                       // stored at every version
//   fields.Value(record.saveTime, 26);                // from version 26; older images: 0
//   fields.Array(record.corpsSlot, 13, uint8_t(255)); // from version 13; older images: 255 each
//   if (!fields.Ok()) ...                             // the stream ran out of bytes
//
// The two ordered copy routines move bytes without any check, as their other callers expect;
// CRecordFields checks every value against the bytes the stream was given and fails the
// record instead of reading or writing past them.

#include <cstddef>
#include <cstdint>
#include <type_traits>

/// Stream modes.
inline constexpr uint32_t kStreamWrite = 0;
inline constexpr uint32_t kStreamRead = 1;
inline constexpr uint32_t kStreamWriteSwapped = 2;
inline constexpr uint32_t kStreamReadSwapped = 3;

/// The byte stream.
struct SByteStream {
    uint8_t* base = nullptr;
    uint8_t* current = nullptr;
    uint32_t size = 0;      ///< bytes from base
    int32_t version = 0;    ///< format version of what is read or written
    uint32_t mode = 0;
};

/// A stream over `size` bytes at `base`, at its start.
inline SByteStream MakeByteStream(void* base, uint32_t size, int32_t version, uint32_t mode) {
    auto* bytes = static_cast<uint8_t*>(base);
    return SByteStream{bytes, bytes, size, version, mode};
}
/// Whether the stream reads (modes 1 and 3).
inline bool StreamReads(const SByteStream& stream) { return (stream.mode & ~2u) != 0; }
/// Bytes left between the current pointer and the end.
inline uint64_t StreamRemaining(const SByteStream& stream) {
    return stream.size - static_cast<uint64_t>(stream.current - stream.base);
}

/// Copies n bytes from the current pointer to `destination` (reversed in modes 2 and 3) and
/// advances; answers n. Unchecked: the caller bounds the access.
uint64_t ReadStreamBytesOrdered(SByteStream& stream, void* destination, uint64_t n);
/// Copies n bytes from `source` to the current pointer (reversed in modes 2 and 3) and
/// advances; answers n. Unchecked: the caller bounds the access.
uint64_t WriteStreamBytesOrdered(SByteStream& stream, const void* source, uint64_t n);

/// Field-by-field serialisation of one record on a stream, in either direction, checked.
class CRecordFields {
public:
    explicit CRecordFields(SByteStream& stream) : m_stream(stream), m_reads(StreamReads(stream)) {}

    /// A value stored from format version `from`; reading an older image stores `absent`.
    template <class T>
    void Value(T& value, int32_t from = 0, T absent = T{}) {
        static_assert(std::is_arithmetic_v<T>);
        if (m_stream.version < from) {
            if (m_reads) value = absent;
            return;
        }
        Move(&value, sizeof(T));
    }
    /// Elements [first, first + count) of an array, each stored like Value.
    template <class T, size_t N>
    void Array(T (&values)[N], int32_t from = 0, T absent = T{}, size_t first = 0, size_t count = N) {
        for (size_t i = first; i < first + count && i < N; ++i) Value(values[i], from, absent);
    }
    /// False once a value did not fit in the stream's bytes (nothing was moved for it).
    bool Ok() const { return m_ok; }
    bool Reads() const { return m_reads; }
    int32_t Version() const { return m_stream.version; }

private:
    void Move(void* value, uint64_t n);

    SByteStream& m_stream;
    bool m_reads;
    bool m_ok = true;
};
