// The remote data store (see data_store.h).

#include "engine/online/data_store.h"

CDX11DataStore::~CDX11DataStore() {
    if (m_store == nullptr) return;
    if (m_writeCall != 0) m_store->CancelCallResult(m_writeCall);
    if (m_readCall != 0) m_store->CancelCallResult(m_readCall);
}

bool CDX11DataStore::Start(bool write, std::string_view name, std::span<const uint8_t> bytes) {
    platform::CallId& call = write ? m_writeCall : m_readCall;
    EState& state = write ? m_writeState : m_readState;
    if (call != 0) return false;
    const platform::CallId started =
        m_store == nullptr ? 0 : (write ? m_store->WriteRemoteFile(name, bytes) : m_store->ReadRemoteFile(name));
    if (started == 0) {
        state = EState::Failed;
        return false;
    }
    call = started;
    state = EState::Pending;
    if (write) {
        m_store->SetCallResult(call, platform::kRemoteFileWriteCallback,
                               [this](const platform::RemoteFileResult& r) { OnWriteComplete(r); });
    } else {
        m_store->SetCallResult(call, platform::kRemoteFileReadCallback,
                               [this](const platform::RemoteFileResult& r) { OnReadComplete(r); });
    }
    return true;
}

bool CDX11DataStore::WriteFile(std::string_view name, std::span<const uint8_t> bytes) { return Start(true, name, bytes); }

bool CDX11DataStore::ReadFile(std::string_view name) { return Start(false, name, {}); }

void CDX11DataStore::OnWriteComplete(const platform::RemoteFileResult& result) {
    m_writeCall = 0;
    m_writeState = result.ok ? EState::Done : EState::Failed;
}

void CDX11DataStore::OnReadComplete(const platform::RemoteFileResult& result) {
    m_readCall = 0;
    m_readState = result.ok ? EState::Done : EState::Failed;
    if (result.ok) m_readBytes = result.bytes;
}

namespace data_store_detail {
CDX11DataStore* g_dataStore = nullptr;
} // namespace data_store_detail

CDX11DataStore* GetDataStore() { return data_store_detail::g_dataStore; }
void SetDataStore(CDX11DataStore* store) { data_store_detail::g_dataStore = store; }
