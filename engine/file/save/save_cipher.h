#pragma once
// The save files' cipher: key seeds from the slot and the user's identity, the key bytes, the
// initialisation vector, and AES-128-CBC over the platform's crypto layer through the input
// and output objects the storage processes use.
//
//   CRYPTO::CWinBcrypt cipher(kDefaultSaveCipherSettings);
//   CRYPTO::CInputBinary input;
//   input.Assign(C, plaintext, P);                          // copies P bytes, zero-fills the rest
//   CRYPTO::COutputBuffer output(buffer, C);
//   uint32_t ivSeed = 0;
//   cipher.EncryptBlocks(GetSaveKeySeed(slot, userId, settings), input, output, &ivSeed);

#include "engine/file/save/save_cipher_settings.h"

#include <cstdint>

namespace jxgl {
class IMemoryAllocator;
}

/// The slot as the key derivation sees it: 0..4, anything else -1.
int32_t NormalizeSaveSlot(int32_t slot);
/// The key seed of a slot: the primary slot mixing XOR the low 32 bits of the user's identity.
uint32_t GetSaveKeySeed(int32_t slot, uint64_t userId, const SSaveCipherSettings& settings = kDefaultSaveCipherSettings);
/// The fallback key seed of a slot (loading only): the second slot mixing alone.
uint32_t GetFallbackSaveKeySeed(int32_t slot, const SSaveCipherSettings& settings = kDefaultSaveCipherSettings);
/// Draws a 16-bit IV seed from the storage's own generator (seeded once from the system's
/// random source; thread-safe). The game's shared generator is never touched.
uint32_t DrawSaveIvSeed();

namespace CRYPTO {

/// AES-128-CBC with the save constants.
class CWinBcrypt {
public:
    /// Plaintext or ciphertext handed to the cipher.
    class IInput {
    public:
        virtual ~IInput() = default;
        virtual const uint8_t* GetData() const = 0;
        virtual uint64_t GetSize() const = 0;
    };
    /// Where the cipher writes.
    class IOutput {
    public:
        virtual ~IOutput() = default;
        virtual uint8_t* GetData() = 0;
        virtual uint64_t GetSize() const = 0;
    };

    explicit CWinBcrypt(const SSaveCipherSettings& settings = kDefaultSaveCipherSettings) : m_settings(settings) {}

    /// Whether a 128-bit key is supported (it always is on this platform).
    static bool CheckKeyLength() { return true; }
    /// The 16 key bytes of a key seed.
    void CreateKey(uint32_t keySeed, uint8_t key[16]) const;
    /// The 16 IV bytes of an IV seed.
    void GenerateIv(uint32_t ivSeed, uint8_t iv[16]) const;
    /// Encrypts the whole input into the output (which must hold at least as many bytes) with
    /// a freshly drawn IV seed, reported in `ivSeed`. False for sizes that are not whole blocks.
    bool EncryptBlocks(uint32_t keySeed, const IInput& input, IOutput& output, uint32_t* ivSeed) const;
    /// As EncryptBlocks with a given IV seed (tests, and writers of fixtures).
    bool EncryptWithIvSeed(uint32_t keySeed, uint32_t ivSeed, const IInput& input, IOutput& output) const;
    /// Decrypts the whole input into the output with the IV regenerated from `ivSeed`.
    bool Decrypt(uint32_t keySeed, uint32_t ivSeed, const IInput& input, IOutput& output) const;

    const SSaveCipherSettings& Settings() const { return m_settings; }

private:
    const SSaveCipherSettings& m_settings;
};

/// An input owning a copy of its bytes, from the game's general heap.
class CInputBinary final : public CWinBcrypt::IInput {
public:
    CInputBinary() = default;
    ~CInputBinary() override;
    CInputBinary(const CInputBinary&) = delete;
    CInputBinary& operator=(const CInputBinary&) = delete;

    /// Takes `size` bytes (non-zero, a multiple of 16), copies `count` (non-zero, at most
    /// `size`) bytes of `data` and zero-fills the rest. False, owning nothing, otherwise.
    bool Assign(uint64_t size, const void* data, uint64_t count);
    const uint8_t* GetData() const override { return m_data; }
    uint64_t GetSize() const override { return m_size; }
    /// The bytes, for callers that finish the plaintext in place (the marker).
    uint8_t* GetMutableData() { return m_data; }

private:
    void Reset();
    uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
    jxgl::IMemoryAllocator* m_heap = nullptr;
};

/// A caller's buffer as input: no copy.
class CInputView final : public CWinBcrypt::IInput {
public:
    CInputView(const void* data, uint64_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}
    const uint8_t* GetData() const override { return m_data; }
    uint64_t GetSize() const override { return m_size; }

private:
    const uint8_t* m_data;
    uint64_t m_size;
};

/// A caller's buffer as output.
class COutputBuffer final : public CWinBcrypt::IOutput {
public:
    COutputBuffer(void* data, uint64_t size) : m_data(static_cast<uint8_t*>(data)), m_size(size) {}
    uint8_t* GetData() override { return m_data; }
    uint64_t GetSize() const override { return m_size; }

private:
    uint8_t* m_data;
    uint64_t m_size;
};

} // namespace CRYPTO
