// Chunked payload streams (stored and zlib chunks) and the stack-arena chunk inflater.

#include "engine/core/resource/resource_record_chunk_stream.h"

#include "engine/core/base/byte_reader.h"
#include "engine/core/base/debug_print.h"
#include "engine/core/task/task_scheduler.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace quon {

namespace {

// Largest compressed zlib chunk accepted from an inner stream.
constexpr std::uint32_t kMaxCompressedChunk = 2 * kPayloadChunkSize;
constexpr std::uint32_t kArenaSize = 16384;

// A bump arena on the caller's stack for zlib's state: a request that does not fit fails,
// freeing does nothing.
struct SArena {
    alignas(16) std::uint8_t bytes[kArenaSize];
    std::size_t used = 0;
};

voidpf ArenaAlloc(voidpf opaque, uInt items, uInt size) {
    auto* arena = static_cast<SArena*>(opaque);
    const std::size_t bytes = (std::size_t(items) * size + 15) & ~std::size_t(15);
    if (items != 0 && bytes / items < size) return Z_NULL;
    if (bytes > kArenaSize - arena->used) return Z_NULL;
    void* p = arena->bytes + arena->used;
    arena->used += bytes;
    std::memset(p, 0, bytes);
    return p;
}

void ArenaFree(voidpf, voidpf) {}

} // namespace

bool InflateChunk(void* destination, std::uint64_t size, std::uint64_t* outSize, const void* source,
                  std::uint64_t length) {
    if (outSize != nullptr) *outSize = 0;
    if (destination == nullptr || source == nullptr || length > 0xFFFFFFFFu) return false;
    SArena arena;
    z_stream z{};
    z.zalloc = ArenaAlloc;
    z.zfree = ArenaFree;
    z.opaque = &arena;
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    z.avail_in = static_cast<uInt>(length);
    z.next_out = static_cast<Bytef*>(destination);
    z.avail_out = static_cast<uInt>(std::min<std::uint64_t>(size, kPayloadChunkSize));
    const int rc = inflate(&z, Z_FINISH);
    const std::uint64_t produced = z.total_out;
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return false;
    if (outSize != nullptr) *outSize = produced;
    return true;
}

CTask* CChunkInflateTask::Execute() {
    std::uint64_t produced = 0;
    *m_produced = InflateChunk(m_destination, kPayloadChunkSize, &produced, m_source, m_length)
                      ? static_cast<std::int64_t>(produced)
                      : -1;
    return nullptr;
}

std::int64_t CChunkStreamBase::InflateChunksInTasks(std::uint8_t* out, std::uint64_t chunks) {
    auto* self = dynamic_cast<CTask*>(m_context);
    if (self == nullptr || self->worker == nullptr || self->allocator == nullptr || m_block == nullptr) return -1;
    struct SJob {
        const std::uint8_t* source;
        std::uint32_t length;
        std::int64_t produced;
    };
    std::vector<SJob> jobs;
    jobs.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(chunks, 4096)));
    while (jobs.size() < chunks) {
        std::uint32_t length = 0;
        if (!ReadChunkLength(length)) break;
        const std::uint8_t* source = TakeSourceInPlace(length);
        if (source == nullptr) {
            jxgl::DebugPrintf("zlib chunk of %u bytes runs past its data\n", length);
            End();
            break;
        }
        jobs.push_back({source, length, -1});
    }
    self->counter.store(static_cast<std::int32_t>(jobs.size()) + 1, std::memory_order_release);
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        CChunkInflateTask* task = NewTaskNode<CChunkInflateTask>({self, self->allocator, kTaskCreateChild},
                                                                 out + k * kPayloadChunkSize, jobs[k].source,
                                                                 jobs[k].length, &jobs[k].produced);
        if (task == nullptr) {
            // No memory for a task: inflate this chunk here and count it done.
            CChunkInflateTask inline_(out + k * kPayloadChunkSize, jobs[k].source, jobs[k].length, &jobs[k].produced);
            inline_.Execute();
            self->counter.fetch_sub(1, std::memory_order_acq_rel);
            continue;
        }
        PushReadyTask(self->worker, task);
    }
    if (self->worker->scheduler != nullptr) self->worker->scheduler->WakeTopWorker();
    CTaskScheduler::WaitCounter(self->worker, self, false);
    // Every chunk but the data's last must fill its 16384 bytes; anything else ends the stream.
    std::uint64_t done = 0;
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        if (jobs[k].produced < 0) {
            jxgl::DebugPrintf("zlib chunk of %u bytes is short or damaged\n", jobs[k].length);
            End();
            break;
        }
        done += static_cast<std::uint64_t>(jobs[k].produced);
        if (jobs[k].produced < std::int64_t(kPayloadChunkSize)) {
            if (k + 1 < jobs.size()) End();
            break;
        }
    }
    return static_cast<std::int64_t>(done);
}

void CChunkStreamBase::OpenMemory(const void* block, std::uint64_t size) {
    Close();
    m_block = static_cast<const std::uint8_t*>(block);
    m_blockSize = block != nullptr ? size : 0;
    m_blockPosition = 0;
    m_ended = block == nullptr;
}

void CChunkStreamBase::OpenInner(jxgl::IInputStream* inner) {
    Close();
    m_inner = inner;
    m_ended = inner == nullptr;
}

void CChunkStreamBase::End() {
    m_ended = true;
    m_bufferSize = 0;
    m_bufferPosition = 0;
}

void CChunkStreamBase::Close() {
    m_context = nullptr;
    if (m_inner != nullptr) m_inner->Close();
    m_inner = nullptr;
    m_block = nullptr;
    m_blockSize = 0;
    m_blockPosition = 0;
    End();
}

bool CChunkStreamBase::TakeSource(void* destination, std::uint64_t length) {
    if (m_block != nullptr) {
        if (length > m_blockSize - m_blockPosition) return false;
        std::memcpy(destination, m_block + m_blockPosition, length);
        m_blockPosition += length;
        return true;
    }
    return m_inner != nullptr && m_inner->ReadBytes(destination, 0, length) == length;
}

const std::uint8_t* CChunkStreamBase::TakeSourceInPlace(std::uint64_t length) {
    if (m_block == nullptr || length > m_blockSize - m_blockPosition) return nullptr;
    const std::uint8_t* p = m_block + m_blockPosition;
    m_blockPosition += length;
    return p;
}

bool CChunkStreamBase::SkipSource(std::uint64_t length) {
    if (m_block != nullptr) return TakeSourceInPlace(length) != nullptr;
    return m_inner != nullptr && m_inner->Skip(length) == length;
}

bool CChunkStreamBase::ReadChunkLength(std::uint32_t& length) {
    if (m_ended) return false;
    std::uint8_t bytes[4];
    if (!TakeSource(bytes, 4)) {
        End();
        return false;
    }
    length = jxgl::LoadU32(bytes);
    if (length == 0) {
        End();
        return false;
    }
    return true;
}

std::int64_t CChunkStreamBase::DecodeChunk(std::uint8_t* destination) {
    std::uint32_t length = 0;
    if (!ReadChunkLength(length)) return -1;
    if (!m_zlib) {
        if (length > kPayloadChunkSize || !TakeSource(destination, length)) {
            jxgl::DebugPrintf("stored chunk of %u bytes runs past its data\n", length);
            End();
            return -1;
        }
        return length;
    }
    const std::uint8_t* source = nullptr;
    std::vector<std::uint8_t> compressed;
    if (m_block != nullptr) {
        source = TakeSourceInPlace(length);
    } else if (length <= kMaxCompressedChunk) {
        compressed.resize(length);
        if (TakeSource(compressed.data(), length)) source = compressed.data();
    }
    std::uint64_t produced = 0;
    if (source == nullptr || !InflateChunk(destination, kPayloadChunkSize, &produced, source, length)) {
        jxgl::DebugPrintf("zlib chunk of %u bytes is short or damaged\n", length);
        End();
        return -1;
    }
    return static_cast<std::int64_t>(produced);
}

std::uint64_t CChunkStreamBase::ReadBytes(void* buffer, std::uint64_t offset, std::uint64_t length) {
    if (buffer == nullptr) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer) + offset;
    std::uint64_t done = 0;
    while (done < length) {
        if (m_bufferPosition < m_bufferSize) {
            const std::uint64_t n = std::min<std::uint64_t>(m_bufferSize - m_bufferPosition, length - done);
            std::memcpy(out + done, m_buffer + m_bufferPosition, n);
            m_bufferPosition += static_cast<std::uint32_t>(n);
            done += n;
            continue;
        }
        if (m_ended) break;
        const std::uint64_t wholeChunks = (length - done) / kPayloadChunkSize;
        if (m_zlib && m_context != nullptr && wholeChunks >= 2) {
            const std::int64_t got = InflateChunksInTasks(out + done, wholeChunks);
            if (got >= 0) {
                done += static_cast<std::uint64_t>(got);
                if (got < std::int64_t(wholeChunks * kPayloadChunkSize)) break;
                continue;
            }
        }
        if (length - done >= kPayloadChunkSize) {
            // A whole chunk fits the caller's buffer: decode it straight there.
            const std::int64_t got = DecodeChunk(out + done);
            if (got < 0) break;
            done += static_cast<std::uint64_t>(got);
            continue;
        }
        const std::int64_t got = DecodeChunk(m_buffer);
        if (got < 0) break;
        m_bufferSize = static_cast<std::uint32_t>(got);
        m_bufferPosition = 0;
    }
    return done;
}

bool CChunkStreamBase::ReadByte(std::uint8_t& out) { return ReadBytes(&out, 0, 1) == 1; }

std::uint64_t CChunkStreamBase::Skip(std::uint64_t count) {
    std::uint64_t done = 0;
    while (done < count) {
        if (m_bufferPosition < m_bufferSize) {
            const std::uint64_t n = std::min<std::uint64_t>(m_bufferSize - m_bufferPosition, count - done);
            m_bufferPosition += static_cast<std::uint32_t>(n);
            done += n;
            continue;
        }
        if (m_ended) break;
        if (!m_zlib) {
            // Stored chunks are passed over by their lengths when the skip covers them whole.
            std::uint32_t length = 0;
            if (!ReadChunkLength(length)) break;
            if (length > kPayloadChunkSize) {
                End();
                break;
            }
            if (length <= count - done) {
                if (!SkipSource(length)) {
                    End();
                    break;
                }
                done += length;
                continue;
            }
            if (!TakeSource(m_buffer, length)) {
                End();
                break;
            }
            m_bufferSize = length;
            m_bufferPosition = 0;
            continue;
        }
        // A zlib chunk's size is known only once inflated (the last may be short).
        const std::int64_t got = DecodeChunk(m_buffer);
        if (got < 0) break;
        m_bufferSize = static_cast<std::uint32_t>(got);
        m_bufferPosition = 0;
    }
    return done;
}

} // namespace quon
