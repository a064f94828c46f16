#pragma once
// COnlineSession: the online session of the game, published through a process-wide
// pointer that is null outside online play. Today it keeps what was sent through it (the
// last notice and a count) for the code that checks it; the transport grows here.
//
//   COnlineSession session;
//   SetOnlineSession(&session);
//   SendPacket4Byte(kNoticeModalPause, 1);   // session.LastNotice() is {15, 1}

#include "game/online/packet_4byte.h"

#include <cstdint>
#include <mutex>
#include <optional>

class COnlineSession {
public:
    /// Sends a notice to the other members.
    void SendNotice(const CPacket4Byte& packet);
    /// The last notice sent, if any.
    std::optional<CPacket4Byte> LastNotice() const;
    /// Number of notices sent.
    uint32_t NoticesSent() const;

private:
    // Notices are sent from the main thread and the game threads.
    mutable std::mutex m_mutex;
    std::optional<CPacket4Byte> m_lastNotice;
    uint32_t m_noticesSent = 0;
};

/// The process-wide session; null outside online play.
COnlineSession* GetOnlineSession();
/// Publishes (or clears, with null) the process-wide session.
void SetOnlineSession(COnlineSession* session);
