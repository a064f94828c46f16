// Sending the battle notice: only with a session, only known kinds.

#include "game/online/packet_4byte.h"

#include "game/online/online_session.h"

#include <gtest/gtest.h>

namespace packet_4byte_test {

namespace {

TEST(SendPacket4Byte, SendsThroughTheSessionOnlyWhenOneExistsAndTheKindIsKnown) {
    SetOnlineSession(nullptr);
    EXPECT_FALSE(SendPacket4Byte(kNoticeModalPause, 1));

    COnlineSession session;
    SetOnlineSession(&session);
    EXPECT_TRUE(SendPacket4Byte(kNoticeModalPause, 1));
    EXPECT_TRUE(SendPacket4Byte(kPacket4ByteMaxKind, 0xDEADBEEF));
    EXPECT_FALSE(SendPacket4Byte(kPacket4ByteMaxKind + 1, 2));
    EXPECT_EQ(session.NoticesSent(), 2u);
    ASSERT_TRUE(session.LastNotice().has_value());
    EXPECT_EQ(*session.LastNotice(), (CPacket4Byte{44, 0xDEADBEEF}));
    SetOnlineSession(nullptr);
}

}  // namespace

}  // namespace packet_4byte_test
