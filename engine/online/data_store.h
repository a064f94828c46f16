#pragma once
// CDX11DataStore: the game's remote (cloud) data store. It lives from start-up to shutdown
// and moves one file at a time in each direction through the store platform's remote files:
// a write reports under callback id 1331, a read under 1332, both delivered by the store's
// per-frame callbacks. Destroying it forgets whichever of the two calls is still in flight.
//
//   CDX11DataStore cloud(store);
//   cloud.WriteFile("save.dat", image);                 // false: refused or one in flight
//   ... frames later, after store->RunCallbacks():
//   if (cloud.GetWriteState() == CDX11DataStore::EState::Done) ...
//   cloud.ReadFile("save.dat");
//   ... if (cloud.GetReadState() == EState::Done) use(cloud.GetReadBytes());

#include "platform/store/store.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class CDX11DataStore {
public:
    /// Where one direction stands.
    enum class EState : uint8_t {
        Idle,     ///< nothing started yet
        Pending,  ///< a call is in flight
        Done,     ///< the last call succeeded
        Failed,   ///< the last call failed or was refused
    };

    /// `store`: the started store platform (may be null: every call is then refused).
    explicit CDX11DataStore(platform::IStore* store) : m_store(store) {}
    /// Cancels the write and read calls still registered.
    ~CDX11DataStore();
    CDX11DataStore(const CDX11DataStore&) = delete;
    CDX11DataStore& operator=(const CDX11DataStore&) = delete;

    /// Starts writing `bytes` as remote file `name`; false (state Failed) when the store refuses
    /// it, false (state unchanged) while a write is in flight.
    bool WriteFile(std::string_view name, std::span<const uint8_t> bytes);
    /// Starts reading remote file `name`; false as WriteFile.
    bool ReadFile(std::string_view name);

    EState GetWriteState() const { return m_writeState; }
    EState GetReadState() const { return m_readState; }
    /// The contents the last successful read delivered.
    const std::vector<uint8_t>& GetReadBytes() const { return m_readBytes; }

private:
    bool Start(bool write, std::string_view name, std::span<const uint8_t> bytes);
    void OnWriteComplete(const platform::RemoteFileResult& result);
    void OnReadComplete(const platform::RemoteFileResult& result);

    platform::IStore* m_store = nullptr;
    platform::CallId m_writeCall = 0;  // the registered write call result, or 0
    platform::CallId m_readCall = 0;   // the registered read call result, or 0
    EState m_writeState = EState::Idle;
    EState m_readState = EState::Idle;
    std::vector<uint8_t> m_readBytes;
};

/// The process's data store (made by the process entry once the store platform has started,
/// gone before it shuts down), or null.
CDX11DataStore* GetDataStore();
void SetDataStore(CDX11DataStore* store);
