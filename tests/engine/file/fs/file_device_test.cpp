// The device threads: chunk sizes per device, bursts of equal-priority transfers taking
// turns, higher priorities overtaking after one chunk, stopping with a request queued, and
// the failures of callback files. Files are callback files served from memory, so the tests
// see every transfer the device makes and can hold one inside a callback.

#include "engine/file/fs/file_device.h"

#include "engine/file/fs/file_system.h"
#include "tests/engine/file/file_system_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace file_device_test {

using namespace jxgl;

namespace {

// Every read any callback file served, in order: (file id, bytes asked).
struct ReadLog {
    std::mutex lock;
    std::vector<std::pair<int, uint64_t>> reads;

    std::vector<std::pair<int, uint64_t>> Take() {
        std::lock_guard<std::mutex> hold(lock);
        return reads;
    }
};

// A file served from memory through SFileCallbacks; the user value is its address.
struct MemoryFile {
    MemoryFile(int id, ReadLog& log, size_t size) : id(id), log(log), data(size) {
        for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7 + id);
    }

    int id;
    ReadLog& log;
    std::vector<uint8_t> data;
    uint64_t position = 0;
    int closes = 0;
    int reads = 0;
    int32_t readResult = 0;      // returned by every read
    uint64_t readShortBy = 0;    // bytes each read leaves out
    int64_t seekSkew = 0;        // where a seek lands past the asked offset
    int holdRead = 0;            // the read (1-based) that waits inside the callback until released
    std::mutex gate;
    std::condition_variable changed;
    bool held = false;
    bool released = false;

    uint64_t User() { return reinterpret_cast<uint64_t>(this); }

    void WaitUntilHeld() {
        std::unique_lock<std::mutex> hold(gate);
        ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(20), [&] { return held; }));
    }
    void Release() {
        std::lock_guard<std::mutex> hold(gate);
        released = true;
        changed.notify_all();
    }

    static MemoryFile& Of(uint64_t user) { return *reinterpret_cast<MemoryFile*>(user); }

    static SFileCallbacks Callbacks(int32_t media) {
        SFileCallbacks c;
        c.media = media;
        c.open = [](const char*, uint32_t, uint64_t* file, uint64_t) {
            *file = 77;
            return 0;
        };
        c.close = [](uint64_t, uint64_t user) { ++Of(user).closes; };
        c.read = [](uint64_t, void* buffer, uint64_t size, uint64_t* done, uint64_t user) {
            MemoryFile& f = Of(user);
            {
                std::lock_guard<std::mutex> hold(f.log.lock);
                f.log.reads.emplace_back(f.id, size);
            }
            if (++f.reads == f.holdRead) {
                std::unique_lock<std::mutex> hold(f.gate);
                f.held = true;
                f.changed.notify_all();
                f.changed.wait_for(hold, std::chrono::seconds(20), [&] { return f.released; });
            }
            const uint64_t left = f.position < f.data.size() ? f.data.size() - f.position : 0;
            const uint64_t n = std::min(size, left) - std::min(std::min(size, left), f.readShortBy);
            std::memcpy(buffer, f.data.data() + f.position, n);
            f.position += n;
            *done = n;
            return f.readResult;
        };
        c.write = [](uint64_t, const void* buffer, uint64_t size, uint64_t* done, uint64_t user) {
            MemoryFile& f = Of(user);
            {
                std::lock_guard<std::mutex> hold(f.log.lock);
                f.log.reads.emplace_back(-f.id, size);  // writes logged with a negative id
            }
            if (f.data.size() < f.position + size) f.data.resize(f.position + size);
            std::memcpy(f.data.data() + f.position, buffer, size);
            f.position += size;
            *done = size;
            return 0;
        };
        c.seek = [](uint64_t, int64_t offset, int32_t, uint64_t* landed, uint64_t user) {
            MemoryFile& f = Of(user);
            f.position = static_cast<uint64_t>(offset + f.seekSkew);
            *landed = f.position;
            return 0;
        };
        c.getSize = [](uint64_t, uint64_t* size, uint64_t user) {
            *size = Of(user).data.size();
            return 0;
        };
        c.getDates = [](uint64_t, SFileDate* created, SFileDate* written, SFileDate* accessed, uint64_t) {
            for (SFileDate* d : {created, written, accessed}) {
                if (d != nullptr) *d = SFileDate{2024, 5, 6, 7, 8, 9, 0};
            }
            return 0;
        };
        return c;
    }
};

class FileDeviceThread : public ::testing::Test {
protected:
    FileDeviceThread() : m_fs(kFileSystemDisc | kFileSystemHdd | kFileSystemNw, 8, 1) {}
    void SetUp() override { ASSERT_EQ(m_fs.CreateResult(), 0); }

    uint64_t Open(MemoryFile& file, const SFileCallbacks& callbacks, int32_t priority = 2) {
        uint64_t handle = 0;
        EXPECT_EQ(m_fs->OpenCallbackFile(u"mem.bin", kFileOpenRead, priority, &callbacks, file.User(), &handle, false),
                  0);
        return handle;
    }
    void Close(uint64_t handle) { EXPECT_EQ(m_fs->CloseFile(&handle, false), 0); }

    test::FileSystemInBlock m_fs;
    ReadLog m_log;
};

std::vector<std::pair<int, uint64_t>> Runs(std::initializer_list<std::pair<int, int>> runs, uint64_t chunk) {
    std::vector<std::pair<int, uint64_t>> out;
    for (const auto& [id, count] : runs) {
        for (int i = 0; i < count; ++i) out.emplace_back(id, chunk);
    }
    return out;
}

TEST_F(FileDeviceThread, EqualPrioritiesTakeTurnsAfterABurstOfTenChunks) {
    struct Case {
        size_t size;
        std::vector<std::pair<int, uint64_t>> expected;
    };
    const Case cases[] = {
        {size_t{8} << 20, Runs({{1, 10}, {2, 10}, {1, 6}, {2, 6}}, 524288)},
        {size_t{4} << 20, Runs({{1, 8}, {2, 8}}, 524288)},
    };
    for (const Case& c : cases) {
        ReadLog log;
        MemoryFile a(1, log, c.size), b(2, log, c.size);
        a.holdRead = 1;  // b is queued while a's first chunk is under way
        const SFileCallbacks callbacks = MemoryFile::Callbacks(1);
        const uint64_t ha = Open(a, callbacks), hb = Open(b, callbacks);
        std::vector<uint8_t> bufferA(c.size), bufferB(c.size);
        ASSERT_EQ(m_fs->ReadFile(ha, bufferA.data(), c.size, nullptr, true), 0);
        a.WaitUntilHeld();
        ASSERT_EQ(m_fs->ReadFile(hb, bufferB.data(), c.size, nullptr, true), 0);
        EXPECT_TRUE(m_fs->IsFileBusy(hb));
        EXPECT_EQ(m_fs->GetFilePosition(hb), c.size);  // where the pending read will end
        a.Release();
        EXPECT_EQ(m_fs->WaitFile(ha), 0);
        EXPECT_EQ(m_fs->WaitFile(hb), 0);
        EXPECT_EQ(log.Take(), c.expected);
        EXPECT_EQ(bufferA, a.data);
        EXPECT_EQ(bufferB, b.data);
        Close(ha);
        Close(hb);
    }
}

TEST_F(FileDeviceThread, DiscReadsStartSmallThenStreamLargerChunks) {
    MemoryFile disc(1, m_log, size_t{1} << 20), other(2, m_log, 10);
    const uint64_t handle = Open(disc, MemoryFile::Callbacks(4));
    // Opening counts as serving a handle at position 0: a read straight after its own open
    // would continue it. Another open in between makes the read start afresh.
    const uint64_t otherHandle = Open(other, MemoryFile::Callbacks(4));
    SFileInfo info;
    ASSERT_EQ(m_fs->GetFileInfo(handle, &info), 0);
    EXPECT_EQ(info.media, 4);
    EXPECT_STREQ(info.path, "mem.bin");
    EXPECT_EQ(info.written.year, 2024);
    std::vector<uint8_t> buffer(disc.data.size());
    ASSERT_EQ(m_fs->ReadFile(handle, buffer.data(), buffer.size(), nullptr, false), 0);
    const std::vector<std::pair<int, uint64_t>> expected = {
        {1, 131072}, {1, 262144}, {1, 262144}, {1, 262144}, {1, 131072}};
    EXPECT_EQ(m_log.Take(), expected);
    EXPECT_EQ(buffer, disc.data);
    // The optical device cannot write, and closes in the caller's thread.
    uint64_t written = 0;
    EXPECT_EQ(m_fs->WriteFile(handle, buffer.data(), 1, &written, false), kFileErrorNotWritable);
    EXPECT_FALSE(m_fs->GetDevice(kFileDeviceDisc)->CanWrite());
    Close(handle);
    Close(otherHandle);
    EXPECT_EQ(disc.closes, 1);
}

TEST_F(FileDeviceThread, CallbackFilesWriteInTheirOwnChunksEvenOnTheOpticalDevice) {
    MemoryFile file(1, m_log, 0);
    SFileCallbacks callbacks = MemoryFile::Callbacks(4);
    callbacks.firstWriteChunk = 300;  // the optical device has none of its own
    uint64_t handle = 0;
    ASSERT_EQ(m_fs->OpenCallbackFile(u"save.bin", kFileOpenRead | kFileOpenWrite, 2, &callbacks, file.User(), &handle,
                                     false),
              0);
    std::vector<uint8_t> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13);
    uint64_t written = 0;
    ASSERT_EQ(m_fs->WriteFile(handle, bytes.data(), bytes.size(), &written, false), 0);
    EXPECT_EQ(written, 1000u);
    EXPECT_EQ(file.data, bytes);
    EXPECT_EQ(m_fs->GetFileSize(handle), 1000u);
    EXPECT_EQ(m_fs->GetFilePosition(handle), 1000u);
    const std::vector<std::pair<int, uint64_t>> expected = {{-1, 300}, {-1, 300}, {-1, 300}, {-1, 100}};
    EXPECT_EQ(m_log.Take(), expected);
    Close(handle);
}

TEST_F(FileDeviceThread, AHigherPriorityOvertakesAfterOneChunk) {
    for (const bool raiseWhileQueued : {false, true}) {
        ReadLog log;
        MemoryFile low(1, log, 2000), high(2, log, 300);
        low.holdRead = 2;
        SFileCallbacks callbacks = MemoryFile::Callbacks(2);
        callbacks.firstReadChunk = 100;
        callbacks.nextReadChunk = 200;
        const uint64_t hl = Open(low, callbacks, 2);
        const uint64_t hh = Open(high, callbacks, raiseWhileQueued ? 1 : 5);
        std::vector<uint8_t> bufferLow(2000), bufferHigh(300);
        ASSERT_EQ(m_fs->ReadFile(hl, bufferLow.data(), 2000, nullptr, true), 0);
        low.WaitUntilHeld();
        ASSERT_EQ(m_fs->ReadFile(hh, bufferHigh.data(), 300, nullptr, true), 0);
        if (raiseWhileQueued) {
            EXPECT_EQ(m_fs->SetFilePriority(hh, 5), 0);
        }
        low.Release();
        EXPECT_EQ(m_fs->WaitFile(hh), 0);
        EXPECT_EQ(m_fs->WaitFile(hl), 0);
        const auto reads = log.Take();
        const std::vector<std::pair<int, uint64_t>> prefix = {{1, 100}, {1, 200}, {2, 100}, {2, 200}, {1, 100}, {1, 200}};
        ASSERT_GE(reads.size(), prefix.size());
        const std::vector<std::pair<int, uint64_t>> first(reads.begin(), reads.begin() + 6);
        EXPECT_EQ(first, prefix)
            << "raised while queued: " << raiseWhileQueued;
        EXPECT_EQ(bufferLow, low.data);
        EXPECT_EQ(bufferHigh, high.data);
        EXPECT_EQ(m_fs->GetFilePriority(hh), 5);
        Close(hl);
        Close(hh);
    }
}

TEST_F(FileDeviceThread, ASynchronousReadOfASystemFileWaitsBehindQueuedWork) {
    // On an idle device a synchronous read of a system file runs in the caller's thread; on
    // a busy one it must queue behind the request in progress, not run beside it.
    ASSERT_EQ(m_fs->Mount(u"C:\\game", u"DATA:"), 0);
    std::string bytes(3 << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13);
    m_fs.WriteHostFile("game/big.bin", bytes);
    uint64_t system = 0;
    ASSERT_EQ(m_fs->OpenFile(u"DATA:big.bin", kFileOpenRead, 2, &system, 0, false), 0);
    std::string back(bytes.size(), '\0');
    ASSERT_EQ(m_fs->ReadFile(system, back.data(), back.size(), nullptr, false), 0) << "idle device";
    EXPECT_EQ(back, bytes);

    MemoryFile held(1, m_log, 1000);
    held.holdRead = 1;
    const uint64_t callback = Open(held, MemoryFile::Callbacks(2));
    std::vector<uint8_t> heldBuffer(100);
    ASSERT_EQ(m_fs->ReadFile(callback, heldBuffer.data(), heldBuffer.size(), nullptr, true), 0);
    held.WaitUntilHeld();  // the device thread is inside the callback's read
    std::atomic<bool> done{false};
    std::fill(back.begin(), back.end(), '\0');
    std::thread reader([&] {
        EXPECT_EQ(m_fs->ReadFileAt(system, 0, back.data(), back.size(), nullptr, false), 0);
        done = true;
    });
    while (!m_fs->IsFileBusy(system)) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load()) << "the read ran while the device was busy";
    held.Release();
    reader.join();
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(m_fs->WaitFile(callback), 0);
    Close(callback);
    EXPECT_EQ(m_fs->CloseFile(&system, false), 0);
}

TEST_F(FileDeviceThread, NoQueuedChunkRunsBesideAnInlineTransfer) {
    // A synchronous read of a system file on an idle device runs in the caller's thread. A
    // request queued while its chunk is in progress waits for that chunk to end: the device
    // thread takes nothing while the caller transfers.
    ASSERT_EQ(m_fs->Mount(u"C:\\game", u"DATA:"), 0);
    std::string bytes(1 << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 11);
    m_fs.WriteHostFile("game/big.bin", bytes);
    uint64_t system = 0;
    ASSERT_EQ(m_fs->OpenFile(u"DATA:big.bin", kFileOpenRead, 2, &system, 0, false), 0);
    MemoryFile other(1, m_log, 1000);
    const uint64_t callback = Open(other, MemoryFile::Callbacks(2));
    std::vector<uint8_t> otherBuffer(100);
    std::atomic<bool> first{true};
    bool ranBeside = false;
    platform::fs::SetBeforeReadHook([&] {
        if (!first.exchange(false)) return;
        // Inside the first chunk of the inline read: queue a read on the same device and give
        // the device thread time to take it.
        EXPECT_EQ(m_fs->ReadFile(callback, otherBuffer.data(), otherBuffer.size(), nullptr, true), 0);
        for (int i = 0; i < 30 && !ranBeside; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ranBeside = !m_log.Take().empty();
        }
    });
    std::string back(bytes.size(), '\0');
    EXPECT_EQ(m_fs->ReadFile(system, back.data(), back.size(), nullptr, false), 0);
    platform::fs::SetBeforeReadHook(nullptr);
    EXPECT_FALSE(first.load()) << "the read went through the system file";
    EXPECT_FALSE(ranBeside) << "a queued chunk ran beside the inline one";
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(m_fs->WaitFile(callback), 0);
    EXPECT_EQ(std::memcmp(otherBuffer.data(), other.data.data(), otherBuffer.size()), 0);
    Close(callback);
    EXPECT_EQ(m_fs->CloseFile(&system, false), 0);
}

TEST_F(FileDeviceThread, StopIsRefusedWhileARequestIsQueued) {
    MemoryFile file(1, m_log, 1000);
    file.holdRead = 1;
    const uint64_t handle = Open(file, MemoryFile::Callbacks(0));
    std::vector<uint8_t> buffer(1000);
    ASSERT_EQ(m_fs->ReadFile(handle, buffer.data(), 1000, nullptr, true), 0);
    file.WaitUntilHeld();
    CFileDevice* hdd = m_fs->GetDevice(kFileDeviceHdd);
    ASSERT_NE(hdd, nullptr);
    EXPECT_EQ(hdd->Stop(), kFileErrorBusy);
    EXPECT_TRUE(hdd->IsRunning());
    EXPECT_EQ(hdd->Start(0, 131072), kFileErrorAlreadyInitialized);
    uint64_t copy = handle;
    EXPECT_EQ(m_fs->CloseFile(&copy, false), kFileErrorBusy);
    file.Release();
    EXPECT_EQ(m_fs->WaitFile(handle), 0);
    EXPECT_EQ(buffer, file.data);
    Close(handle);
    EXPECT_EQ(hdd->Stop(), 0);
    EXPECT_FALSE(hdd->IsRunning());
    uint64_t refused = 0;
    const SFileCallbacks callbacks = MemoryFile::Callbacks(0);
    EXPECT_EQ(m_fs->OpenCallbackFile(u"x", kFileOpenRead, 2, &callbacks, file.User(), &refused, false),
              kFileErrorInternal);
    EXPECT_EQ(hdd->Start(0, 131072), 0);
}

TEST_F(FileDeviceThread, CallbackFailuresFailTheRequestAndCloseTheFile) {
    struct Case {
        const char* what;
        int32_t readResult;
        uint64_t readShortBy;
        int64_t seekSkew;
        int32_t expected;
    };
    const Case cases[] = {
        {"a seek that lands elsewhere", 0, 0, 3, kFileErrorShortTransfer},
        {"a short read", 0, 1, 0, kFileErrorShortTransfer},
        {"a negative error", -40, 0, 0, -40},
        {"a positive error cannot pass for bytes left", 5, 0, 0, kFileErrorOs},
    };
    for (const Case& c : cases) {
        MemoryFile file(1, m_log, 100);
        file.readResult = c.readResult;
        file.readShortBy = c.readShortBy;
        file.seekSkew = c.seekSkew;
        uint64_t handle = Open(file, MemoryFile::Callbacks(3));  // the network device
        uint8_t buffer[50];
        EXPECT_EQ(m_fs->ReadFileAt(handle, 10, buffer, 50, nullptr, false), c.expected) << c.what;
        EXPECT_EQ(file.closes, 1) << c.what;
        EXPECT_EQ(m_fs->ReadFileAt(handle, 10, buffer, 50, nullptr, false), c.expected) << c.what;
        EXPECT_EQ(m_fs->CloseFile(&handle, false), 0);
        EXPECT_EQ(file.closes, 1) << c.what;  // not closed twice
    }
    SFileCallbacks incomplete = MemoryFile::Callbacks(0);
    incomplete.seek = nullptr;
    MemoryFile file(1, m_log, 10);
    uint64_t handle = 0;
    EXPECT_EQ(m_fs->OpenCallbackFile(u"x", kFileOpenRead, 2, &incomplete, file.User(), &handle, false),
              kFileErrorInvalidArgument);
    SFileCallbacks badMedia = MemoryFile::Callbacks(5);
    EXPECT_EQ(m_fs->OpenCallbackFile(u"x", kFileOpenRead, 2, &badMedia, file.User(), &handle, false),
              kFileErrorInvalidArgument);
}

TEST(FileDeviceChunks, EachDeviceHasItsChunkSizesAndThreadName) {
    test::FileSystemInBlock fs(kFileSystemDisc | kFileSystemHdd | kFileSystemNw, 2, 1);
    ASSERT_EQ(fs.CreateResult(), 0);
    struct Case {
        int32_t number;
        const char* name;
        uint64_t firstRead, nextRead, firstWrite;
        int32_t readBurst, media;
    };
    const Case cases[] = {
        {kFileDeviceDisc, "JxglFsThread_Disc", 131072, 262144, 0, 30, 4},
        {kFileDeviceHdd, "JxglFsThread_Hdd", 524288, 524288, 524288, 10, 2},
        {kFileDeviceNw, "JxglFsThread_Nw", 524288, 524288, 524288, 10, 0},
    };
    for (const Case& c : cases) {
        CFileDevice* device = fs->GetDevice(c.number);
        ASSERT_NE(device, nullptr);
        EXPECT_STREQ(device->ThreadName(), c.name);
        EXPECT_EQ(device->FirstReadChunk(), c.firstRead);
        EXPECT_EQ(device->NextReadChunk(), c.nextRead);
        EXPECT_EQ(device->FirstWriteChunk(), c.firstWrite);
        EXPECT_EQ(device->ReadBurst(), c.readBurst);
        EXPECT_EQ(device->MediaCode(), c.media);
    }
}

} // namespace

}  // namespace file_device_test
