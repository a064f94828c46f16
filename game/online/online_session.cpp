// The online session and its process-wide pointer.

#include "game/online/online_session.h"

#include <atomic>

namespace {
std::atomic<COnlineSession*> g_onlineSession{nullptr};
}

COnlineSession* GetOnlineSession() { return g_onlineSession.load(std::memory_order_acquire); }

void SetOnlineSession(COnlineSession* session) {
    g_onlineSession.store(session, std::memory_order_release);
}

void COnlineSession::SendNotice(const CPacket4Byte& packet) {
    std::lock_guard lock(m_mutex);
    m_lastNotice = packet;
    ++m_noticesSent;
}

std::optional<CPacket4Byte> COnlineSession::LastNotice() const {
    std::lock_guard lock(m_mutex);
    return m_lastNotice;
}

uint32_t COnlineSession::NoticesSent() const {
    std::lock_guard lock(m_mutex);
    return m_noticesSent;
}
