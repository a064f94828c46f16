#pragma once
// The file threads of the game archive and the decoding of compressed entries.
//
// Three worker threads share one process-wide context: "jxFileReader" reads the next window
// (four chunks) of a compressed entry while the calling thread and "jxFileDecoder" inflate the
// previous one into the destination; "jxFileWriter" serves single write requests. Only one
// DecodeChunkedEntry runs at a time: callers hold the archive's lock around it.
//
//   CFileThreadContext* context = GetFileThreadContext();
//   StartFileThreads(services);                       // with the archive
//   DecodeChunkedEntry(context, destination, size, &reader, entryOffset, entryStoredSize);
//   StopFileThreads();                                // at shutdown
//
// Without the threads (not started, or stopped) every step runs on the calling thread.

#include "engine/core/thread/worker_slot.h"
#include "engine/file/archive/chunked_entry.h"

#include <cstdint>

namespace jxgl {
class CCoreServices;
}
class CFileReader;

/// The file the writer thread writes: its path, open handle and position.
struct SFileWriteRecord {
    char path[260] = {};
    uint64_t handle = 0;     ///< engine file handle; 0 = not open
    uint64_t position = 0;
    uint64_t offset = 0;     ///< where the current request writes
    const void* data = nullptr;
    uint64_t length = 0;
};

/// The shared context of the three file threads.
struct CFileThreadContext {
    uint8_t headerBuffer[kChunkedHeaderReadSize] = {};
    SWorkerSlot reader;
    SWorkerSlot writer;
    SWorkerSlot decoder;

    struct {
        CFileReader* fileReader = nullptr;
        void* target = nullptr;
        uint64_t length = 0;
        uint64_t fileOffset = 0;
        uint8_t failed = 0;
    } readRequest;

    struct {
        SFileWriteRecord* file = nullptr;
        const void* data = nullptr;
        uint64_t length = 0;
        uint64_t fileOffset = 0;
        uint8_t failed = 0;
    } writeRequest;

    struct {
        const SChunkedEntryHeader* header = nullptr;
        uint32_t chunkCount = 0;
        uint32_t firstChunk = 0;
        uint8_t* destination = nullptr;
        const uint8_t* source = nullptr;
        void* work = nullptr;
        uint64_t workSize = 0;
        uint8_t failed = 0;
    } decodeRequest;

    SChunkedEntryHeader header;  ///< the entry being decoded
};

/// The process's context (made on first use).
CFileThreadContext* GetFileThreadContext();
/// Creates "jxFileReader", "jxFileDecoder" and "jxFileWriter" (stack 32768, priority index 2).
/// False (none left running) when one cannot be made.
bool StartFileThreads(jxgl::CCoreServices* services);
/// Stops the three threads (each after its current step).
void StopFileThreads();

/// Decodes a compressed entry at `fileOffset` (`storedSize` bytes in the file) through the
/// reader into `destination`, which holds `destinationSize` bytes: the entry's total size.
/// False on a refused header, a total other than `destinationSize`, a failed read (abort or
/// quit), corrupt chunk data or an allocation failure.
bool DecodeChunkedEntry(CFileThreadContext* context, void* destination, uint64_t destinationSize,
                        CFileReader* reader, uint64_t fileOffset, uint64_t storedSize);

/// One share of a compressed entry held in memory.
struct SChunkedEntryPart {
    const uint8_t* entry = nullptr;  ///< the entry's stored bytes, header first
    uint64_t entrySize = 0;          ///< bytes at `entry`
    uint32_t partIndex = 0;
    uint32_t partCount = 1;
};
/// Decodes part `partIndex` of `partCount` of the entry's chunks into `destination` (which
/// holds `destinationSize` bytes, the whole entry's total). Parts together cover all chunks;
/// several threads may decode parts of one entry at once. False on bad data or arguments.
bool DecodeChunkedEntryPart(const SChunkedEntryPart& part, void* destination, uint64_t destinationSize);

/// Writes `length` bytes at `offset` of the record's file through "jxFileWriter" and waits
/// for it; the file is opened (created or cut) on its first write. False when the write
/// failed, in which case the file was deleted.
bool WriteThroughFileWriter(CFileThreadContext* context, SFileWriteRecord* file, const void* data,
                            uint64_t length, uint64_t offset);
/// Closes the record's file when open.
void CloseFileWriteRecord(SFileWriteRecord* file);

/// The thread steps.
void FileReaderThreadStep(void* context);
void FileWriterThreadStep(void* context);
void FileDecoderThreadStep(void* context);
