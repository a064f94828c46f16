// The save storage processes (storage_process.h).

#include "engine/file/save/storage_process.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/game/game_services.h"
#include "engine/file/save/input_mapping.h"
#include "engine/file/save/save_cipher.h"
#include "platform/base/log.h"
#include "platform/base/unicode.h"
#include "platform/fs/small_file.h"
#include "platform/fs/user_folders.h"

#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

namespace ConnectedStorageManager {
namespace {

// A block of the general heap, freed at the end of its scope.
class SaveHeapBlock {
public:
    explicit SaveHeapBlock(uint64_t size) : m_heap(GameGeneralHeap()) {
        if (m_heap != nullptr) m_data = static_cast<uint8_t*>(m_heap->Allocate(size, kGameAllocTag));
    }
    ~SaveHeapBlock() {
        if (m_data != nullptr) m_heap->Free(m_data);
    }
    SaveHeapBlock(const SaveHeapBlock&) = delete;
    SaveHeapBlock& operator=(const SaveHeapBlock&) = delete;
    uint8_t* Data() const { return m_data; }

private:
    jxgl::IMemoryAllocator* m_heap;
    uint8_t* m_data = nullptr;
};

// The request's file name as a plain name inside the save folder; empty when it names
// anything else (a folder part, "." or "..").
std::filesystem::path SaveFileNameOf(const SStorageRequest& request) {
    std::u16string_view wide(request.fileName);
    wide = wide.substr(0, wide.find(u'\0'));
    const std::string name = platform::ToUtf8(wide);
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) return {};
    return name;
}

std::filesystem::path InputMapFileName(int player) { return "inputmap" + std::to_string(player) + ".dat"; }

uint64_t SaveFileSizeByName(const std::filesystem::path& path) {
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

uint64_t SaveUserId() {
    auto* userId = GameServices().userId;
    return userId != nullptr ? userId() : 0;
}

// A read-only file is made writable before it is replaced.
void MakeSaveFileWritable(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::is_regular_file(status)) return;
    if ((status.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none) {
        std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
    }
}

bool WriteSaveBytes(const std::filesystem::path& path, const void* data, uint64_t size) {
    MakeSaveFileWritable(path);
    return platform::WriteFileAtomically(path, std::string_view(static_cast<const char*>(data), size));
}

template <typename Process, void (Process::*Routine)()>
bool PostStorageRoutine(Process* process, const char* name) {
    return PostStorageJob([](void* argument) { (static_cast<Process*>(argument)->*Routine)(); }, name, process);
}

// Copies a request piece into the plaintext at `at`, at most `room` bytes.
bool CopySavePiece(uint8_t* plaintext, uint64_t at, const SStorageData& piece, uint64_t room) {
    const uint64_t size = piece.size < room ? piece.size : room;
    if (size == 0) return true;
    if (piece.data == nullptr) return false;
    std::memcpy(plaintext + at, piece.data, size);
    return true;
}

} // namespace

std::filesystem::path SaveDataFolder() {
    const std::filesystem::path data = platform::DataHome();
    if (data.empty()) return {};
    return data / platform::kGameFolder / "Savedata";
}

bool CStorageProcessSave::ProceedMain() {
    return PostStorageRoutine<CStorageProcessSave, &CStorageProcessSave::ExecuteSave>(this,
                                                                                      "CStorageProcessSave::ProceedMain");
}

void CStorageProcessSave::ExecuteSave() {
    const std::filesystem::path folder = SaveDataFolder();
    const std::filesystem::path name = SaveFileNameOf(*m_request);
    if (folder.empty() || name.empty()) {
        m_result.store(kStorageResultSaveFailed);
        return;
    }
    const std::filesystem::path path = folder / name;
    const uint64_t imageSize = m_request->saveImage.size;
    const uint64_t plainSize = SavePlaintextSize(imageSize);
    const uint64_t fileSize = plainSize + 4;

    // The plaintext: image, snapshot A, snapshot B, zeros, marker.
    bool written = false;
    {
        CRYPTO::CInputBinary input;
        SaveHeapBlock output(fileSize);
        const uint8_t zero = 0;
        const bool built = output.Data() != nullptr &&
                           input.Assign(plainSize, imageSize > 0 ? m_request->saveImage.data : &zero,
                                        imageSize > 0 ? imageSize : 1) &&
                           CopySavePiece(input.GetMutableData(), imageSize, m_request->battleSnapshotA, kBattleSnapshotSize) &&
                           CopySavePiece(input.GetMutableData(), imageSize + kBattleSnapshotSize,
                                         m_request->battleSnapshotB, kBattleSnapshotSize);
        if (built) {
            std::memcpy(input.GetMutableData() + plainSize - kSaveMarkerSize, m_settings.marker, kSaveMarkerSize);
            CRYPTO::CWinBcrypt cipher(m_settings);
            CRYPTO::COutputBuffer out(output.Data(), plainSize);
            uint32_t ivSeed = 0;
            // The request's own slot: the save manager's current slot is never written here.
            if (cipher.EncryptBlocks(GetSaveKeySeed(m_request->slot, SaveUserId(), m_settings), input, out, &ivSeed)) {
                for (int i = 0; i < 4; ++i) output.Data()[plainSize + i] = static_cast<uint8_t>(ivSeed >> (8 * i));
                written = WriteSaveBytes(path, output.Data(), fileSize);
            }
        }
    }
    if (written && m_request->skipCheck == 0 && SaveFileSizeByName(path) != fileSize) {
        m_result.store(kStorageResultSaveSizeWrong);
        return;
    }
    if (written && GameServices().saveRegistrySettings != nullptr) GameServices().saveRegistrySettings();

    bool bindings = true;
    for (int player = 0; player < 2; ++player) {
        const uint8_t* buffer = GameServices().inputMapBuffers[player];
        if (buffer == nullptr || !WriteSaveBytes(folder / InputMapFileName(player), buffer, kInputMapBufferSize)) {
            bindings = false;
        }
    }
    m_result.store(written && bindings ? kStorageResultSuccess : kStorageResultSaveFailed);
}

bool CStorageProcessLoad::ProceedMain() {
    return PostStorageRoutine<CStorageProcessLoad, &CStorageProcessLoad::ExecuteLoad>(this,
                                                                                      "CStorageProcessLoad::ProceedMain");
}

void CStorageProcessLoad::ExecuteLoad() {
    const std::filesystem::path folder = SaveDataFolder();
    const std::filesystem::path name = SaveFileNameOf(*m_request);
    if (folder.empty() || name.empty()) {
        m_result.store(kStorageResultNoSave);
        return;
    }
    const std::filesystem::path path = folder / name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        m_result.store(kStorageResultNoSave);
        return;
    }
    const uint64_t plainSize = SavePlaintextSize(m_request->saveImage.size);
    if (SaveFileSizeByName(path) != plainSize + 4) {
        m_result.store(kStorageResultLoadInvalid);
        return;
    }
    if (m_request->kind == kStorageKindCheckOnly) {
        m_result.store(kStorageResultSuccess);
        return;
    }
    std::string file;
    if (platform::ReadSmallFile(path, file, plainSize + 4) != platform::FileReadStatus::Ok || file.size() != plainSize + 4) {
        m_result.store(kStorageResultReadFailed);
        return;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    const uint32_t ivSeed = uint32_t(bytes[plainSize]) | uint32_t(bytes[plainSize + 1]) << 8 |
                            uint32_t(bytes[plainSize + 2]) << 16 | uint32_t(bytes[plainSize + 3]) << 24;
    SaveHeapBlock output(plainSize);
    const bool ok = output.Data() != nullptr && DecryptWithKeys(m_request->slot, ivSeed, bytes, output.Data(), plainSize);
    m_result.store(ok ? kStorageResultSuccess : kStorageResultLoadInvalid);
}

bool CStorageProcessLoad::DecryptWithKeys(int32_t slot, uint32_t ivSeed, const uint8_t* input, uint8_t* output,
                                          uint64_t size) {
    if (size <= kSaveMarkerSize) return false;
    CRYPTO::CWinBcrypt cipher(m_settings);
    CRYPTO::CInputView in(input, size);
    CRYPTO::COutputBuffer out(output, size);
    auto markerMatches = [&] { return std::memcmp(output + size - kSaveMarkerSize, m_settings.marker, kSaveMarkerSize) == 0; };
    bool ok = cipher.Decrypt(GetSaveKeySeed(slot, SaveUserId(), m_settings), ivSeed, in, out) && markerMatches();
    if (!ok) ok = cipher.Decrypt(GetFallbackSaveKeySeed(slot, m_settings), ivSeed, in, out) && markerMatches();
    if (!ok) return false;
    // The pieces lie at the front, each with the request's size (never past the data part).
    const uint64_t imageSize = m_request->saveImage.size;
    struct {
        SStorageData* piece;
        uint64_t at;
        uint64_t room;
    } pieces[] = {{&m_request->saveImage, 0, imageSize},
                  {&m_request->battleSnapshotA, imageSize, kBattleSnapshotSize},
                  {&m_request->battleSnapshotB, imageSize + kBattleSnapshotSize, kBattleSnapshotSize}};
    for (auto& piece : pieces) {
        const uint64_t count = piece.piece->size < piece.room ? piece.piece->size : piece.room;
        if (count > 0 && piece.piece->data != nullptr) std::memcpy(piece.piece->data, output + piece.at, count);
    }
    return true;
}

bool CStorageProcessLoadInputMapping::ProceedMain() {
    return PostStorageRoutine<CStorageProcessLoadInputMapping, &CStorageProcessLoadInputMapping::ExecuteLoadInputMapping>(
        this, "CStorageProcessLoadInputMapping::ProceedMain");
}

void CStorageProcessLoadInputMapping::ExecuteLoadInputMapping() {
    const std::filesystem::path folder = SaveDataFolder();
    if (folder.empty()) {
        m_result.store(kStorageResultNoSave);
        return;
    }
    for (int player = 0; player < 2; ++player) {
        uint8_t* buffer = GameServices().inputMapBuffers[player];
        if (buffer == nullptr) {
            m_result.store(kStorageResultLoadInvalid);
            return;
        }
        std::string bytes;
        if (platform::ReadSmallFile(folder / InputMapFileName(player), bytes, kInputMapBufferSize) ==
                platform::FileReadStatus::Ok &&
            bytes.size() == kInputMapBufferSize) {
            std::memcpy(buffer, bytes.data(), kInputMapBufferSize);
        } else {
            SetDefaultInputMapping(buffer, player);
        }
    }
    m_result.store(kStorageResultSuccess);
}

} // namespace ConnectedStorageManager
