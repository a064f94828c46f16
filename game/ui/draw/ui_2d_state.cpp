// The UI's 2D drawing state (ui_2d_state.h).

#include "game/ui/draw/ui_2d_state.h"

#include <cmath>
#include <initializer_list>
#include <new>

namespace ui_2d_state {

/// The state command code of depth compare.
constexpr uint32_t kCompareCode = 22;
constexpr uint32_t kBlendWords[4] = {0x554400, 0x114400, 0x114422, 0x110000};
constexpr uint32_t kCompareReversed[7] = {7, 4, 2, 6, 1, 5, 3};
constexpr uint32_t kCompareForward[7] = {7, 1, 2, 3, 4, 5, 6};

alignas(16) unsigned char g_pool[S2DSharedState::kPoolBytes];
S2DSharedState g_state;

bool ReversedDepth() { return true; }
float ConvertDepth(float z) { return 1.0f - z; }

/// The sentinel block: a count word, then the sentinels (440 bytes in all).
struct SSentinelBlock {
    uint64_t count = S2DSharedState::kBuckets;
    C2DZOT sentinels[S2DSharedState::kBuckets];
};

bool InSentinelBlock(const C2DObject* object) {
    const C2DZOT* first = g_state.sentinels;
    return first != nullptr && object >= first && object < first + S2DSharedState::kBuckets;
}

void ApplyCompare(C2DCommandStream& stream, uint32_t compareIndex) {
    if (compareIndex >= 7 || compareIndex == g_state.currentCompare) return;
    stream.AppendState((CompareValueOf(compareIndex) << 16) + kCompareCode);
    g_state.currentCompare = compareIndex;
}

} // namespace ui_2d_state

using ui_2d_state::g_state;

bool C2DCommandStream::AppendStateCommand(const uint32_t* commandWords, uint32_t wordCount) {
    const uint32_t word = commandWords[0];
    const uint32_t code = word & 0xFFFF;
    if (code < 128 && m_stateSet[code] && m_state[code] == word) return false;
    if (!Append(commandWords, wordCount)) return false;
    if (code < 128) {
        m_state[code] = word;
        m_stateSet[code] = true;
    }
    return true;
}

bool C2DCommandStream::AppendBlend(uint32_t word) {
    if (word == m_blend) return false;
    if (!Append(&word, 1)) return false;
    m_blend = word;
    return true;
}

bool C2DCommandStream::Append(const uint32_t* commandWords, uint32_t wordCount) {
    if (count + wordCount > kCapacity) return false;
    for (uint32_t i = 0; i < wordCount; ++i) words[count++] = commandWords[i];
    return true;
}

S2DSharedState& Shared2DState() { return g_state; }

uint32_t CompareValueOf(uint32_t compareIndex) {
    if (compareIndex >= 7) return 0;
    const bool reversed = g_state.reversedDepth != nullptr && g_state.reversedDepth();
    return reversed ? ui_2d_state::kCompareReversed[compareIndex] : ui_2d_state::kCompareForward[compareIndex];
}

void C2DState::Execute(C2DCommandStream& stream) {
    if (blend < 4 && blend != g_state.currentBlend) {
        stream.AppendBlend(ui_2d_state::kBlendWords[blend]);
        g_state.currentBlend = blend;
    }
    ui_2d_state::ApplyCompare(stream, compare);
}

void Reset2DState() {
    g_state.currentBlend = 0;
    g_state.currentCompare = 3;
    g_state.pendingWords[0] = g_state.pendingWords[1] = 0;
    g_state.gammaCorrection = 1;
    for (uint32_t i = 0; i < 256; ++i) {
        const float value = 255.0f * std::pow(static_cast<float>(i) / 255.0f, 2.2f);
        g_state.gammaTable[i] = value >= 255.0f ? 255 : static_cast<uint8_t>(value);
    }
    Reset2DPacketPool();
    g_state.reversedDepth = &ui_2d_state::ReversedDepth;
    g_state.convertDepth = &ui_2d_state::ConvertDepth;
}

void Reset2DPacketPool() {
    g_state.usedBytes = 0;
    auto* block = new (ui_2d_state::g_pool) ui_2d_state::SSentinelBlock();
    g_state.usedBytes = (sizeof(ui_2d_state::SSentinelBlock) + 15u) & ~15u;
    C2DZOT* sentinels = block->sentinels;
    for (uint32_t k = 0; k + 1 < S2DSharedState::kBuckets; ++k) {
        sentinels[k].next = &sentinels[k + 1];
        sentinels[k + 1].tail = &sentinels[k];
    }
    sentinels[0].tail = nullptr;
    g_state.sentinels = sentinels;
}

void* Allocate2DPacket(uint32_t size, C2DCommandStream& stream) {
    const uint32_t rounded = (size + 15u) & ~15u;
    if (g_state.sentinels == nullptr) Reset2DPacketPool();
    if (g_state.usedBytes + rounded > S2DSharedState::kPoolBytes - 1) Flush2DPackets(stream);
    void* packet = ui_2d_state::g_pool + g_state.usedBytes;
    g_state.usedBytes += rounded;
    return packet;
}

void Link2DPacket(C2DObject* packet, uint32_t bucket) {
    if (packet == nullptr || bucket + 1 >= S2DSharedState::kBuckets || g_state.sentinels == nullptr) return;
    C2DZOT& after = g_state.sentinels[bucket + 1];
    packet->next = &after;
    after.tail->next = packet;
    after.tail = packet;
}

void Flush2DPackets(C2DCommandStream& stream) {
    ResetDevice2DState(stream);
    for (C2DObject* node = g_state.sentinels; node != nullptr; node = node->next) {
        if (!ui_2d_state::InSentinelBlock(node) && !node->IsSkipped()) node->Execute(stream);
    }
    Reset2DPacketPool();
    ResetDevice2DState(stream);
}

void ResetDevice2DState(C2DCommandStream& stream) {
    for (uint32_t word : {0x100000Bu, 0x10017u, 0x40018u, 0x10006u, 0x10015u, 0x19u, 0x3000Cu, 0x13u}) {
        stream.AppendState(word);
    }
    const uint32_t clear[3] = {0x30046u, 0, 0};  // a 12-byte command: the word and 8 zero bytes
    stream.AppendStateCommand(clear, 3);
    g_state.pendingWords[0] = 0;
    stream.AppendBlend(ui_2d_state::kBlendWords[0]);
    g_state.currentBlend = 0;
    stream.AppendState((CompareValueOf(3) << 16) + ui_2d_state::kCompareCode);
    g_state.currentCompare = 3;
    stream.AppendState(0x17000007u);
    g_state.pendingWords[1] = 0;
}
