#pragma once
// CPacket4Byte: the battle notice packet, a notice kind with one 32-bit value, sent to
// every other member of the online session.
//
//   if (GetOnlineSession() != nullptr) SendPacket4Byte(kNoticeModalPause, 1);

#include <cstdint>

/// Highest notice kind a CPacket4Byte carries.
inline constexpr uint32_t kPacket4ByteMaxKind = 44;
/// Notice kind: the local player is held by a system dialog (value 1).
inline constexpr uint32_t kNoticeModalPause = 15;

/// One battle notice.
struct CPacket4Byte {
    uint32_t kind = 0;   ///< notice kind 0..44
    uint32_t value = 0;
    friend bool operator==(const CPacket4Byte&, const CPacket4Byte&) = default;
};

/// Sends a notice to every other session member. False (nothing sent) without a session or
/// for a kind above 44.
bool SendPacket4Byte(uint32_t kind, uint32_t value);
