// The save files' cipher (save_cipher.h).

#include "engine/file/save/save_cipher.h"

#include "engine/core/memory/memory_allocator.h"
#include "engine/file/game/game_services.h"
#include "platform/crypto/aes_cbc.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <random>

namespace {

uint32_t SaveSlotMix(int32_t slot, double bias, double scale) {
    const double mixed = std::fmod((NormalizeSaveSlot(slot) + bias) * scale, 4294967296.0);
    return static_cast<uint32_t>(static_cast<int64_t>(mixed < 0 ? mixed + 4294967296.0 : mixed));
}

} // namespace

int32_t NormalizeSaveSlot(int32_t slot) { return slot >= 0 && slot < 5 ? slot : -1; }

uint32_t GetSaveKeySeed(int32_t slot, uint64_t userId, const SSaveCipherSettings& settings) {
    return SaveSlotMix(slot, settings.primaryBias, settings.primaryScale) ^ static_cast<uint32_t>(userId);
}

uint32_t GetFallbackSaveKeySeed(int32_t slot, const SSaveCipherSettings& settings) {
    return SaveSlotMix(slot, settings.fallbackBias, settings.fallbackScale);
}

uint32_t DrawSaveIvSeed() {
    // One linear congruential step per draw on a state private to the storage; the CAS loop
    // keeps two drawing threads from taking the same step (relaxed: the state guards nothing else).
    static std::atomic<uint32_t> state{std::random_device{}()};
    uint32_t current = state.load(std::memory_order_relaxed);
    uint32_t next = 0;
    do {
        next = current * 1103515245u + 12345u;
    } while (!state.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return next >> 16;
}

namespace CRYPTO {

void CWinBcrypt::CreateKey(uint32_t keySeed, uint8_t key[16]) const {
    for (int i = 0; i < 16; ++i) {
        key[i] = static_cast<uint8_t>((keySeed * m_settings.keyMultipliers[i] + m_settings.keyAddends[i]) >> 24);
    }
}

void CWinBcrypt::GenerateIv(uint32_t ivSeed, uint8_t iv[16]) const {
    uint32_t state = ivSeed;
    for (int i = 0; i < 16; ++i) {
        state = state * m_settings.ivMultiplier + m_settings.ivIncrement;
        iv[i] = static_cast<uint8_t>(state >> 16);
    }
}

bool CWinBcrypt::EncryptWithIvSeed(uint32_t keySeed, uint32_t ivSeed, const IInput& input, IOutput& output) const {
    if (!CheckKeyLength() || input.GetData() == nullptr || output.GetSize() < input.GetSize()) return false;
    uint8_t key[16];
    uint8_t iv[16];
    CreateKey(keySeed, key);
    GenerateIv(ivSeed, iv);
    const bool ok = platform::crypto::EncryptAes128Cbc(key, iv, input.GetData(), output.GetData(), input.GetSize());
    std::memset(key, 0, sizeof key);
    return ok;
}

bool CWinBcrypt::EncryptBlocks(uint32_t keySeed, const IInput& input, IOutput& output, uint32_t* ivSeed) const {
    const uint32_t seed = DrawSaveIvSeed();
    if (ivSeed != nullptr) *ivSeed = seed;
    return EncryptWithIvSeed(keySeed, seed, input, output);
}

bool CWinBcrypt::Decrypt(uint32_t keySeed, uint32_t ivSeed, const IInput& input, IOutput& output) const {
    if (!CheckKeyLength() || input.GetData() == nullptr || output.GetSize() < input.GetSize()) return false;
    uint8_t key[16];
    uint8_t iv[16];
    CreateKey(keySeed, key);
    GenerateIv(ivSeed, iv);
    const bool ok = platform::crypto::DecryptAes128Cbc(key, iv, input.GetData(), output.GetData(), input.GetSize());
    std::memset(key, 0, sizeof key);
    return ok;
}

CInputBinary::~CInputBinary() { Reset(); }

void CInputBinary::Reset() {
    if (m_data != nullptr) m_heap->Free(m_data);
    m_data = nullptr;
    m_size = 0;
    m_heap = nullptr;
}

bool CInputBinary::Assign(uint64_t size, const void* data, uint64_t count) {
    Reset();
    if (size == 0 || size % 16 != 0 || data == nullptr || count == 0 || count > size) return false;
    jxgl::IMemoryAllocator* heap = GameGeneralHeap();
    auto* bytes = heap != nullptr ? static_cast<uint8_t*>(heap->Allocate(size, kGameAllocTag)) : nullptr;
    if (bytes == nullptr) return false;
    std::memcpy(bytes, data, count);
    std::memset(bytes + count, 0, size - count);
    m_data = bytes;
    m_size = size;
    m_heap = heap;
    return true;
}

} // namespace CRYPTO
