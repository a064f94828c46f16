#pragma once
// CFileDevice: one device worker thread of the engine file system ("JxglFsThread_Disc",
// "JxglFsThread_Hdd", "JxglFsThread_Nw") and its eight priority queues of pending requests.
// Each wake-up performs one step for the head of the highest non-empty queue: an open, a
// close, or one chunk of a read or write. Between steps the queues are looked at again, so a
// higher-priority request overtakes a long transfer after at most one chunk, and transfers of
// equal priority take turns after a burst of chunks:
//
//   device   first read  next read  read burst  first write  next write  write burst
//   Disc        131072     262144       30            0           0           0
//   Hdd, Nw     524288     524288       10       524288      524288          10
//
// A device with no write chunk (Disc) does not write: its closes run in the caller's thread.
//
// A synchronous read or write of a system file that finds the device idle (nothing queued,
// no other such transfer running) is carried out in the caller's thread, in the same chunks,
// so that it costs the system calls and the copy and no hand-over to the device thread and
// back. Between chunks it looks at the queues: once anything is queued, the rest of the
// transfer is queued behind it and served by the device thread as usual.
// The file system creates, starts and stops its devices; tests reach them through
// CFileSystem::GetDevice.

#include "engine/file/fs/file_handle.h"
#include "platform/os/sync/critical_section.h"

#include <cstdint>
#include <memory>

namespace platform::os {
class Event;
class Thread;
}

namespace jxgl {

class CFileSystem;

class CFileDevice {
public:
    /// A stopped device of number kFileDeviceDisc, kFileDeviceHdd or kFileDeviceNw.
    CFileDevice(CFileSystem* fileSystem, int32_t number);
    ~CFileDevice();
    CFileDevice(const CFileDevice&) = delete;
    CFileDevice& operator=(const CFileDevice&) = delete;

    /// Starts the thread with a Win32 priority (-2..2) and stack size: 0, -3 when running,
    /// -17 when the thread (or its wake event) cannot be made.
    int32_t Start(int32_t threadPriority, uint64_t stackSize);
    /// Stops the thread: 0, or -8 (and the thread runs on) while any request is queued.
    int32_t Stop();
    /// Queues the handle's pending request at the tail of its priority's queue and wakes the
    /// thread; false when the device is not running or the priority is outside 0..7.
    bool Enqueue(CFileHandle* handle);
    /// What RunOrEnqueue did with a request.
    enum class ERun { Refused, Queued, Done };
    /// For a synchronous transfer (state 4 or 5) of a system file: carries it out in the
    /// calling thread while the device is idle (see the file comment; Done, the handle's
    /// state and completion event set), or queues it as Enqueue does (Queued, or Refused
    /// where Enqueue answers false).
    ERun RunOrEnqueue(CFileHandle* handle);

    /// Whether the thread runs.
    bool IsRunning() const;
    /// Whether the device writes (its first-write chunk is not 0).
    bool CanWrite() const { return m_firstWriteChunk != 0; }
    /// The device number (kFileDevice*).
    int32_t Number() const { return m_number; }
    /// The media code its files report: 4 Disc, 2 Hdd, 0 Nw.
    int32_t MediaCode() const;
    /// The thread's name.
    const char* ThreadName() const;
    /// The mount through which system paths are opened on this device (empty name and root).
    CFileMount& AnonymousMount() { return m_anonymousMount; }

    uint64_t FirstReadChunk() const { return m_firstReadChunk; }
    uint64_t NextReadChunk() const { return m_nextReadChunk; }
    uint64_t FirstWriteChunk() const { return m_firstWriteChunk; }
    uint64_t NextWriteChunk() const { return m_nextWriteChunk; }
    int32_t ReadBurst() const { return m_readBurst; }
    int32_t WriteBurst() const { return m_writeBurst; }

    /// Closes an entry's system file or callback file at once (the entry lock is taken);
    /// used for closes on a device that does not write and when the file system finalises.
    static void CloseEntryFile(CFileEntry& entry);

private:
    friend class CFileSystem;

    uint32_t ThreadMain();
    void Run();
    void Step();
    void Resort();
    void Unlink(CFileHandle* handle, int32_t queue);
    void PushTail(CFileHandle* handle, int32_t queue);
    void Finish(CFileHandle* handle, int32_t queue, int32_t result);
    void Complete(CFileHandle* handle, int32_t result);  // Finish without the queue
    uint64_t NextChunk(uint64_t id, uint64_t position, bool reading, const SFileCallbacks* callbacks);
    uint64_t NextChunkSize(bool reading, bool continuation) const {
        if (reading) return continuation ? m_nextReadChunk : m_firstReadChunk;
        return continuation ? m_nextWriteChunk : m_firstWriteChunk;
    }
    int32_t DoOpen(CFileHandle* handle);
    int32_t DoClose(CFileHandle* handle);
    int64_t DoRead(CFileHandle* handle, uint64_t chunk);
    int64_t DoWrite(CFileHandle* handle, uint64_t chunk);
    bool AnyQueued() const;

    CFileSystem* m_fileSystem;
    int32_t m_number;
    CFileMount m_anonymousMount;
    bool m_running = false;  // changed under m_lock; read by the thread under m_lock
    bool m_inline = false;   // a caller's thread runs a transfer; under m_lock
    uint64_t m_firstReadChunk = 0;
    uint64_t m_nextReadChunk = 0;
    uint64_t m_firstWriteChunk = 0;
    uint64_t m_nextWriteChunk = 0;
    int32_t m_readBurst = 0;
    int32_t m_writeBurst = 0;
    uint64_t m_lastId = 0;
    int32_t m_lastSteps = 0;
    uint64_t m_lastPosition = 0;
    std::unique_ptr<platform::os::Thread> m_thread;
    std::unique_ptr<platform::os::Event> m_wake;  // auto reset
    CFileHandle* m_queueHead[kFilePriorityCount] = {};
    CFileHandle* m_queueTail[kFilePriorityCount] = {};
    mutable platform::os::CriticalSection m_lock;
};

} // namespace jxgl
