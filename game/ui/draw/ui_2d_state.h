#pragma once
// The UI's own 2D drawing state: a per-frame bump pool of 2D packets ordered by a chain of 18
// bucket sentinels, state packets that switch blend and depth compare with a cache of what is
// current, the 2D default state of the device's command stream, and the colour gamma table.
// The minimap draws its own 2D primitives with it.
//
//   Reset2DState();                                   // the UI system's start-up
//   auto* state = new (Allocate2DPacket(sizeof(C2DState), stream)) C2DState(1, 7);
//   Link2DPacket(state, 5);                           // bucket 5: before sentinel 6
//   ResetDevice2DState(stream);
//
// Main thread only.

#include <cstdint>

/// The device's command stream as the 2D state sees it: state commands are 32-bit words
/// (value << 16 | code; the blend word is a state of its own), and the stream keeps the
/// device state they set, so commands that would change nothing are left out.
class C2DCommandStream {
public:
    static constexpr uint32_t kCapacity = 1024;
    /// Appends a state word unless the device state already holds it; answers whether it did.
    bool AppendState(uint32_t word) { return AppendStateCommand(&word, 1); }
    /// The same for a state command of `wordCount` words, its state word first.
    bool AppendStateCommand(const uint32_t* commandWords, uint32_t wordCount);
    /// Appends the blend word unless it is the current one.
    bool AppendBlend(uint32_t word);
    /// Appends a command of `count` words (no state cache).
    bool Append(const uint32_t* words, uint32_t count);
    /// The device's current value of a state code; 0xFFFFFFFF when never set.
    uint32_t StateValue(uint32_t code) const { return code < 128 && m_stateSet[code] ? m_state[code] : 0xFFFFFFFFu; }

    uint32_t words[kCapacity] = {};
    uint32_t count = 0;

private:
    uint32_t m_state[128] = {};
    uint32_t m_blend = 0xFFFFFFFFu;
    bool m_stateSet[128] = {};
};

/// A 2D packet: executed in chain order at a flush unless skipped.
class C2DObject {
public:
    virtual ~C2DObject() = default;
    virtual void Execute(C2DCommandStream& stream) { (void)stream; }
    virtual bool IsSkipped() const { return true; }
    C2DObject* next = nullptr;
};

/// A bucket sentinel of the chain.
class C2DZOT : public C2DObject {
public:
    C2DObject* tail = nullptr;
};

/// A state packet: blend index 0..3 and compare index 0..6 (others leave that part alone).
class C2DState : public C2DObject {
public:
    C2DState(uint8_t blendIndex, uint8_t compareIndex) : blend(blendIndex), compare(compareIndex) {}
    void Execute(C2DCommandStream& stream) override;
    bool IsSkipped() const override { return (flags & 1) != 0; }
    uint8_t blend = 0;
    uint8_t compare = 0;
    uint8_t flags = 0;  ///< bit 0: skipped
};

/// The shared 2D state.
struct S2DSharedState {
    static constexpr uint32_t kPoolBytes = 0x28000;
    static constexpr uint32_t kBuckets = 18;
    uint32_t usedBytes = 0;
    uint32_t currentBlend = 0;
    uint32_t currentCompare = 3;
    uint32_t pendingWords[2] = {};
    uint32_t gammaCorrection = 1;
    uint8_t gammaTable[256] = {};
    bool (*reversedDepth)() = nullptr;
    float (*convertDepth)(float z) = nullptr;
    C2DZOT* sentinels = nullptr;  ///< 18 in a row, chained
};

/// The process-wide 2D state.
S2DSharedState& Shared2DState();
/// Start-up values: indices 0 and 3, pending words 0, gamma correction on, the gamma table
/// min(255, trunc(255 * (i / 255)^2.2)), a fresh pool and the reversed-depth callbacks.
void Reset2DState();
/// Empties the pool and rebuilds the sentinel chain at its start.
void Reset2DPacketPool();
/// `size` bytes of the pool (16-aligned); a pool that would pass 0x27FFF bytes is flushed
/// into `stream` and started again first.
void* Allocate2DPacket(uint32_t size, C2DCommandStream& stream);
/// Links a packet into bucket 0..16 (just before sentinel bucket + 1).
void Link2DPacket(C2DObject* packet, uint32_t bucket);
/// Executes every queued packet in chain order, then empties the pool (with the 2D default
/// state before and after).
void Flush2DPackets(C2DCommandStream& stream);
/// Brings the command stream to the 2D default state (see the source for the words).
void ResetDevice2DState(C2DCommandStream& stream);
/// The compare value of a compare index 0..6 with the current depth direction.
uint32_t CompareValueOf(uint32_t compareIndex);
