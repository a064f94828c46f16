#include "engine/core/resource/resource_record_chunk_stream.h"

#include "engine/core/task/task_scheduler.h"
#include "engine/file/stream/input_stream_memory.h"
#include "tests/engine/core/task_test_arena.h"
#include "tools/base/resource_package_writer.h"
#include "tools/base/zlib_chunks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <random>
#include <vector>

namespace resource_record_chunk_stream_test {

namespace {

using namespace quon;

std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> data(size);
    std::mt19937 rng(7);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i % 251 < 120 ? i * 7 : rng());
    return data;
}

// The three ways a chunked payload is read, each opened over `payload`.
struct Reader {
    const char* name;
    tools::Compression compression;
    std::unique_ptr<CChunkStreamBase> (*open)(const std::vector<uint8_t>& payload, jxgl::CMemoryInputStream& inner);
};

const Reader kReaders[] = {
    {"zlib in memory", tools::Compression::ZlibChunks,
     [](const std::vector<uint8_t>& p, jxgl::CMemoryInputStream&) -> std::unique_ptr<CChunkStreamBase> {
         auto s = std::make_unique<CZlibChunkMemoryStream>();
         s->Open(p.data(), p.size(), nullptr);
         return s;
     }},
    {"zlib from a stream", tools::Compression::ZlibChunks,
     [](const std::vector<uint8_t>& p, jxgl::CMemoryInputStream& inner) -> std::unique_ptr<CChunkStreamBase> {
         jxgl::OpenMemoryInputStream(inner, p.data(), 0, p.size());
         auto s = std::make_unique<CZlibChunkStream>();
         s->Open(&inner);
         return s;
     }},
    {"stored in memory", tools::Compression::StoredChunks,
     [](const std::vector<uint8_t>& p, jxgl::CMemoryInputStream&) -> std::unique_ptr<CChunkStreamBase> {
         auto s = std::make_unique<CStoredChunkMemoryStream>();
         s->Open(p.data(), p.size());
         return s;
     }},
    {"stored from a stream", tools::Compression::StoredChunks,
     [](const std::vector<uint8_t>& p, jxgl::CMemoryInputStream& inner) -> std::unique_ptr<CChunkStreamBase> {
         jxgl::OpenMemoryInputStream(inner, p.data(), 0, p.size());
         auto s = std::make_unique<CStoredChunkStream>();
         s->Open(&inner);
         return s;
     }},
};

TEST(ResourceRecordChunkStream, ReadsInAnyPieceSizesGiveTheOriginalBytes) {
    const std::vector<uint8_t> data = Pattern(3 * kPayloadChunkSize + 1000);
    for (const Reader& reader : kReaders) {
        const std::vector<uint8_t> payload = tools::EncodePayload(data, reader.compression);
        for (uint64_t piece : {1ull, 1000ull, 16384ull, 40000ull, 1000000ull}) {
            jxgl::CMemoryInputStream inner;
            auto stream = reader.open(payload, inner);
            std::vector<uint8_t> out;
            std::vector<uint8_t> buffer(piece + 3);
            for (;;) {
                const uint64_t got = stream->ReadBytes(buffer.data(), 3, piece);
                out.insert(out.end(), buffer.begin() + 3, buffer.begin() + 3 + static_cast<long>(got));
                if (got < piece) break;
            }
            EXPECT_EQ(out, data) << reader.name << " piece " << piece;
            EXPECT_TRUE(stream->IsEnded());
        }
    }
}

TEST(ResourceRecordChunkStream, SkipsLandOnTheRightByte) {
    const std::vector<uint8_t> data = Pattern(2 * kPayloadChunkSize + 500);
    for (const Reader& reader : kReaders) {
        const std::vector<uint8_t> payload = tools::EncodePayload(data, reader.compression);
        for (uint64_t first : {0ull, 10ull, 16384ull, 20000ull, 32768ull}) {
            jxgl::CMemoryInputStream inner;
            auto stream = reader.open(payload, inner);
            uint8_t b = 0;
            if (first > 0) {
                ASSERT_TRUE(stream->ReadByte(b));
            }
            EXPECT_EQ(stream->Skip(first), first) << reader.name;
            ASSERT_TRUE(stream->ReadByte(b)) << reader.name;
            EXPECT_EQ(b, data[first + (first > 0 ? 1 : 0)]) << reader.name << " skip " << first;
        }
        jxgl::CMemoryInputStream inner;
        auto stream = reader.open(payload, inner);
        EXPECT_EQ(stream->Skip(1u << 20), data.size()) << reader.name;  // a skip past the end stops there
    }
}

TEST(ResourceRecordChunkStream, DamagedChunksEndTheStreamWithTheBytesSoFar) {
    const std::vector<uint8_t> data = Pattern(2 * kPayloadChunkSize + 100);
    for (const Reader& reader : kReaders) {
        const std::vector<uint8_t> good = tools::EncodePayload(data, reader.compression);
        const uint32_t firstLength = good[0] | good[1] << 8 | good[2] << 16 | good[3] << 24;
        const size_t second = 4 + firstLength;
        struct Case {
            const char* what;
            std::vector<uint8_t> payload;
            uint64_t expected;
        };
        std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(second + 10));
        std::vector<uint8_t> longLength = good;
        longLength[second + 3] = 0x7F;  // second chunk claims ~2 GiB
        std::vector<uint8_t> corrupt = good;
        corrupt[second + 4 + 2] ^= 0xFF;
        corrupt[second + 4 + 3] ^= 0xFF;
        corrupt[second + 4 + 7] ^= 0xFF;
        const std::vector<Case> cases = {
            {"truncated second chunk", truncated, kPayloadChunkSize},
            {"length past the data", longLength, kPayloadChunkSize},
            {"first length 0 reads as empty", {0, 0, 0, 0, 1, 2, 3}, 0},
            {"no length at all", {}, 0},
        };
        for (const Case& c : cases) {
            jxgl::CMemoryInputStream inner;
            auto stream = reader.open(c.payload, inner);
            std::vector<uint8_t> out(data.size());
            EXPECT_EQ(stream->ReadBytes(out.data(), 0, out.size()), c.expected) << reader.name << ": " << c.what;
            EXPECT_TRUE(stream->IsEnded());
        }
        if (reader.compression == tools::Compression::ZlibChunks) {
            jxgl::CMemoryInputStream inner;
            auto stream = reader.open(corrupt, inner);
            std::vector<uint8_t> out(data.size());
            EXPECT_EQ(stream->ReadBytes(out.data(), 0, out.size()), kPayloadChunkSize) << reader.name;
        }
    }
    // A stored chunk above 16384 bytes is refused.
    std::vector<uint8_t> big(4 + kPayloadChunkSize + 1, 1);
    big[0] = 0x01;
    big[1] = 0x40;
    big[2] = 0;
    big[3] = 0;
    CStoredChunkMemoryStream stored;
    stored.Open(big.data(), big.size());
    uint8_t b = 0;
    EXPECT_FALSE(stored.ReadByte(b));
}

TEST(ResourceRecordChunkStream, InflateChunkNeedsACompleteStreamThatFits) {
    const std::vector<uint8_t> data = Pattern(kPayloadChunkSize);
    tools::BinaryWriter w;
    tools::WriteZlibBlock(w, data);
    const std::vector<uint8_t>& block = w.Data();
    std::vector<uint8_t> out(kPayloadChunkSize);
    uint64_t size = 0;
    ASSERT_TRUE(InflateChunk(out.data(), out.size(), &size, block.data() + 4, block.size() - 4));
    EXPECT_EQ(size, kPayloadChunkSize);
    EXPECT_EQ(out, data);
    EXPECT_FALSE(InflateChunk(out.data(), 100, &size, block.data() + 4, block.size() - 4));  // no room
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(InflateChunk(out.data(), out.size(), &size, block.data() + 4, block.size() - 10));  // cut short
}

// Runs `body` as a task on a scheduler with `workers` workers and waits for it to finish.
class CBodyTask final : public CTask {
public:
    CBodyTask(std::function<void(CTask*)> body, std::atomic<bool>* done) : m_body(std::move(body)), m_done(done) {}
    CTask* Execute() override {
        m_body(this);
        m_done->store(true);
        return nullptr;
    }

private:
    std::function<void(CTask*)> m_body;
    std::atomic<bool>* m_done;
};

void RunAsTask(uint32_t workers, std::function<void(CTask*)> body) {
    test::TaskArena arena;
    CTaskScheduler scheduler;
    STaskSchedulerParams params;
    params.workerCount = workers;
    params.stackSize = 256 * 1024;
    ASSERT_TRUE(scheduler.Start(nullptr, arena.Get(), nullptr, params, 0));
    std::atomic<bool> done{false};
    CBodyTask* task = NewTaskNode<CBodyTask>({nullptr, arena.Get(), 0}, std::move(body), &done);
    ASSERT_NE(task, nullptr);
    PushReadyTask(scheduler.GetWorker(0), task);
    scheduler.WakeTopWorker();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(done.load());
    while (scheduler.GetIdleCount() != static_cast<int32_t>(workers) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    scheduler.Stop();
}

TEST(ResourceRecordChunkStreamConcurrency, LargeReadsInflateOneChunkPerTask) {
    const std::vector<uint8_t> data = Pattern(9 * kPayloadChunkSize + 777);
    const std::vector<uint8_t> payload = tools::EncodePayload(data, tools::Compression::ZlibChunks);
    std::vector<uint8_t> corrupt = payload;
    const uint32_t first = corrupt[0] | corrupt[1] << 8 | corrupt[2] << 16 | corrupt[3] << 24;
    const uint32_t second = corrupt[4 + first] | corrupt[5 + first] << 8 | corrupt[6 + first] << 16 | corrupt[7 + first] << 24;
    corrupt[4 + first + 4 + second - 2] ^= 0x55;  // the second chunk's checksum
    for (uint32_t workers : {1u, 3u}) {
        RunAsTask(workers, [&](CTask* self) {
            CZlibChunkMemoryStream stream;
            stream.Open(payload.data(), payload.size(), self);
            std::vector<uint8_t> out(data.size() + 100);
            EXPECT_EQ(stream.ReadBytes(out.data(), 0, 100), 100u);  // a partial chunk first
            EXPECT_EQ(stream.ReadBytes(out.data(), 100, out.size() - 100), data.size() - 100);
            out.resize(data.size());
            EXPECT_EQ(out, data);

            CZlibChunkMemoryStream damaged;
            damaged.Open(corrupt.data(), corrupt.size(), self);
            std::vector<uint8_t> part(data.size());
            EXPECT_EQ(damaged.ReadBytes(part.data(), 0, part.size()), kPayloadChunkSize);
            EXPECT_TRUE(damaged.IsEnded());
            EXPECT_TRUE(std::equal(part.begin(), part.begin() + kPayloadChunkSize, data.begin()));
        });
    }
}

} // namespace

}  // namespace resource_record_chunk_stream_test
