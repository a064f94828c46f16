// Sending the battle notice packet.

#include "game/online/packet_4byte.h"

#include "game/online/online_session.h"
#include "platform/base/log.h"

#include <string>

bool SendPacket4Byte(uint32_t kind, uint32_t value) {
    if (kind > kPacket4ByteMaxKind) {
        platform::Log(platform::LogLevel::Warning,
                      "online: notice kind " + std::to_string(kind) + " refused (0..44)");
        return false;
    }
    COnlineSession* session = GetOnlineSession();
    if (session == nullptr) return false;
    session->SendNotice({kind, value});
    return true;
}
