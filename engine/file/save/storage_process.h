#pragma once
// The save storage processes: save, load and load key bindings. The save manager fills the
// shared SStorageRequest, calls Begin and ProceedMain, polls IsFinished each frame, reads
// GetResult and calls End. Each main routine runs as a job of the storage worker.
//
//   SStorageRequest request;
//   ConnectedStorageManager::CStorageProcessSave save(&request);
//   save.Begin();
//   save.ProceedMain();
//   ... while (!save.IsFinished()) next frame
//   if (save.GetResult() == ConnectedStorageManager::kStorageResultSuccess) ...
//   save.End();
//
// Save files live in SaveDataFolder() ($XDG_DATA_HOME/Brightmoor/IRONVALE SAGA/Savedata),
// one per slot, encrypted (storage_request.h); the key-binding files "inputmap0.dat" and
// "inputmap1.dat" (162 bytes each) lie beside them unencrypted. Every file is written to a
// temporary file, flushed and renamed over the old one, so a failed write never destroys the
// last good save.

#include "engine/file/save/save_cipher_settings.h"
#include "engine/file/save/storage_request.h"

#include <atomic>
#include <cstdint>
#include <filesystem>

namespace ConnectedStorageManager {

/// Result codes a process leaves.
inline constexpr int32_t kStorageResultNotFinished = 0;
inline constexpr int32_t kStorageResultSuccess = 1;
inline constexpr int32_t kStorageResultSaveFailed = 3;      ///< folder, file, encryption, write, key bindings
inline constexpr int32_t kStorageResultSaveSizeWrong = 4;   ///< written, but its size read back is wrong
inline constexpr int32_t kStorageResultLoadInvalid = 5;     ///< size, decryption or marker; missing key-binding buffer
inline constexpr int32_t kStorageResultNoSave = 6;          ///< no folder, or no save file
inline constexpr int32_t kStorageResultReadFailed = 8;      ///< the file could not be read

/// The folder of the save and key-binding files; empty when the data folder is unknown.
std::filesystem::path SaveDataFolder();

/// A storage process.
class IStorageProcess {
public:
    explicit IStorageProcess(SStorageRequest* request, const SSaveCipherSettings& settings = kDefaultSaveCipherSettings)
        : m_request(request), m_settings(settings) {}
    virtual ~IStorageProcess() = default;
    IStorageProcess(const IStorageProcess&) = delete;
    IStorageProcess& operator=(const IStorageProcess&) = delete;

    /// Result := 0.
    virtual void Begin() { m_result.store(kStorageResultNotFinished); }
    /// Result := 0.
    virtual void End() { m_result.store(kStorageResultNotFinished); }
    /// Posts the main routine to the storage worker; whether it was posted.
    virtual bool ProceedMain() = 0;
    /// Whether the main routine has left a result.
    virtual bool IsFinished() const { return m_result.load() != kStorageResultNotFinished; }
    virtual int32_t GetResult() const { return m_result.load(); }

protected:
    SStorageRequest* m_request;
    const SSaveCipherSettings& m_settings;
    // Written by the worker, polled by the main thread: sequentially consistent is plenty.
    std::atomic<int32_t> m_result{kStorageResultNotFinished};
};

/// Writes the save file and both key-binding files.
class CStorageProcessSave final : public IStorageProcess {
public:
    using IStorageProcess::IStorageProcess;
    bool ProceedMain() override;
    /// The main routine (runs on the storage worker).
    void ExecuteSave();
};

/// Reads (or, for kind 4, checks) the save file and decrypts it into the request's buffers.
class CStorageProcessLoad final : public IStorageProcess {
public:
    using IStorageProcess::IStorageProcess;
    bool ProceedMain() override;
    /// The main routine (runs on the storage worker).
    void ExecuteLoad();
    /// Decrypts `input` (C bytes) into `output` with the slot's key, or the fallback key when
    /// the marker does not match, and copies the three pieces into the request's buffers.
    bool DecryptWithKeys(int32_t slot, uint32_t ivSeed, const uint8_t* input, uint8_t* output, uint64_t size);
};

/// Reads both players' key-binding files, falling back to the defaults.
class CStorageProcessLoadInputMapping final : public IStorageProcess {
public:
    using IStorageProcess::IStorageProcess;
    bool ProceedMain() override;
    /// The main routine (runs on the storage worker).
    void ExecuteLoadInputMapping();
};

} // namespace ConnectedStorageManager
