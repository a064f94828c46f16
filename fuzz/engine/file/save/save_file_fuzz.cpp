// Feeds damaged save files and arbitrary key-binding files to the save storage's readers.
// Byte 0 picks the mode:
//   even: a save file made by the data builder for the input's slot and key choice, then damaged as the input says (bytes flipped, length cut), is
//         loaded in full and check-only;
//   odd:  the rest is written as both key-binding files, which are loaded.

#include "engine/core/services/core_services.h"
#include "engine/file/game/game_services.h"
#include "engine/file/save/storage_process.h"
#include "tools/base/link_data_writer.h"
#include "tools/save/save_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

struct FuzzSaveWorld {
    std::filesystem::path folder;
    std::vector<std::byte> block = std::vector<std::byte>(std::size_t{32} << 20);
    jxgl::CCoreServices* services = nullptr;
    SGameServices game;
    uint8_t maps[2][kInputMapBufferSize] = {};

    FuzzSaveWorld() {
        // Keep the files out of the real home folder.
        char name[] = "/tmp/ironvale_save_fuzz_XXXXXX";
        if (::mkdtemp(name) != nullptr) {
            folder = name;
            ::setenv("XDG_DATA_HOME", name, 1);
        }
        jxgl::SFileSystemSettings settings;
        settings.flags = 0;
        services = jxgl::CCoreServices::CreateInBlock(block.data(), block.size(), &settings);
        game.inputMapBuffers[0] = maps[0];
        game.inputMapBuffers[1] = maps[1];
        game.userId = [] { return uint64_t{0x0110000100A1B2C3ull}; };
        InstallGameServices(&game);
    }
    ~FuzzSaveWorld() {
        InstallGameServices(nullptr);
        if (services != nullptr) services->Release();
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
    // The last save file made (making one encrypts about 3 MB): its key and the bytes.
    uint32_t madeKey = ~0u;
    uint32_t written = ~0u;  // the key of the file on disk
    std::vector<uint8_t> made[9];
    std::vector<uint8_t> image, snapshotA = std::vector<uint8_t>(kBattleSnapshotSize),
                                snapshotB = std::vector<uint8_t>(kBattleSnapshotSize);
};

FuzzSaveWorld& World() {
    static FuzzSaveWorld world;  // lives for the whole run
    return world;
}

void RunSave(const uint8_t* data, size_t size) {
    if (size < 2) return;
    FuzzSaveWorld& world = World();
    // Slots 0, 4 and 7 (no slot), keyed for the user, for another user or with the fallback
    // key: nine files, each made once.
    tools::SaveFileSpec spec;
    constexpr int32_t kSlots[3] = {0, 4, 7};
    spec.slot = kSlots[data[0] % 3];
    spec.fallbackKey = data[1] % 3 == 1;
    spec.userId = 0x0110000100A1B2C3ull ^ (data[1] % 3 == 2 ? 1 : 0);
    constexpr size_t imageSize = 16;
    const uint32_t key = uint32_t(data[0] % 3) * 3 + data[1] % 3;
    std::vector<uint8_t>& made = world.made[key];
    if (made.empty()) {
        spec.image.assign(imageSize, 0x5A);
        made = tools::SaveFile(spec);
    }
    world.madeKey = key;
    data += 2;
    size -= 2;
    // The file is written whole only when a new one was made; the damage is applied in place
    // and undone afterwards, so a run moves a few bytes instead of 3 MB.
    const std::filesystem::path path = ConnectedStorageManager::SaveDataFolder() / "SAVEDATA00.BIN";
    if (world.written != world.madeKey) {
        tools::WriteBytesFile(path, made);
        world.written = world.madeKey;
    }
    std::vector<std::pair<uint64_t, uint8_t>> flips;
    uint64_t cut = 0;
    // Damage: records of {u32 offset, u8 xor}; an offset with the top bit set cuts the file.
    for (size_t at = 0; at + 5 <= size; at += 5) {
        const uint32_t offset = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                                uint32_t(data[at + 3]) << 24;
        if ((offset & 0x80000000u) != 0) {
            cut = std::min<uint64_t>(made.size(), cut + (offset & 0xFF));
        } else {
            flips.emplace_back(offset % made.size(), data[at + 4]);
        }
    }
    auto patch = [&](bool undo) {
        std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
        for (const auto& [at, mask] : flips) {
            io.seekg(static_cast<std::streamoff>(at));
            char byte = 0;
            io.read(&byte, 1);
            byte = static_cast<char>(undo ? made[at] : (static_cast<uint8_t>(byte) ^ mask));
            io.seekp(static_cast<std::streamoff>(at));
            io.write(&byte, 1);
        }
        io.close();
        if (cut == 0) return;
        if (!undo) {
            std::filesystem::resize_file(path, made.size() - cut);
        } else {
            std::ofstream tail(path, std::ios::binary | std::ios::app);
            tail.write(reinterpret_cast<const char*>(made.data() + made.size() - cut),
                       static_cast<std::streamsize>(cut));
        }
    };
    patch(false);
    world.image.resize(imageSize);
    SStorageRequest request;
    const std::u16string name = u"SAVEDATA00.BIN";
    std::copy(name.begin(), name.end() + 1, request.fileName);
    request.slot = spec.slot;
    request.saveImage = {world.image.data(), world.image.size()};
    request.battleSnapshotA = {world.snapshotA.data(), world.snapshotA.size()};
    request.battleSnapshotB = {world.snapshotB.data(), world.snapshotB.size()};
    for (int32_t kind : {0, kStorageKindCheckOnly}) {
        request.kind = kind;
        ConnectedStorageManager::CStorageProcessLoad load(&request);
        load.Begin();
        load.ProceedMain();
        if (!load.IsFinished()) __builtin_trap();
    }
    patch(true);
}

void RunKeyBindings(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    tools::WriteBytesFile(ConnectedStorageManager::SaveDataFolder() / "inputmap0.dat", bytes);
    tools::WriteBytesFile(ConnectedStorageManager::SaveDataFolder() / "inputmap1.dat", bytes);
    SStorageRequest request;
    ConnectedStorageManager::CStorageProcessLoadInputMapping load(&request);
    load.Begin();
    load.ProceedMain();
    if (load.GetResult() != ConnectedStorageManager::kStorageResultSuccess) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || World().services == nullptr) return 0;
    if ((data[0] & 1) == 0) {
        RunSave(data + 1, size - 1);
    } else {
        RunKeyBindings(data + 1, size - 1);
    }
    return 0;
}

extern "C" void IronvaleFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds) {
    seeds->push_back({0, 1, 0});                          // slot 4, the user's key, no damage
    seeds->push_back({0, 0, 1, 0x10, 0, 0, 0, 0xFF});     // fallback key, one byte flipped
    seeds->push_back({0, 2, 2, 0x04, 0, 0, 0x80, 0});     // another user's key, four bytes cut
    std::vector<uint8_t> bindings{1};
    const std::vector<uint8_t> file = tools::KeyBindingFile(std::vector<std::vector<uint8_t>>(6, std::vector<uint8_t>(27, 3)));
    bindings.insert(bindings.end(), file.begin(), file.end());
    seeds->push_back(bindings);
}
