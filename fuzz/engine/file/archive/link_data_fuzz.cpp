// Feeds arbitrary compressed entries and index/data pairs to the game archive's readers.
// Byte 0 picks the mode:
//   even: the rest is one compressed entry held in memory, decoded in one to four parts;
//   odd:  u32 n, then n bytes of index records (the index is padded with zero records to
//         its 2076 records), then the data file; both are written as the common and language
//         pairs, the index is read again and the first entries are loaded.

#include "engine/core/services/core_services.h"
#include "engine/file/archive/file_thread_context.h"
#include "engine/file/archive/link_data_archive.h"
#include "engine/file/fs/file_system.h"
#include "engine/file/game/game_services.h"
#include "engine/core/memory/memory_allocator.h"
#include "platform/fs/path_map.h"
#include "tools/base/link_data_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr uint64_t kMaxDecoded = 4u << 20;

struct FuzzArchiveWorld {
    std::filesystem::path folder;
    std::vector<std::byte> block = std::vector<std::byte>(std::size_t{96} << 20);
    jxgl::CCoreServices* services = nullptr;
    CDownloadableContentManager content;
    CLinkDataArchive* archive = nullptr;

    FuzzArchiveWorld() {
        char name[] = "/tmp/ironvale_link_data_fuzz_XXXXXX";
        if (::mkdtemp(name) == nullptr) return;
        folder = name;
        platform::fs::MapDrive(u"C:", folder);
        platform::fs::SetCurrentDirectory(u"C:\\");
        jxgl::InstallFileSystemHooks();
        jxgl::SFileSystemSettings settings;
        settings.flags = jxgl::kFileSystemHdd | jxgl::kFileSystemMountCurrentDrive | jxgl::kFileSystemOsPaths;
        settings.handleCount = 16;
        settings.mountCount = 1;
        services = jxgl::CCoreServices::CreateInBlock(block.data(), block.size(), &settings);
        if (services != nullptr) archive = CreateLinkDataArchive(services, &content);
    }
    ~FuzzArchiveWorld() {
        DestroyLinkDataArchive();
        if (services != nullptr) services->Release();
        jxgl::SetFileSystemHooks(nullptr);
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
};

FuzzArchiveWorld& World() {
    static FuzzArchiveWorld world;  // lives for the whole run
    return world;
}

void WriteFuzzFile(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

void RunEntryInMemory(const uint8_t* data, size_t size) {
    SChunkedEntryHeader header;
    if (!ParseChunkedEntryHeader(data, std::min<uint64_t>(size, kChunkedHeaderReadSize), size, header)) return;
    if (header.totalSize > kMaxDecoded) return;
    std::vector<uint8_t> out(header.totalSize);
    const uint32_t parts = 1 + size % 4;
    for (uint32_t part = 0; part < parts; ++part) DecodeChunkedEntryPart({data, size, part, parts}, out.data(), out.size());
}

void RunPair(const uint8_t* data, size_t size) {
    FuzzArchiveWorld& world = World();
    if (world.archive == nullptr || size < 4) return;
    uint32_t indexBytes = 0;
    std::memcpy(&indexBytes, data, 4);
    data += 4;
    size -= 4;
    indexBytes = std::min<uint32_t>(indexBytes, std::min<size_t>(size, 2076 * 32));
    std::vector<uint8_t> index(2076 * 32, 0);
    std::memcpy(index.data(), data, indexBytes);
    world.archive->CommonReader().Close();
    world.archive->LanguageReader().Close();
    for (const char* code : {"", "EN"}) {
        WriteFuzzFile(world.folder / (std::string("LINKDATA0") + code + ".IDX"), index.data(), index.size());
        WriteFuzzFile(world.folder / (std::string("LINKDATA0") + code + ".BIN"), data + indexBytes, size - indexBytes);
    }
    world.archive->ReadIndexFiles();
    for (int32_t id = 0; id < 64; ++id) {
        const uint32_t entrySize = world.archive->GetEntrySize(id);
        if (entrySize == 0 || entrySize > kMaxDecoded) continue;
        void* bytes = world.archive->Load(id, nullptr, id % 3, 0, nullptr);
        if (bytes != nullptr) GameFileDataHeap()->Free(bytes);
    }
}

/// The file threads' slots as the archive started them: an input that writes over them
/// (or stops them) is caught when it ends, not when a later input uses the slots.
struct SlotSnapshot {
    const void* thread[3];
    const void* lock[3];
    const void* argument[3];
    bool operator==(const SlotSnapshot&) const = default;
};

SlotSnapshot Slots() {
    CFileThreadContext* context = GetFileThreadContext();
    const SWorkerSlot* slots[3] = {&context->reader, &context->writer, &context->decoder};
    SlotSnapshot snapshot{};
    for (int i = 0; i < 3; ++i) {
        snapshot.thread[i] = slots[i]->thread;
        snapshot.lock[i] = slots[i]->lock;
        snapshot.argument[i] = slots[i]->stepArgument;
    }
    return snapshot;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const SlotSnapshot started = (World(), Slots());
    if ((data[0] & 1) == 0) {
        RunEntryInMemory(data + 1, size - 1);
    } else {
        RunPair(data + 1, size - 1);
    }
    if (!(Slots() == started)) __builtin_trap();  // the input wrote into the file thread context
    return 0;
}

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds) {
    std::vector<uint8_t> payload(20000);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7 / 5);
    std::vector<uint8_t> entry{0};
    const std::vector<uint8_t> chunked = tools::ChunkedEntry(payload, 4096, {.rawChunks = {2}});
    entry.insert(entry.end(), chunked.begin(), chunked.end());
    seeds->push_back(entry);

    tools::LinkDataPair pair;
    pair.AddStored(0, std::vector<uint8_t>(payload.begin(), payload.begin() + 300));
    pair.AddCompressed(1, payload, 2048);
    pair.AddStored(2, std::vector<uint8_t>(payload.begin(), payload.begin() + 5));
    const std::vector<uint8_t> index = pair.IndexFile();
    const uint32_t records = 3 * 32;
    std::vector<uint8_t> seed{1};
    for (int i = 0; i < 4; ++i) seed.push_back(static_cast<uint8_t>(records >> (8 * i)));
    seed.insert(seed.end(), index.begin(), index.begin() + records);
    seed.insert(seed.end(), pair.DataFile().begin(), pair.DataFile().end());
    seeds->push_back(seed);
}
