// The file threads and the decoding of compressed entries (file_thread_context.h).

#include "engine/file/archive/file_thread_context.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/core/services/core_services.h"
#include "engine/core/services/lock_object.h"
#include "engine/core/thread/named_thread.h"
#include "engine/file/fs/file_system.h"
#include "engine/file/game/file_reader.h"
#include "engine/file/game/game_services.h"

#include <algorithm>

namespace {

// A block from the file-data heap, falling back to the general heap; remembers its heap.
struct SFileThreadBlock {
    jxgl::IMemoryAllocator* heap = nullptr;
    uint8_t* data = nullptr;

    bool Take(uint64_t size, bool alignFallback) {
        jxgl::IMemoryAllocator* first = GameFileDataHeap();
        jxgl::IMemoryAllocator* second = GameGeneralHeap();
        if (first != nullptr) {
            data = static_cast<uint8_t*>(first->AllocateAligned(size, 128, kGameAllocTag));
            if (data != nullptr) heap = first;
        }
        if (data == nullptr && second != nullptr) {
            data = static_cast<uint8_t*>(alignFallback ? second->AllocateAligned(size, 128, kGameAllocTag)
                                                       : second->Allocate(size, kGameAllocTag));
            if (data != nullptr) heap = second;
        }
        return data != nullptr;
    }
    void Give() {
        if (data != nullptr) heap->Free(data);
        data = nullptr;
    }
};

// Decodes `count` chunks from `first` on; sources advance by padded stored sizes.
bool DecodeChunkRun(const SChunkedEntryHeader& header, uint32_t first, uint32_t count, uint8_t* destination,
                    const uint8_t* source, void* work, uint64_t workSize) {
    for (uint32_t i = first; i < first + count; ++i) {
        if (!DecodeChunk(destination, header.DecodedSize(i), source, header.storedSizes[i], header.chunkSize, work,
                         workSize)) {
            return false;
        }
        destination += header.chunkSize;
        source += header.PaddedSize(i);
    }
    return true;
}

void InitFileThreadSlot(SWorkerSlot& slot, jxgl::WorkerStepFunction step, CFileThreadContext* context) {
    slot.step = step;
    slot.stepArgument = context;
    slot.ready = 1;
}

} // namespace

CFileThreadContext* GetFileThreadContext() {
    static CFileThreadContext* context = [] {
        auto* made = new CFileThreadContext();  // lives to process end
        InitFileThreadSlot(made->reader, &FileReaderThreadStep, made);
        InitFileThreadSlot(made->writer, &FileWriterThreadStep, made);
        InitFileThreadSlot(made->decoder, &FileDecoderThreadStep, made);
        return made;
    }();
    return context;
}

bool StartFileThreads(jxgl::CCoreServices* services) {
    CFileThreadContext* context = GetFileThreadContext();
    struct {
        SWorkerSlot* slot;
        const char* name;
    } threads[] = {{&context->reader, "jxFileReader"}, {&context->decoder, "jxFileDecoder"},
                   {&context->writer, "jxFileWriter"}};
    for (auto& entry : threads) {
        if (entry.slot->thread != nullptr) continue;
        entry.slot->stop.store(0);
        entry.slot->ready = 1;
        entry.slot->lock = jxgl::CreateLockObject(services);
        entry.slot->thread =
            jxgl::CreateNamedThread(services, &jxgl::WorkerSlotLoop, entry.slot, 32768, 2, 0, entry.name);
        if (entry.slot->lock == nullptr || entry.slot->thread == nullptr) {
            if (entry.slot->lock != nullptr) entry.slot->lock->Release();
            entry.slot->lock = nullptr;
            StopFileThreads();
            return false;
        }
    }
    return true;
}

void StopFileThreads() {
    CFileThreadContext* context = GetFileThreadContext();
    jxgl::StopWorkerThread(context->decoder);
    jxgl::StopWorkerThread(context->writer);
    jxgl::StopWorkerThread(context->reader);
}

void FileReaderThreadStep(void* data) {
    auto& request = static_cast<CFileThreadContext*>(data)->readRequest;
    // Never a length of 0: the reader would take it as the whole file.
    const bool ok = request.fileReader != nullptr && request.length != 0 &&
                    request.fileReader->ReadAt(request.target, request.fileOffset, request.length);
    request.failed = ok ? 0 : 1;
}

void FileDecoderThreadStep(void* data) {
    auto& request = static_cast<CFileThreadContext*>(data)->decodeRequest;
    const bool ok = DecodeChunkRun(*request.header, request.firstChunk, request.chunkCount, request.destination,
                                   request.source, request.work, request.workSize);
    request.failed = ok ? 0 : 1;
}

void FileWriterThreadStep(void* data) {
    auto& request = static_cast<CFileThreadContext*>(data)->writeRequest;
    SFileWriteRecord* file = request.file;
    jxgl::CCoreServices* services = jxgl::EngineServices();
    jxgl::CFileSystem* fs = services != nullptr ? services->GetFileSystem() : nullptr;
    if (file == nullptr || fs == nullptr) {
        request.failed = 1;
        return;
    }
    file->offset = request.fileOffset;
    file->data = request.data;
    file->length = request.length;
    if (file->handle == 0) {
        if (fs->OpenFile(file->path, jxgl::kFileOpenWrite | jxgl::kFileOpenCreate, 2, &file->handle, 0, false) != 0) {
            file->handle = 0;
            request.failed = 1;
            return;
        }
        file->position = 0;
    }
    uint64_t position = 0;
    uint64_t written = 0;
    if (fs->SeekFile(file->handle, static_cast<int64_t>(file->offset), 0, &position, true) == 0 &&
        fs->WriteFile(file->handle, file->data, file->length, &written, false) == 0 && written == file->length) {
        file->position = position + written;
        request.failed = 0;
        return;
    }
    fs->CloseFile(&file->handle, false);
    file->handle = 0;
    file->position = 0;
    fs->DeleteFile(file->path);
    request.failed = 1;
}

bool WriteThroughFileWriter(CFileThreadContext* context, SFileWriteRecord* file, const void* data,
                            uint64_t length, uint64_t offset) {
    jxgl::WaitWorkerSlotReady(context->writer);
    context->writeRequest.file = file;
    context->writeRequest.data = data;
    context->writeRequest.length = length;
    context->writeRequest.fileOffset = offset;
    context->writeRequest.failed = 0;
    jxgl::StartWorkerSlotStep(context->writer);
    jxgl::WaitWorkerSlotReady(context->writer);
    return context->writeRequest.failed == 0;
}

void CloseFileWriteRecord(SFileWriteRecord* file) {
    jxgl::CCoreServices* services = jxgl::EngineServices();
    jxgl::CFileSystem* fs = services != nullptr ? services->GetFileSystem() : nullptr;
    if (file->handle != 0 && fs != nullptr) fs->CloseFile(&file->handle, false);
    file->handle = 0;
    file->position = 0;
}

bool DecodeChunkedEntry(CFileThreadContext* context, void* destination, uint64_t destinationSize,
                        CFileReader* reader, uint64_t fileOffset, uint64_t storedSize) {
    if (context == nullptr || destination == nullptr || reader == nullptr) return false;
    context->readRequest.fileReader = reader;
    context->readRequest.failed = 0;
    context->writeRequest.failed = 0;
    context->decodeRequest.failed = 0;

    // A reader takes a length of 0 as "the whole file": an entry too short for a header is
    // refused before it could read a whole data file into the header buffer.
    const uint64_t headerBytes = std::min<uint64_t>(storedSize, kChunkedHeaderReadSize);
    if (headerBytes < kChunkedHeaderMinSize) return false;
    if (!reader->ReadAt(context->headerBuffer, fileOffset, headerBytes)) return false;
    SChunkedEntryHeader& header = context->header;
    if (!ParseChunkedEntryHeader(context->headerBuffer, headerBytes, storedSize, header)) return false;
    if (header.totalSize != destinationSize) return false;

    const uint64_t windowSize = uint64_t{4} * header.chunkSize;
    const uint64_t workHalf = ChunkWorkHalfSize(header.chunkSize);
    SFileThreadBlock windows;
    SFileThreadBlock work;
    if (!windows.Take(2 * windowSize, true)) return false;
    if (!work.Take(2 * workHalf, false)) {
        windows.Give();
        return false;
    }

    auto* out = static_cast<uint8_t*>(destination);
    const uint32_t count = header.chunkCount;
    const uint64_t entryEnd = fileOffset + storedSize;
    uint64_t readOffset = fileOffset + header.HeaderLength();
    uint32_t r = 0;
    uint32_t s = 0;
    bool readingDone = false;
    bool decodingDone = false;
    bool result = false;
    for (;;) {
        if (context->decodeRequest.failed != 0) break;
        if (!readingDone) {
            if (context->readRequest.failed != 0) break;
            if (r < count) {
                uint64_t length = 0;
                for (uint32_t i = r; i < std::min(r + 4, count); ++i) length += header.PaddedSize(i);
                // The last chunk may end unpadded at the end of the entry.
                length = std::min(length, entryEnd - readOffset);
                context->readRequest.target = windows.data + windowSize * ((r / 4) % 2);
                context->readRequest.length = length;
                context->readRequest.fileOffset = readOffset;
                readOffset += length;
                jxgl::StartWorkerSlotStep(context->reader);
                r += 4;
            } else {
                readingDone = true;
            }
        }
        if (!decodingDone && (readingDone || s + 4 < r)) {
            if (s < count) {
                const uint8_t* source = windows.data + windowSize * ((s / 4) % 2);
                const uint32_t c = std::min(4u, count - s);
                if (c > 2) {
                    auto& request = context->decodeRequest;
                    request.header = &header;
                    request.chunkCount = c - 2;
                    request.firstChunk = s + 2;
                    request.source = source + header.PaddedSize(s) + header.PaddedSize(s + 1);
                    request.destination = out + uint64_t{s + 2} * header.chunkSize;
                    request.work = work.data + workHalf;
                    request.workSize = workHalf;
                    jxgl::StartWorkerSlotStep(context->decoder);
                }
                if (!DecodeChunkRun(header, s, std::min(c, 2u), out + uint64_t{s} * header.chunkSize, source,
                                    work.data, workHalf)) {
                    break;
                }
                s += 4;
            } else {
                decodingDone = true;
            }
        }
        if (readingDone && decodingDone) {
            result = true;
            break;
        }
        jxgl::WaitWorkerSlotReady(context->reader);
        jxgl::WaitWorkerSlotReady(context->decoder);
    }
    jxgl::WaitWorkerSlotReady(context->reader);
    jxgl::WaitWorkerSlotReady(context->decoder);
    if (context->decodeRequest.failed != 0 || context->readRequest.failed != 0) result = false;
    work.Give();
    windows.Give();
    return result;
}

bool DecodeChunkedEntryPart(const SChunkedEntryPart& part, void* destination, uint64_t destinationSize) {
    if (destination == nullptr) return true;
    if (part.entry == nullptr || part.partCount == 0 || part.partIndex >= part.partCount) return false;
    SChunkedEntryHeader header;
    const uint64_t headerBytes = std::min<uint64_t>(part.entrySize, kChunkedHeaderReadSize);
    if (!ParseChunkedEntryHeader(part.entry, headerBytes, part.entrySize, header)) return false;
    if (header.totalSize != destinationSize) return false;
    const uint32_t share = header.chunkCount / part.partCount;
    const uint32_t first = share * part.partIndex;
    const uint32_t count = part.partIndex + 1 == part.partCount ? header.chunkCount - share * (part.partCount - 1) : share;
    const uint8_t* source = part.entry + header.HeaderLength();
    for (uint32_t i = 0; i < first; ++i) source += header.PaddedSize(i);
    SFileThreadBlock work;
    if (!work.Take(ChunkWorkHalfSize(header.chunkSize), true)) return false;
    const bool ok = DecodeChunkRun(header, first, count, static_cast<uint8_t*>(destination) + uint64_t{first} * header.chunkSize,
                                   source, work.data, ChunkWorkHalfSize(header.chunkSize));
    work.Give();
    return ok;
}
